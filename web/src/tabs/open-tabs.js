// Files and tabs: files that should not replace this page's document go to new tabs, what the
// shell hands this tab is opened here, and a tab that could open nothing closes and leaves its
// message for the next shown tab.
import { toast, uiLang, sleep, $ } from '../ui/index.js';
import { state } from '../document/index.js';
import { isHwpFile, isImageFile, isMipName, isOfficeFile, isPdfFile } from '../formats/index.js';
import { services } from '../services.js';
import { tabsOn } from './bridge-tabs.js';
import { tabGroups } from './strip-rules.js';
import { storeTabMessage } from './tab-message.js';

// How often a page that is still asking the user (a dialog, a protected open) is looked at.
const BUSY_POLL_MS = 300;

/** True while this page holds a document of its own: an HWP document, or a PDF that is not the
 *  start-up sample. */
export function tabHasDoc() {
  return !!state.hwp || (!!state.bytes && !state.sample);
}

function kindForTabs(file) {
  if (isPdfFile(file) || isHwpFile(file) || isMipName(file) || isOfficeFile(file)) return 'document';
  if (isImageFile(file)) return 'picture';
  return 'other';
}

async function bridgeRecord(file) {
  return { name: file.name, data: new Uint8Array(await file.arrayBuffer()), dir: file._dir || '' };
}

/**
 * Called first by the open dispatcher: answers true when it took the files over, opening the
 * first group here (when this page is free) and every other group in a new tab of its own.
 */
export async function openInTabs(files, opts = {}) {
  if (opts.here || !tabsOn()) return false;
  if (services.slidesOpen() && files.every((f) => isImageFile(f))) return false; // the slides window takes them
  const groups = tabGroups(files, kindForTabs);
  const busy = tabHasDoc();
  if (!groups.length || (groups.length === 1 && !busy)) return false;
  try {
    const rest = busy ? groups : groups.slice(1);
    // Called from inside the open operation: the unqueued form, or it would wait for itself.
    if (!busy) await services.openFilesNow(groups[0], { ...opts, here: true });
    for (const group of rest) await window.tarvo.tabNew(await Promise.all(group.map(bridgeRecord)));
  } catch (err) {
    toast(String(err && err.message ? err.message : err), true);
  }
  return true;
}

function stillAsking() {
  const scrim = $('scrim');
  return (!!scrim && scrim.classList.contains('show')) || (state._opening || 0) > 0;
}

/**
 * What the shell hands this tab. A fresh tab that ends up without a document closes: quietly
 * when the user cancelled, else leaving the reason for the next shown tab.
 */
export async function openTabFiles(files) {
  const had = tabHasDoc();
  state._lastErr = null;
  state._userCancel = false;
  await services.openFiles(files);
  if (had || tabHasDoc() || !tabsOn()) return;
  while (stillAsking()) await sleep(BUSY_POLL_MS);
  if (tabHasDoc()) return;
  if (state._userCancel) {
    state._userCancel = false;
  } else {
    const names = files.map((f) => f.name).join(', ');
    storeTabMessage(state._lastErr || (uiLang() === 'ko' ? '문서를 열지 못했습니다: ' : "Couldn't open ") + names);
  }
  window.tarvo.tabClose();
}
