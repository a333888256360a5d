// The page's interface language: chosen at start, switched from the View menu, kept in local
// storage, handed to the hosted HWP editor, and applied to the whole page by the translation
// layer.
import { buildMenus } from '../commands/index.js';
import { state } from '../document/index.js';
import { services } from '../services.js';
import { settingGet, settingSet } from '../ui/index.js';
import { translateText } from './translate.js';
import { PageTranslator } from './watcher.js';

// The page's own setting, and the hosted HWP editor's (it reads it when it loads).
export const LANG_KEY = 'tarvo-lang';
export const EDITOR_LANG_KEY = 'rhwp-locale';

/** The interface language, "ko" or "en". */
export let LANG = 'en';

export let pageTranslator = null;

/** The language to start in: the stored choice when it is one, else Korean for a browser whose
 *  language is Korean, else English. */
export function chooseLang(stored, browserLanguage) {
  if (stored === 'ko' || stored === 'en') return stored;
  return /^ko\b/i.test(String(browserLanguage || '')) ? 'ko' : 'en';
}

/** Sets `LANG` from the stored setting and the browser's language (once, at start). */
export function initLang() {
  LANG = chooseLang(settingGet(LANG_KEY), navigator.language);
}

/** `text` in the interface language (the source's edge whitespace kept), or null. */
export function trString(text) {
  return translateText(text, LANG);
}

function translator() {
  if (!pageTranslator) pageTranslator = new PageTranslator(document, trString, window.MutationObserver);
  return pageTranslator;
}

/** Translates the whole page once. */
export function trAll() {
  translator().all();
}

/** Translates the whole page and keeps translating what is added or changed later. */
export function trStart() {
  translator().start();
}

/** Switches the interface language: stored, menus rebuilt, the page translated, the HWP editor
 *  reloaded in it (an editor kept while no HWP document is open is dropped, so the next one loads
 *  in the new language). */
export function setLang(lang) {
  if ((lang !== 'ko' && lang !== 'en') || lang === LANG) return;
  LANG = lang;
  settingSet(LANG_KEY, lang);
  settingSet(EDITOR_LANG_KEY, lang);
  if (!state.hwp) services.hwpDiscardIdleEditor();
  buildMenus();
  trAll();
  if (state.hwp) services.hwpReloadEditor();
}
