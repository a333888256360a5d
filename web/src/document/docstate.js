// What depends on the document: the name and subtitle in the title bar, the Undo button, the
// selection marks, and the document-state report to the desktop shell.
import { bus } from '../events.js';
import { logAs } from '../log.js';
import { showPageIndicator, thumbElements } from '../stage/index.js';
import { $ } from '../ui/index.js';
import { setUndoEnabled } from './history.js';
import { changePending } from './queue.js';
import { isDirty, state, withPdfExt } from './state.js';

export const SEP = '  ·  ';

/** The subtitle line: page count, selection and protection. */
export function docSubtitle({ count, selected = 0, crypt = null, perms = null, mip = null }) {
  let s = count + ' page' + (count === 1 ? '' : 's');
  if (selected > 0) s += SEP + selected + ' selected';
  if (crypt) s += SEP + '🔒' + (perms ? ' restricted' : ' protected');
  if (mip) s += SEP + '🔒 ' + (mip.label || 'Microsoft Purview') + (perms ? ' (restricted)' : '');
  return s;
}

/** Everything that shows the document's state is brought up to date; the menus, the ribbon and
 *  the shell's copy of both follow through the "document" event. */
export function updateUI() {
  if (!state.hwp) $('docName').textContent = state.name;
  setUndoEnabled();
  refreshSelection();
  bus.emit('document');
}

/** Marks the selected and current thumbnails and rewrites the subtitle. */
export function refreshSelection() {
  for (const el of thumbElements()) {
    const i = Number(el.dataset.i);
    el.classList.toggle('sel', state.selected.has(i));
    el.classList.toggle('cur', i === state.current);
  }
  showPageIndicator();
  if (state.hwp) return;
  $('docSub').textContent = docSubtitle({
    count: state.numPages,
    selected: state.selected.size,
    crypt: state.crypt,
    perms: state.perms,
    mip: state.mip,
  });
}

/** The report as the shell should see it now. */
export function docReport() {
  const hwp = state.hwp;
  const doc = !!hwp || (!!state.bytes && !state.sample);
  const dirty = hwp ? !!(hwp.dirty || hwp.keepDirty) : !!state.bytes && (isDirty() || changePending());
  const title = !doc ? '' : hwp ? String(hwp.name || '') : withPdfExt(state.name);
  const name = !hwp && state.mip && title ? '🔒 ' + title : title;
  return { doc, dirty, title, name };
}

/** Sends the document state to the shell when it changed since the last report. */
export function reportDoc() {
  const r = docReport();
  // The name is part of the key: a protected reopen of the same file changes only the name.
  const key = [r.doc, r.dirty, r.title, r.name].join('|');
  if (key === state._docKey) return;
  state._docKey = key;
  document.title = r.title ? (r.dirty ? '● ' : '') + r.title + ' — Tarvo' : 'Tarvo';
  sendDocReport();
}

// One report travels at a time: the shell may answer two requests in either order, and the last
// report it takes must be the page's last state (the sample's load reports a document for a
// moment, a save follows an edit within milliseconds). A change while one travels is sent, as it
// then is, when that one is answered.
let docReportTravelling = false;
let docReportWaiting = false;

function sendDocReport() {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.docState !== 'function') return;
  if (docReportTravelling) {
    docReportWaiting = true;
    return;
  }
  const r = docReport();
  const answer = bridge.docState({ doc: r.doc, dirty: r.dirty, title: document.title, name: r.name });
  if (!answer || typeof answer.then !== 'function') return;
  docReportTravelling = true;
  answer.catch(logAs('document report')).finally(() => {
    docReportTravelling = false;
    if (!docReportWaiting) return;
    docReportWaiting = false;
    sendDocReport();
  });
}
