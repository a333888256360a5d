// Page operations as the user runs them: rotate, delete, move, insert a blank page, crop,
// extract, split and the Select pages dialog. Each change is one structural change
// (structural.js); extract and split write new files and leave the document alone.
import JSZip from 'jszip';
import { logCaught } from '../log.js';
import { bookmarkStarts, cropPages, deletePages, insertBlankPage, marginsOfRegion, mmToPt, movePage,
  ptToMm, rotatePages, uncropPages } from '../pdf/pagetransforms.js';
import { pagesFile } from '../pdf/page-subset.js';
import { parseRange, partsAtBookmarks, partsEvery, partsOfRanges, splitFileNames, splitProblem } from '../pdf/range.js';
import { services } from '../services.js';
import { scrollThumbIntoView, scrollToPage, sizePage } from '../stage/index.js';
import { clamp, closeModal, confirmModal, escHtml, modalBox, showModal, toast, uiLang } from '../ui/index.js';
import { refreshSelection } from './docstate.js';
import { queueOperation } from './queue.js';
import { download, field } from './save.js';
import { baseName, state, targetIndices } from './state.js';
import { errText, exportBytes, isCancelled, loadPdf, permitted, protectOut, structural } from './structural.js';

/** Page i becomes the only selected page, the current page and the selection anchor. */
export function selectOnly(i) {
  if (!state.numPages) return;
  i = clamp(i, 0, state.numPages - 1);
  state.selected = new Set([i]);
  state.current = i;
  state.anchor = i;
  refreshSelection();
  scrollToPage(i, false);
  scrollThumbIntoView(i);
}

export function pagesWord(n) {
  return n + ' page(s)';
}

export async function rotate(by) {
  const angle = by === -90 ? 270 : 90;
  const targets = targetIndices();
  await structural((doc) => rotatePages(doc, targets, angle), 'Rotated ' + pagesWord(targets.length));
}

/** The delete question, written in both languages here: comments are kept, not flattened. */
export function deleteQuestion(n) {
  if (uiLang() === 'ko') return { title: '쪽을 지울까요?', text: n + '쪽을 지웁니다. 주석은 고칠 수 있는 그대로 남습니다. 되돌릴 수 있습니다.', yes: '지우기', no: '취소' };
  return { title: 'Delete pages?', text: 'Removes ' + n + ' page' + (n === 1 ? '' : 's') + '. Comments are kept and stay editable; you can undo.', yes: 'Delete', no: 'Cancel' };
}

export function del() {
  if (!state.bytes) return;
  const targets = targetIndices();
  if (targets.length >= state.numPages) {
    toast("Can't delete every page.", true);
    return;
  }
  const q = deleteQuestion(targets.length);
  const dlg = confirmModal(q.title, escHtml(q.text), async () => {
    const done = await structural((doc) => deletePages(doc, targets), 'Deleted ' + pagesWord(targets.length));
    if (done) {
      state.selected = new Set();
      refreshSelection();
    }
  }, q.yes);
  // Written in the page's language here, so the translation layer leaves the whole dialog alone.
  dlg.classList.add('notr');
  dlg.querySelector('[data-act="no"]').textContent = q.no;
}

export function move(delta) {
  if (!state.bytes) return;
  if (state.selected.size !== 1) {
    toast('Select exactly one page to move.', true);
    return;
  }
  const from = [...state.selected][0];
  const to = from + delta;
  if (to < 0 || to >= state.numPages) return;
  return reorderMove(from, to);
}

export async function reorderMove(from, to) {
  if (!state.bytes || from === to || to < 0 || to >= state.numPages) return;
  if (await structural((doc) => movePage(doc, from, to), 'Moved page')) selectOnly(to);
}

export async function insertBlank() {
  if (!state.bytes) return;
  const like = state.current;
  const at = like + 1;
  if (await structural((doc) => insertBlankPage(doc, at, like), 'Inserted a blank page')) selectOnly(at);
}

/** The target pages as a new PDF, once the document operations asked for before it are done. */
export function extract() {
  return queueOperation(extractNow);
}

