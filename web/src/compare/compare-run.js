// Compare with another PDF: the text of both documents compared line by line and word by word;
// the words removed or changed here boxed in red on the pages, a green bar where the other file
// has words this one lacks; a bar that steps through the changes, and a report. The working
// document is never changed.
import { baseName, download, errText, isCancelled, queueOperation, state } from '../document/index.js';
import { buildTextIndexFrom, pageTextIndex, textRects } from '../find/index.js';
import { closeOcrProgress, ocrProgress } from '../ocr/index.js';
import { services } from '../services.js';
import { revealAt } from '../stage/index.js';
import { $, closeModal, escHtml, modalBox, showModal, toast } from '../ui/index.js';
import { diffHunks, linesOfText } from './diff.js';

// Where a shown change sits in the view, as a share of its height from the top.
export const CHANGE_AT = 0.35;
// The green insertion bar: its width, its gap from the word, and its place without a word (points).
export const BAR_WIDTH = 3;
export const NO_WORD_BAR = { x: 4, y: 4, w: 3, h: 14 };

/** The lines of a renderer document's pages, or of the working document's without one. */
export async function docLines(doc) {
  const lines = [];
  const count = doc ? doc.numPages : state.numPages;
  for (let i = 0; i < count; i++) {
    const index = doc ? await buildTextIndexFrom(await doc.getPage(i + 1)) : await pageTextIndex(i);
    lines.push(...linesOfText(index.str, i, index));
  }
  return lines;
}

/** A word's rectangles on its page (computed once). */
function wordRects(w) {
  if (!w.rects) w.rects = w.idx ? textRects(w.idx, w.a, w.b) : [];
  return w.rects;
}

/** "1 change", "3 changes". */
function changes(n) {
  return n + ' change' + (n === 1 ? '' : 's');
}

/** The comparison's marks on page i: {r, cls, title} for the words removed here and the
 *  places where the other file's words belong; the current change's marks carry "cur". */
export function diffMarksFor(i) {
  const diff = state.diff;
  if (!diff || !diff.hunks) return [];
  const marks = [];
  diff.hunks.forEach((hunk, k) => {
    const cur = k === diff.cur ? ' cur' : '';
    for (const w of hunk.del) {
      if (w.i !== i) continue;
      for (const r of wordRects(w)) marks.push({ r, cls: 'diffmark del' + cur });
    }
    if (!hunk.ins.length || hunk.at.i !== i) return;
    // The tooltip names words of the other file; it has no Korean form.
    const title = /* notr */ 'Added in ' + diff.other + ': ' + hunk.ins.map((w) => w.t).join(' ');
    const rects = hunk.at.w ? wordRects(hunk.at.w) : [];
    let r = { ...NO_WORD_BAR };
    if (rects.length) {
      const box = hunk.at.after ? rects[rects.length - 1] : rects[0];
      r = { x: hunk.at.after ? box.x + box.w + 1 : box.x - 4, y: box.y, w: BAR_WIDTH, h: box.h };
    }
    marks.push({ r, cls: 'diffmark ins' + cur, title });
  });
  return marks;
}

/** Draws page i's comparison marks in its find layer at the current zoom, before the find
 *  marks; marks with a title (the insertions) take the pointer for their tooltip. */
export function renderDiff(i) {
  const rec = state.pages[i];
  if (!rec || rec.bare || !rec.findLayer) return;
  rec.findLayer.querySelectorAll('.diffmark').forEach((el) => el.remove());
  const k = state.scale;
  const marks = diffMarksFor(i).map(({ r, cls, title }) => {
    const el = document.createElement('div');
    el.className = cls;
    Object.assign(el.style, {
      left: r.x * k + 'px', top: r.y * k + 'px', width: Math.max(3, r.w * k) + 'px', height: r.h * k + 'px',
      pointerEvents: title ? 'auto' : 'none',
    });
    if (title) el.title = title;
    return el;
  });
  rec.findLayer.prepend(...marks);
}

export function renderAllDiff() {
  for (let i = 0; i < state.pages.length; i++) renderDiff(i);
}

/** The compare bar, showing `count`, or hidden without a comparison. */
function showDiffBar(count) {
  const bar = $('diffBar');
  if (!bar) return;
  bar.hidden = count === null;
  const label = $('diffCnt');
  if (label) label.textContent = count ?? '';
}

/** The page and the first rectangle of a change: its first removed word, else its anchor. */
function changePlace(hunk) {
  const w = hunk.del[0] || hunk.at.w;
  const rects = w ? wordRects(w) : [];
  return { i: w ? w.i : hunk.at.i, y: rects.length ? rects[0].y : 0 };
}

