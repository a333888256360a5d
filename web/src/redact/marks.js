// Redaction marks: comments of type "redact" drawn by hand with the Redact tool or made from
// every match of a search, checked by the user before they are applied.
import { addComment, evToPt, pageAnnoList, pageAnnos, renderOverlay, trackPointer } from '../comments/index.js';
import { matchRanges, pageTextIndex, textRects } from '../find/index.js';
import { nextUid, pushHistory, state } from '../document/index.js';

// A drag smaller than this in either direction (points) adds no mark.
export const MARK_MIN_PT = 3;
// Marks made from matches reach this far past the text on every side (points).
export const MATCH_MARK_PAD = 1;

/** The Redact tool's drag: a box follows the pointer; on release a mark of at least 3 × 3 pt
 *  is added as one undo step. */
export function startRedactBox(e, rec, i) {
  const p0 = evToPt(e, rec);
  const box = document.createElement('div');
  box.className = 'anno redact drawing';
  rec.overlay.appendChild(box);
  const spanned = (p) => ({ x: Math.min(p0.x, p.x), y: Math.min(p0.y, p.y), w: Math.abs(p.x - p0.x), h: Math.abs(p.y - p0.y) });
  const show = (r) => {
    const s = state.scale;
    Object.assign(box.style, { left: r.x * s + 'px', top: r.y * s + 'px', width: r.w * s + 'px', height: r.h * s + 'px' });
  };
  show(spanned(p0));
  trackPointer(e, (ev) => show(spanned(evToPt(ev, rec))), (ev, cancelled) => {
    box.remove();
    const r = spanned(evToPt(ev, rec));
    if (cancelled || r.w < MARK_MIN_PT || r.h < MARK_MIN_PT) return;
    addComment(i, { type: 'redact', ...r });
  });
}

/** Ascending indices of the pages that hold at least one mark. */
export function redactMarks() {
  return Object.keys(state.annos)
    .map(Number)
    .filter((i) => pageAnnos(i).some((a) => a.type === 'redact'))
    .sort((a, b) => a - b);
}

/** Every mark of the document: [page index, [marks]] per page that has any. */
export function marksByPage() {
  const out = {};
  for (const i of redactMarks()) out[i] = pageAnnos(i).filter((a) => a.type === 'redact').map(({ x, y, w, h }) => ({ x, y, w, h }));
  return out;
}

/** The marks of every match of `pattern` in a page's text index: one per match rectangle,
 *  grown by 1 pt; [matches, marks]. */
export function matchMarks(index, pattern) {
  const marks = [];
  const ranges = matchRanges(pattern, index.str);
  for (const { a, b } of ranges) {
    for (const r of textRects(index, a, b)) marks.push({ x: r.x - MATCH_MARK_PAD, y: r.y - MATCH_MARK_PAD, w: r.w + 2 * MATCH_MARK_PAD, h: r.h + 2 * MATCH_MARK_PAD });
  }
  return [ranges.length, marks];
}

/** The marks of every match of `pattern` (a global regular expression) on every page:
 *  {count (of matches), found ([page index, marks] per page with any)}. */
export async function findMatchMarks(pattern) {
  const found = [];
  let count = 0;
  for (let i = 0; i < state.numPages; i++) {
    const [matches, marks] = matchMarks(await pageTextIndex(i), pattern);
    count += matches;
    if (marks.length) found.push([i, marks]);
  }
  return { count, found };
}

/** Adds marks ([page index, marks] per page) as one undo step and redraws their pages. */
export function addMarks(found) {
  if (!found.length) return;
  pushHistory();
  for (const [i, marks] of found) {
    const list = pageAnnoList(i);
    for (const m of marks) list.push({ id: nextUid(), type: 'redact', ...m });
    renderOverlay(i);
  }
}

/** Marks every match of `pattern` on every page as one undo step; answers the number of
 *  matches. */
export async function markMatches(pattern) {
  const { count, found } = await findMatchMarks(pattern);
  addMarks(found);
  return count;
}