async function extractNow() {
  if (!state.bytes || !permitted('assemble')) return;
  const targets = targetIndices();
  try {
    const src = await loadPdf(await exportBytes(true));
    const bytes = await protectOut(await pagesFile(src, targets));
    await download(bytes, baseName() + '-extract.pdf', 'application/pdf');
  } catch (err) {
    if (!isCancelled(err)) toast('Extract failed: ' + errText(err), true);
  }
}

// ---- Select pages -------------------------------------------------------------------------

export function openRange() {
  if (!state.bytes) return;
  const dlg = modalBox('<h3>Select pages</h3>'
    + '<p class="lead">Type page numbers and ranges, e.g. <b>1-3, 7, 10-12</b>. The selection drives Extract, Delete, Rotate.</p>'
    + field('Pages', 'rgText', '1-' + Math.min(3, state.numPages))
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="select">Select</button></div>');
  const input = dlg.querySelector('#rgText');
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="select"]').onclick = () => {
    const picked = parseRange(input.value, state.numPages);
    if (!picked.size) {
      toast('No valid pages.', true);
      return;
    }
    closeModal();
    state.selected = picked;
    state.current = Math.min(...picked);
    state.anchor = state.current;
    refreshSelection();
    scrollToPage(state.current, true);
    scrollThumbIntoView(state.current);
    toast(picked.size + ' page(s) selected');
  };
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') dlg.querySelector('[data-act="select"]').click();
  });
  showModal(dlg);
  input.focus();
  input.select();
}

// ---- Split --------------------------------------------------------------------------------

/** Top-level bookmark starts of the open document, sorted by page. */
export async function outlineStarts() {
  if (!state.doc) return [];
  let items = state.outline;
  if (items === undefined) {
    try {
      items = await state.doc.getOutline();
    } catch (err) {
      logCaught('reading the bookmarks', err);
      items = null;
    }
  }
  return bookmarkStarts(items, services.resolveDest);
}

export async function openSplit() {
  if (!state.bytes || !permitted('assemble')) return;
  const count = state.numPages;
  const starts = await outlineStarts();
  const bookmarkLine = starts.length
    ? '<label class="check"><input type="radio" name="spMode" value="marks"> <span>At each top-level bookmark (' + starts.length + ')</span></label>'
    : '<label class="check"><input type="radio" name="spMode" value="marks" disabled> <span>At each top-level bookmark — this PDF has none</span></label>';
  const dlg = modalBox('<h3>Split document</h3>'
    + '<p class="lead">Save the pages as several PDFs, downloaded together as one .zip file.</p>'
    + '<label class="check"><input type="radio" name="spMode" value="every" checked> <span>Every</span>'
    + ' <input type="number" id="spN" min="1" step="1" value="' + Math.max(1, Math.ceil(count / 2)) + '" style="width:80px"> <span>pages</span></label>'
    + '<label class="check"><input type="radio" name="spMode" value="ranges"> <span>Ranges, one file each</span></label>'
    + '<input type="text" id="spRanges" placeholder="1-3, 4-6, 7" autocomplete="off" spellcheck="false">'
    + bookmarkLine
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="split">Split &amp; download</button></div>');
  const choose = (mode) => {
    const radio = dlg.querySelector('input[name="spMode"][value="' + mode + '"]');
    if (radio) radio.checked = true;
  };
  dlg.querySelector('#spN').addEventListener('focus', () => choose('every'));
  dlg.querySelector('#spRanges').addEventListener('focus', () => choose('ranges'));
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="split"]').onclick = () => {
    const mode = (dlg.querySelector('input[name="spMode"]:checked') || {}).value || 'every';
    const parts = mode === 'ranges' ? partsOfRanges(dlg.querySelector('#spRanges').value, count)
      : mode === 'marks' ? partsAtBookmarks(starts, count)
        : partsEvery(dlg.querySelector('#spN').value, count);
    const problem = splitProblem(parts, count);
    if (problem) {
      toast(problem, true);
      return;
    }
    closeModal();
    splitDoc(parts).catch((err) => {
      if (!isCancelled(err)) toast('Split failed: ' + errText(err), true);
    });
  };
  showModal(dlg);
}

