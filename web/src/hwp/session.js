// The open HWP document (`state.hwp`): opening it in the editor pane, its name, page count and
// unsaved state (polled, since the editor's change events do not fire for typing), the header,
// the question before unsaved changes are dropped, leaving and closing. While an HWP document is
// open the PDF workbench is closed: no PDF bytes, and the pane fills the body.
import { buildMenus, syncDesktopMenu } from '../commands/index.js';
import { confirmAsk, errText, releaseDoc, resetDocumentState, state, mayReplaceDocument } from '../document/index.js';
import { bus } from '../events.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { $, escHtml, sampleShown, showSample, showSampleNow, toast, uiLang } from '../ui/index.js';
import { EDITOR_LANG, hwpEditor } from './editor.js';
import { focusHwpFrame } from './reach.js';

export const HWPX_MIME = 'application/vnd.hancom.hwpx';
export const HWP_MIME = 'application/x-hwp';
// The editor's state is asked for this often while an HWP document is open and the page is shown.
export const HWP_POLL_MS = 1500;

export let hwpPollTimer = 0;

/** An HWP file: its name ends in ".hwp" or ".hwpx" (any case). */
export function isHwpName(name) {
  return /\.hwpx?$/i.test(String(name || ''));
}

/** The HWP name without its extension (the open document's, by default). */
export function hwpBase(name = state.hwp && state.hwp.name) {
  return String(name || '').replace(/\.hwpx?$/i, '') || 'document';
}

export function hwpDirty() {
  return !!state.hwp && !!(state.hwp.dirty || state.hwp.keepDirty);
}

/** The page in HWP mode (the editor pane instead of the rail and the stage), or out of it. */
export function setHwpMode(on) {
  $('app').classList.toggle('hwpmode', on);
  $('hwpPane').hidden = !on;
}

/** The text over the editor pane while the editor opens or reopens; null hides it. */
export function hwpWait(text) {
  const wait = $('hwpWait');
  if (!wait) return;
  if (text !== null) wait.textContent = text;
  wait.hidden = text === null;
}

/** The document name ("● " before it while unsaved) and the subtitle: kind and page count. */
export function hwpMeta() {
  const h = state.hwp;
  if (!h) return;
  $('docName').textContent = (hwpDirty() ? '● ' : '') + h.name;
  $('docSub').textContent = (/x$/i.test(h.name) ? 'HWPX' : 'HWP') + ' · ' + h.pages + ' page' + (h.pages === 1 ? '' : 's');
  bus.emit('document');
}

/** Reads the editor's unsaved state and page count; a result for a document left meanwhile is dropped. */
export async function hwpRefresh() {
  const h = state.hwp;
  const editor = state._hwpEd;
  if (!h || !editor) return;
  try {
    const now = await editor.getDocumentState();
    if (state.hwp !== h) return;
    const dirty = !!now.dirty || !!h.keepDirty;
    const pages = now.pageCount || h.pages;
    if (dirty === h.dirty && pages === h.pages) return;
    h.dirty = dirty;
    h.pages = pages;
    hwpMeta();
  } catch (err) {
    logCaught('the HWP document state', err);
  }
}

/** One poll: the editor's state read, the shell told; then the next poll is due. */
export async function hwpPoll() {
  hwpPollTimer = 0;
  if (!state.hwp) return;
  if (!document.visibilityState || document.visibilityState === 'visible') {
    await hwpRefresh();
    syncDesktopMenu();
  }
  startHwpPolling();
}

/** Polls every 1.5 s while an HWP document is open (each poll waits for the one before). */
export function startHwpPolling() {
  if (!hwpPollTimer && state.hwp) hwpPollTimer = setTimeout(hwpPoll, HWP_POLL_MS);
}

export function stopHwpPolling() {
  clearTimeout(hwpPollTimer);
  hwpPollTimer = 0;
}