/** Shows the next (+1) or previous (−1) change, wrapping round at either end. */
export function stepDiff(direction) {
  const diff = state.diff;
  if (!diff || !diff.hunks || !diff.hunks.length) return;
  const n = diff.hunks.length;
  diff.cur = (((diff.cur + (direction < 0 ? -1 : 1)) % n) + n) % n;
  showDiffBar(diff.cur + 1 + ' / ' + n);
  renderAllDiff();
  const place = changePlace(diff.hunks[diff.cur]);
  revealAt(place.i, place.y, CHANGE_AT);
}

/** Ends the comparison: its marks and its bar go. */
export function clearDiff() {
  const had = !!state.diff;
  state.diff = null;
  showDiffBar(null);
  if (had) renderAllDiff();
}

/** Compares the working document with the PDF `file` (its password asked when it has one),
 *  once the document operations asked for before it are done. */
export function compareWith(file) {
  return queueOperation(() => compareNow(file));
}

async function compareNow(file) {
  if (!state.bytes || state.hwp || !file) return false;
  const name = file.name;
  let other = null;
  try {
    ocrProgress('Comparing with ' + name + '…', 0.1);
    const bytes = await services.openableBytes(new Uint8Array(await file.arrayBuffer()), name);
    other = await services.pdfjsOpen(bytes.slice());
    const mine = await docLines();
    const theirs = await docLines(other);
    ocrProgress('Comparing…', 0.5);
    const hunks = diffHunks(mine, theirs);
    state.diff = { other: name, bBytes: bytes, hunks, cur: -1 };
    renderAllDiff();
    closeOcrProgress();
    showDiffBar(hunks.length ? changes(hunks.length) : 'No differences');
    if (hunks.length) stepDiff(1);
    else toast('No text differences with ' + name);
    return true;
  } catch (err) {
    closeOcrProgress();
    if (!isCancelled(err)) toast('Compare failed: ' + errText(err), true);
    return false;
  } finally {
    if (other) Promise.resolve(other.destroy()).catch(() => {});
  }
}

/** The page number of a change: of its first removed word, else of its anchor, else 1. */
function changePage(hunk) {
  if (hunk.del.length) return hunk.del[0].i + 1;
  return hunk.at ? hunk.at.i + 1 : 1;
}

const joined = (words) => words.map((w) => w.t).join(' ');

/** The saved report: always in English. */
export function diffReportText(diff, name) {
  const parts = diff.hunks.map((hunk, k) => /* notr */ (k + 1) + '. page ' + changePage(hunk) + '\n'
    + (hunk.del.length ? '  - ' + joined(hunk.del) + '\n' : '')
    + (hunk.ins.length ? '  + ' + joined(hunk.ins) + '\n' : ''));
  return /* notr */ 'Tarvo comparison\nThis document: ' + name + '\nOther: ' + diff.other + '\n' + diff.hunks.length + ' changes\n\n' + parts.join('\n');
}

/** The report dialog: one row per change (a click shows it), clearing and saving. */
export function openDiffReport() {
  const diff = state.diff;
  if (!diff) return;
  const rows = diff.hunks.map((hunk, k) => /* notr */ '<div class="diffrow" data-k="' + k + '"><span class="diffpage">p.' + changePage(hunk) + '</span> '
    + (hunk.del.length ? '<s class="diffdel">' + escHtml(joined(hunk.del)) + '</s> ' : '')
    + (hunk.ins.length ? '<span class="diffins">' + escHtml(joined(hunk.ins)) + '</span>' : '') + '</div>').join('');
  const dlg = modalBox('<h3>Changes compared with <span class="notr">' + escHtml(diff.other) + '</span></h3>'
    + '<p class="lead">' + escHtml(changes(diff.hunks.length)) + '. <span class="diffdel">red</span> = only in this document (removed or changed), '
    + '<span class="diffins">green</span> = only in ' + escHtml(diff.other) + '.</p>'
    + '<div class="diffrows notr">' + rows + '</div>'
    + '<div class="acts"><button type="button" data-act="clear" style="margin-right:auto">Clear marks</button>'
    + '<button type="button" data-act="save">Save report (.txt)</button>'
    + '<button type="button" class="primary" data-act="close">Close</button></div>', 'diffreport');
  for (const row of dlg.querySelectorAll('.diffrow')) {
    row.onclick = () => {
      closeModal();
      diff.cur = Number(row.dataset.k) - 1;
      stepDiff(1);
    };
  }
  dlg.querySelector('[data-act="close"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="clear"]').onclick = () => {
    closeModal();
    clearDiff();
  };
  dlg.querySelector('[data-act="save"]').onclick = () => {
    download(new TextEncoder().encode(diffReportText(diff, state.name)), baseName() + '-compare.txt', 'text/plain');
  };
  showModal(dlg);
}
