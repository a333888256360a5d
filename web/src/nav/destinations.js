// Destinations inside the document: a named or explicit destination resolved to a page and a
// height on it, and the jump there.
import { refreshSelection, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { pageOf, revealAt, scrollThumbIntoView, sizePage } from '../stage/index.js';
import { toast } from '../ui/index.js';

// A jump brings its target this fraction of the stage height below the top.
const TARGET_AT = 0.03;

/**
 * The point an explicit destination names, {left, top} in PDF user space, by its kind: XYZ
 * (left, top), FitH and FitBH (top), FitR (left, and the top edge of its rectangle); other kinds
 * name none (top null). No DOM here.
 */
export function destPoint(explicit) {
  const kind = explicit[1] && typeof explicit[1] === 'object' ? explicit[1].name : explicit[1];
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  switch (kind) {
    case 'XYZ':
      return { left: num(explicit[2]) ?? 0, top: num(explicit[3]) };
    case 'FitH':
    case 'FitBH':
      return { left: 0, top: num(explicit[2]) };
    case 'FitR':
      return { left: num(explicit[2]) ?? 0, top: num(explicit[5]) };
    default:
      return { left: 0, top: null };
  }
}

/** The page index of an explicit destination's first element, or null. */
async function destPageIndex(doc, first) {
  if (Number.isInteger(first)) return first;
  if (first && typeof first === 'object') return doc.getPageIndex(first);
  return null;
}

/** {i, y}: the page and the displayed height (points from its top) a destination points at, or
 *  null when it cannot be found in this document. */
export async function resolveDest(dest) {
  const doc = state.doc;
  if (!doc) return null;
  try {
    const explicit = typeof dest === 'string' ? await doc.getDestination(dest) : dest;
    if (!Array.isArray(explicit) || !explicit.length) return null;
    const i = await destPageIndex(doc, explicit[0]);
    if (!Number.isInteger(i) || i < 0 || i >= state.numPages) return null;
    const { left, top } = destPoint(explicit);
    if (top === null) return { i, y: 0 };
    await sizePage(i);
    const rec = state.pages[i];
    if (!rec) return { i, y: 0 };
    const page = await pageOf(rec, i);
    const [, y] = page.getViewport({ scale: 1 }).convertToViewportPoint(left, top);
    return { i, y: Math.max(0, y) };
  } catch (err) {
    logCaught('resolving a link target', err);
    return null;
  }
}

/** Jumps to a destination: its page becomes the only selected one and its height is brought
 *  near the top of the stage. */
export async function gotoDest(dest) {
  const target = await resolveDest(dest);
  if (!target) {
    toast('Link target not found in this document', true);
    return;
  }
  state.selected = new Set([target.i]);
  state.anchor = target.i;
  refreshSelection();
  await revealAt(target.i, target.y, TARGET_AT);
  scrollThumbIntoView(target.i);
}
