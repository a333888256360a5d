// Find: searches every page's text by generations (the newest search wins, an older one stops at
// its next page), shows the hits one at a time with wrap-around, and marks them on the pages.
// Find shows no dialog or toast: what the user needs to know is in the bar's count.
import { state } from '../document/index.js';
import { revealAt } from '../stage/index.js';
import { $ } from '../ui/index.js';
import { pageTextIndex } from './page-index.js';
import { findRegex, matchRanges } from './pattern.js';
import { textRects } from './text-index.js';

// Progress shows after every this many pages of a long document.
const PROGRESS_EVERY = 20;
// Where a shown hit lands: this fraction of the stage height from the top.
const HIT_AT = 0.35;

/** The search: the last query, match case, the hits {i, rects}, the shown hit, the generation. */
export const findState = { q: '', cs: false, hits: [], cur: -1, token: 0, timer: 0, byPage: new Map() };

function setCount(text) {
  const el = $('findCnt');
  if (el) el.textContent = text;
}

function barShown() {
  const bar = $('findBar');
  return !!bar && !bar.hidden;
}

function clearHits() {
  findState.hits = [];
  findState.byPage = new Map();
  findState.cur = -1;
}

function addHit(hit) {
  const k = findState.hits.length;
  findState.hits.push(hit);
  if (!findState.byPage.has(hit.i)) findState.byPage.set(hit.i, []);
  findState.byPage.get(hit.i).push(k);
}

/** Searches the field's text over every page, in order. */
export async function runFind() {
  const field = $('findQ');
  const q = field ? field.value : '';
  findState.q = q;
  const token = ++findState.token;
  clearHits();
  renderAllFind();
  const re = findRegex(q, findState.cs);
  if (!re || !state.doc) {
    setCount('');
    return;
  }
  const count = state.numPages;
  for (let i = 0; i < count; i++) {
    const index = await pageTextIndex(i);
    if (token !== findState.token) return;
    for (const { a, b } of matchRanges(re, index.str)) {
      const rects = textRects(index, a, b);
      if (rects.length) addHit({ i, rects });
    }
    if ((i + 1) % PROGRESS_EVERY === 0) setCount('… ' + findState.hits.length);
  }
  if (!findState.hits.length) {
    setCount('No results');
    return;
  }
  const after = findState.hits.findIndex((h) => h.i >= state.current);
  showHit(after >= 0 ? after : 0);
}

/** Shows hit k: the count, its marks, and the stage brought to it. */
export function showHit(k) {
  const hit = findState.hits[k];
  if (!hit) return;
  const prev = findState.hits[findState.cur];
  findState.cur = k;
  setCount(k + 1 + ' / ' + findState.hits.length);
  if (!prev) renderAllFind();
  else {
    renderFind(prev.i);
    if (hit.i !== prev.i) renderFind(hit.i);
  }
  revealAt(hit.i, hit.rects[0].y, HIT_AT);
}

/** The next (+1) or previous (−1) hit, wrapping at either end; without hits, a changed query
 *  is searched. */
export function stepFind(direction) {
  const n = findState.hits.length;
  if (!n) {
    const field = $('findQ');
    if (field && field.value !== findState.q) runFind();
    return;
  }
  showHit((((findState.cur + (direction < 0 ? -1 : 1)) % n) + n) % n);
}

/** Draws page i's find marks at the current zoom; the shown hit's marks are set apart. */
export function renderFind(i) {
  const rec = state.pages[i];
  if (!rec || rec.bare || !rec.findLayer) return;
  rec.findLayer.querySelectorAll('.fmark').forEach((el) => el.remove());
  const k = state.scale;
  for (const at of findState.byPage.get(i) || []) {
    for (const r of findState.hits[at].rects) {
      const mark = document.createElement('div');
      mark.className = at === findState.cur ? 'fmark cur' : 'fmark';
      Object.assign(mark.style, { left: r.x * k + 'px', top: r.y * k + 'px', width: r.w * k + 'px', height: r.h * k + 'px' });
      rec.findLayer.appendChild(mark);
    }
  }
}

export function renderAllFind() {
  for (let i = 0; i < state.pages.length; i++) renderFind(i);
}

/** Opens the find bar; a short one-line text selected on the page becomes the query. */
export function openFind() {
  if (!state.doc) return;
  const bar = $('findBar');
  const field = $('findQ');
  if (!bar || !field) return;
  bar.hidden = false;
  const picked = selectedPageText();
  if (picked) field.value = picked;
  field.focus();
  field.select();
  if (field.value.trim() && field.value !== findState.q) runFind();
}

// Selected text longer than this is not taken as a query.
const MAX_PICKED = 80;

function selectedPageText() {
  const sel = typeof window.getSelection === 'function' ? window.getSelection() : null;
  const text = sel ? String(sel) : '';
  return text.trim() && text.length < MAX_PICKED && !/[\r\n]/.test(text) ? text : '';
}

/** Closes the bar: a running search stops, hits and marks go. */
export function closeFind() {
  const bar = $('findBar');
  if (bar) bar.hidden = true;
  findState.token += 1;
  clearTimeout(findState.timer);
  findState.q = '';
  clearHits();
  setCount('');
  renderAllFind();
}

/** After a reload the open bar's query is searched again in the new document. */
export function refindAfterReload() {
  const field = $('findQ');
  if (barShown() && field && field.value.trim()) runFind();
}
