// What gets printed and how it is counted: the chosen pages, which sheets are turned, the preview
// sizes and the counted texts. No DOM here.
import { parseRange } from '../pdf/range.js';

// A page is turned to fit portrait paper only when it is clearly wider than high.
const LANDSCAPE_RATIO = 1.02;
// Preview pictures are this many CSS pixels high.
export const PREVIEW_PX = 150;
// The preview shows at most this many pages.
export const PREVIEW_MAX = 8;

/** Whether a sheet of w × h pixels is turned a quarter turn to fit portrait paper. */
export function turnsOnPaper(w, h) {
  return w > LANDSCAPE_RATIO * h;
}

/** The render scale of a preview picture of a page `heightPt` points high. */
export function previewScale(heightPt, pixelRatio) {
  return Math.min(1, PREVIEW_PX / heightPt) * pixelRatio;
}

/** The page indices a print covers, ascending: "all", "current", "sel" (the selection) or
 *  "range" (the typed range). */
export function chosenPages(scope, { count, current, selected = [], rangeText = '' }) {
  if (scope === 'current') return [current];
  if (scope === 'sel') return [...selected].sort((a, b) => a - b);
  if (scope === 'range') return [...parseRange(rangeText, count)].sort((a, b) => a - b);
  return Array.from({ length: count }, (_, i) => i);
}

/** The preview's count line. */
export function previewCountText(n) {
  return n ? 'Preview — ' + n + ' page' + (n === 1 ? '' : 's') + ' to print' : 'No valid pages';
}

/** The toast while the sheets are made. */
export function preparingText(n) {
  return 'Preparing ' + n + ' page' + (n === 1 ? '' : 's') + ' for printing…';
}