/** Asks before unsaved changes of the HWP document are dropped; true to go ahead. */
export async function hwpConfirmDiscard(leadHtml, dangerLabel) {
  await hwpRefresh();
  if (!hwpDirty()) return true;
  const lead = leadHtml || '<b>' + escHtml(state.hwp.name) + '</b> has changes that are not saved. Close it anyway?';
  return confirmAsk('Unsaved changes', lead, dangerLabel || 'Discard changes');
}

/** The PDF workbench lets go of its document while the HWP document holds the page. */
export function dropPdfDocument() {
  releaseDoc(state.doc);
  state.doc = null;
  state.bytes = null;
  state.numPages = 0;
  state.sample = false;
  resetDocumentState(null);
  services.mipForget();
}

/** The HWP document is no longer the page's; the editor stays loaded for the next one. */
export function endHwpSession() {
  state.hwp = null;
  stopHwpPolling();
  hwpWait(null);
  setHwpMode(false);
  buildMenus();
}

/** The HWP document holds the page again (a step after leaving it failed). */
export function resumeHwpSession(h) {
  state.hwp = h;
  setHwpMode(true);
  buildMenus();
  hwpMeta();
  startHwpPolling();
}

/** Leaves the HWP document after asking about unsaved changes; false when the user keeps it. */
export async function leaveHwp() {
  if (!state.hwp) return true;
  const wasDirty = hwpDirty();
  if (!(await hwpConfirmDiscard())) return false;
  if (wasDirty && state._hwpEd) {
    // Tells the editor the changes are given up (an editor that keeps drafts drops its draft).
    Promise.resolve().then(() => state._hwpEd.notifySaved()).catch((err) => logCaught('HWP notifySaved', err));
  }
  endHwpSession();
  return true;
}

/** Closes the HWP document and shows the sample. */
export async function closeHwp() {
  if (!(await leaveHwp())) return;
  try {
    await showSample();
  } catch (err) {
    logCaught('showing the sample', err);
  }
}

/**
 * Opens an HWP or HWPX file in the editor (called by the open dispatcher, inside its document
 * operation). Another HWP document is replaced only once the new one has loaded, so a file the
 * engine cannot read leaves the open document (HWP or PDF) as it was, with a message naming why.
 */
export async function openHwp(file) {
  const previous = state.hwp;
  if (previous ? !(await hwpConfirmDiscard()) : !(await mayReplaceDocument())) return;
  const name = String(file.name || 'document.hwp');
  services.closeFind();
  setHwpMode(true);
  hwpWait('Opening ' + name + '…');
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const editor = await hwpEditor();
    const loaded = await editor.loadFile(bytes, name, { skipUnsavedGuard: true });
    const pages = (loaded && loaded.pageCount) || (await editor.pageCount());
    state.hwp = { name, pages, dirty: false, keepDirty: false };
    dropPdfDocument();
    hwpWait(null);
    buildMenus();
    hwpMeta();
    focusHwpFrame();
    startHwpPolling();
    // The interface language changed while the editor was being made: it follows now.
    if (EDITOR_LANG.get(editor) !== uiLang()) services.hwpReloadEditor();
  } catch (err) {
    await hwpOpenFailed(previous, name, err);
  }
}

export async function hwpOpenFailed(previous, name, err) {
  // The engine's own words stay in the log; the user reads the mapped message.
  logCaught('opening ' + name + (err && err.detail ? ' (' + err.detail + ')' : ''), err);
  hwpWait(null);
  if (previous) {
    // The editor keeps the document it had: it replaces it only after a successful load.
    state.hwp = previous;
  } else {
    state.hwp = null;
    setHwpMode(false);
    try {
      // Inside the open's document operation: the unqueued form.
      if (await showSampleNow()) sampleShown();
    } catch (sampleErr) {
      logCaught('showing the sample', sampleErr);
    }
  }
  toast("Couldn't open " + name + ': ' + errText(err), true);
}