/** The split's ZIP: one PDF per part, protected like the document. */
export async function splitZip(sourceBytes, parts, stem) {
  const src = await loadPdf(sourceBytes);
  const names = splitFileNames(stem, parts);
  const zip = new JSZip();
  for (let k = 0; k < parts.length; k++) {
    zip.file(names[k], await protectOut(await pagesFile(src, parts[k].pages)));
  }
  return zip.generateAsync({ type: 'uint8array' });
}

/** The split's files, once the document operations asked for before it are done. */
export function splitDoc(parts) {
  return queueOperation(() => splitDocNow(parts));
}

async function splitDocNow(parts) {
  toast('Splitting into ' + parts.length + ' files…');
  const zipped = await splitZip(await exportBytes(true), parts, baseName());
  await download(zipped, baseName() + '-split.zip', 'application/zip');
}

// ---- Crop ---------------------------------------------------------------------------------

export async function openCrop() {
  if (!state.bytes) return;
  const region = state.region && Number.isInteger(state.region.i) ? state.region : null;
  const i = region ? region.i : state.current;
  await sizePage(i);
  const rec = state.pages[i] || { w1: 0, h1: 0 };
  const m = region ? marginsOfRegion(region, rec.w1, rec.h1) : { top: 0, right: 0, bottom: 0, left: 0 };
  const selected = state.selected.size > 1 ? [...state.selected].sort((a, b) => a - b) : null;
  const numberField = (label, id, pt) => '<label class="fld" for="' + id + '">' + label + '</label>'
    + '<input type="number" id="' + id + '" min="0" step="0.5" value="' + ptToMm(pt) + '">';
  const pageChoice = (value, label, checked) => '<label class="check"><input type="radio" name="crPages" value="' + value + '"'
    + (checked ? ' checked' : '') + '> <span>' + label + '</span></label>';
  const lead = (region ? 'Margins come from the area you selected on page ' + (i + 1) + '.' : 'Tip: drag an area with the Select tool first to crop to it.')
    + ' Cropping hides the margins (the page’s CropBox); Remove crop shows the whole page again.';
  const dlg = modalBox('<h3>Crop pages</h3><p class="lead">' + lead + '</p>'
    + numberField('Top (mm)', 'crTop', m.top) + numberField('Bottom (mm)', 'crBottom', m.bottom)
    + numberField('Left (mm)', 'crLeft', m.left) + numberField('Right (mm)', 'crRight', m.right)
    + '<label class="fld">Pages</label>'
    + pageChoice('page', 'Page ' + (i + 1), !selected)
    + (selected ? pageChoice('selected', 'Selected pages (' + selected.length + ')', true) : '')
    + pageChoice('all', 'All pages', false)
    + '<div class="acts"><button type="button" class="danger" data-act="remove" style="margin-right:auto">Remove crop</button>'
    + '<button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="crop">Crop</button></div>');
  const chosen = () => {
    const v = (dlg.querySelector('input[name="crPages"]:checked') || {}).value;
    if (v === 'all') return Array.from({ length: state.numPages }, (_, k) => k);
    if (v === 'selected' && selected) return selected;
    return [i];
  };
  const finish = () => {
    state.region = null;
    services.clearMarquee();
  };
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="remove"]').onclick = () => {
    const pages = chosen();
    closeModal();
    finish();
    structural((doc) => uncropPages(doc, pages), 'Crop removed from ' + pagesWord(pages.length), 'modify');
  };
  dlg.querySelector('[data-act="crop"]').onclick = () => {
    const pages = chosen();
    const margins = {
      top: mmToPt(dlg.querySelector('#crTop').value),
      bottom: mmToPt(dlg.querySelector('#crBottom').value),
      left: mmToPt(dlg.querySelector('#crLeft').value),
      right: mmToPt(dlg.querySelector('#crRight').value),
    };
    closeModal();
    finish();
    structural((doc) => cropPages(doc, pages, margins), 'Cropped ' + pages.length + ' page' + (pages.length === 1 ? '' : 's'), 'modify');
  };
  showModal(dlg);
}
