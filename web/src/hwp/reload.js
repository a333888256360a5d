// The editor takes its language only when it loads, so a language switch reloads it with the open
// document: the document is exported, a new editor in the new language is created and loads it,
// and only then does it replace the old one. When anything fails the old editor stays with its
// document (and its undo history). An export that would leave content out is shown first.
import { buildMenus } from '../commands/index.js';
import { confirmAsk, errText, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { escHtml, toast, uiLang } from '../ui/index.js';
import { EDITOR_LANG, createHwpEditor, destroyHwpEditor } from './editor.js';
import { focusHwpFrame } from './reach.js';
import { hwpBase, hwpMeta, hwpRefresh, hwpWait } from './session.js';

// Losses named one by one in the warning; the rest are counted.
export const LOSSES_NAMED = 5;

// The reload's texts read naturally in both languages, so they are written in both here; {n}
// and {what} stand for the number and the kinds of the parts a copy would leave out.
export const RELOAD_TEXTS = {
  menusLater: { en: "The HWP editor's menus change when the document is opened again: ", ko: '한글 편집기 메뉴는 문서를 다시 열면 바뀝니다: ' },
  reopening: { en: 'Reopening the HWP editor…', ko: '한글 편집기를 다시 여는 중…' },
  failed: { en: "Couldn't reopen the HWP editor: ", ko: '한글 편집기를 다시 열지 못했습니다: ' },
  lossTitle: { en: 'Reopen the HWP editor?', ko: '한글 편집기를 다시 열까요?' },
  lossLead: {
    en: 'To show its menus in the new language the HWP editor reopens the document from a copy, and that copy would leave out '
      + '{n} part(s) the editor cannot write ({what}). Keep the editor as it is, and its menus change when the document is opened again.',
    ko: '새 언어로 메뉴를 보여 주려면 한글 편집기가 문서를 사본에서 다시 여는데, 그 사본에는 편집기가 쓸 수 없는 부분 {n}개가 빠집니다 ({what}). '
      + '편집기를 그대로 두면 문서를 다시 열 때 메뉴가 바뀝니다.',
  },
  lossYes: { en: 'Reopen anyway', ko: '그래도 다시 열기' },
};

export let reloadChain = Promise.resolve();

export function reloadText(key) {
  return RELOAD_TEXTS[key][uiLang() === 'ko' ? 'ko' : 'en'];
}

/** A short name for one entry of the engine's content-loss report. */
export function lossName(loss) {
  if (loss && typeof loss === 'object') {
    for (const key of ['kind', 'type', 'element', 'reason', 'message']) if (typeof loss[key] === 'string' && loss[key]) return loss[key];
  }
  return JSON.stringify(loss);
}

/** The report's losses named (the first few) and counted. */
export function lossSummary(report) {
  const losses = (report && report.losses) || [];
  const count = Math.max(report && report.count ? report.count : 0, losses.length);
  const named = losses.slice(0, LOSSES_NAMED).map(lossName).join(', ');
  return { count, what: named + (losses.length > LOSSES_NAMED ? ', …' : '') };
}

/** True when the export leaves nothing out, or the user reopens anyway. */
export async function acceptLoss(report) {
  const { count, what } = lossSummary(report);
  if (!count) return true;
  const lead = reloadText('lossLead').replace('{n}', String(count)).replace('{what}', what || '?');
  return confirmAsk(reloadText('lossTitle'), escHtml(lead), reloadText('lossYes'));
}

/** Reloads the editor in the interface language with the open document (after a language switch). */
export function hwpReloadEditor() {
  reloadChain = reloadChain.then(reloadOnce, reloadOnce);
  return reloadChain;
}

export async function reloadOnce() {
  const h = state.hwp;
  const old = state._hwpEd;
  const lang = uiLang();
  if (!h || !old || EDITOR_LANG.get(old) === lang) return;
  await hwpRefresh();
  let exported;
  try {
    exported = await old.exportHwpx({ withReport: true });
  } catch (err) {
    toast(reloadText('menusLater') + errText(err), true);
    return;
  }
  if (state.hwp !== h || !(await acceptLoss(exported.contentLoss)) || state.hwp !== h) return;
  const wasDirty = !!(h.dirty || h.keepDirty);
  hwpWait(reloadText('reopening'));
  let fresh = null;
  try {
    fresh = await createHwpEditor(lang);
    const loaded = await fresh.loadFile(exported.bytes, hwpBase(h.name) + '.hwpx', { skipUnsavedGuard: true });
    const pages = (loaded && loaded.pageCount) || (await fresh.pageCount());
    if (state.hwp !== h || state._hwpEd !== old) {
      destroyHwpEditor(fresh);
      return;
    }
    state._hwpEd = fresh;
    destroyHwpEditor(old);
    h.pages = pages;
    h.keepDirty = !!h.keepDirty || wasDirty;
    h.dirty = wasDirty;
    hwpWait(null);
    buildMenus();
    hwpMeta();
    focusHwpFrame();
  } catch (err) {
    logCaught('reopening the HWP editor', err);
    destroyHwpEditor(fresh);
    hwpWait(null);
    toast(reloadText('failed') + errText(err), true);
  }
}
