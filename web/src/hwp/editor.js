// The hosted HWP editor: created in the pane "#hwpPane" through its embedding SDK (loaded on first
// use), one per page life, reused for the next HWP document and replaced only when the interface
// language changes. Once it is there the page reaches into its document: its menu bar is hidden
// (the page shows its menus), the hidden extra items are added, presses in it close the page's
// menus, file drops are relayed, the ribbon follows its states, and the workbench's shortcuts
// work while it has the focus.
import { accelItem, closeMenus, ribClosePop, runMenu } from '../commands/index.js';
import { state } from '../document/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { uiLang } from '../ui/index.js';
import { installDropRelay } from './drop-relay.js';
import { rhExtras } from './reach.js';
import { hwpRibRefreshSoon } from './ribbon.js';

export const HWP_EDITOR_PATH = '/rhwp/';
export const HWP_SDK_PATH = '/vendor/rhwp-editor/index.js';
export const HWP_HANDSHAKE_MS = 30000;
export const HWP_REQUEST_MS = 120000;
// The editor's states are read again this long after a pointer release, and after this much
// quiet following key releases in it.
export const HWP_POINTER_REFRESH_MS = 120;
export const HWP_KEY_REFRESH_MS = 300;
// The page shows the editor's menus itself.
export const HIDE_MENU_CSS = '#menu-bar{display:none!important}';

// The language each editor was created in (it takes its language only when it loads).
export const EDITOR_LANG = new WeakMap();

export let sdkModule = null;
export let editorPending = null;

/** The SDK module, imported once; a failed import is forgotten so the next call retries. */
export function rhwpSdk() {
  if (!sdkModule) {
    sdkModule = import(new URL(HWP_SDK_PATH, location.href).href).catch((err) => {
      sdkModule = null;
      throw err;
    });
  }
  return sdkModule;
}

/** The editor's address in the interface language `lang`. */
export function studioUrl(lang) {
  return new URL(HWP_EDITOR_PATH + '?lang=' + (lang === 'ko' ? 'ko' : 'en'), location.href).href;
}

/** A new editor in the pane, in language `lang`, with the page's reach installed. */
export async function createHwpEditor(lang) {
  if (!/^https?:$/.test(location.protocol)) throw new Error('The HWP editor needs the page served over http(s)');
  const sdk = await services.rhwpSdk();
  const editor = await sdk.createEditor('#hwpPane', {
    studioUrl: studioUrl(lang), handshakeTimeoutMs: HWP_HANDSHAKE_MS, requestTimeoutMs: HWP_REQUEST_MS,
  });
  EDITOR_LANG.set(editor, lang);
  reachIntoEditor(editor);
  return editor;
}

/** The editor, created when needed (two callers at once share one creation). */
export function hwpEditor() {
  if (state._hwpEd) return Promise.resolve(state._hwpEd);
  if (!editorPending) {
    editorPending = createHwpEditor(uiLang()).then((editor) => {
      state._hwpEd = editor;
      return editor;
    }).finally(() => {
      editorPending = null;
    });
  }
  return editorPending;
}

/** Ends an editor: its waiting calls fail and its frame goes. */
export function destroyHwpEditor(editor) {
  if (!editor) return;
  try {
    editor.destroy();
  } catch (err) {
    logCaught('closing the HWP editor', err);
  }
}

/** Drops the editor kept while no HWP document is open, so the next one loads in the new language. */
export function hwpDiscardIdleEditor() {
  if (state.hwp || !state._hwpEd) return;
  destroyHwpEditor(state._hwpEd);
  state._hwpEd = null;
}

/** The editor frame's document, or null when it cannot be reached or shows no menu bar. */
export function editorDocument(editor) {
  try {
    const doc = editor.element && editor.element.contentDocument;
    return doc && doc.getElementById('menu-bar') ? doc : null;
  } catch (err) {
    logCaught('the HWP editor document', err); // another origin: the editor keeps its own menus
    return null;
  }
}

/** A workbench shortcut pressed in the editor (Save, Open, Print, tabs …) runs there too. */
export function relayShortcut(e) {
  if (!(e.ctrlKey || e.metaKey || e.altKey) && !/^F\d+$/.test(e.key)) return;
  const id = accelItem(e);
  if (!id) return;
  e.preventDefault();
  e.stopPropagation();
  runMenu(id);
}

export function reachIntoEditor(editor) {
  const doc = editorDocument(editor);
  if (!doc) return;
  try {
    const style = doc.createElement('style');
    style.textContent = HIDE_MENU_CSS;
    doc.head.appendChild(style);
    rhExtras(doc);
    doc.addEventListener('pointerdown', () => {
      closeMenus();
      ribClosePop();
    }, true);
    doc.addEventListener('pointerup', () => hwpRibRefreshSoon(HWP_POINTER_REFRESH_MS), true);
    doc.addEventListener('keyup', () => hwpRibRefreshSoon(HWP_KEY_REFRESH_MS), true);
    doc.addEventListener('keydown', relayShortcut, true);
    installDropRelay(doc.defaultView);
  } catch (err) {
    logCaught('reaching into the HWP editor', err);
  }
}
