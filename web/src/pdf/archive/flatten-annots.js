// Annotations whose appearance writes in a font the file does not carry. Turning their page into
// a picture does not help them (annotations stay annotations), so on such a page they are drawn
// into the page content first, where the picture takes them in, and leave the page. No DOM here.
import {
  PDFArray, PDFDict, PDFName, PDFNumber, PDFRef, PDFStream, concatTransformationMatrix, drawObject, popGraphicsState, pushGraphicsState,
} from 'pdf-lib';
import { walkAppearance, resourceEntry } from '../content-ops.js';
import { fontIsEmbedded } from './fonts.js';

const N = (name) => PDFName.of(name);

/** The appearance an annotation shows: its normal appearance stream, or the state of it that
 *  its AS names; undefined when it shows none. */
export function shownAppearance(context, annot) {
  const ap = annot.lookup(N('AP'));
  const normal = ap instanceof PDFDict ? ap.get(N('N')) : undefined;
  const value = context.lookup(normal);
  if (value instanceof PDFStream) return normal;
  if (!(value instanceof PDFDict)) return undefined;
  const state = annot.lookup(N('AS'));
  const chosen = state instanceof PDFName ? value.get(state) : undefined;
  return context.lookup(chosen) instanceof PDFStream ? chosen : undefined;
}

/** Whether an appearance stream selects a font that is not embedded. */
export function writesInForeignFont(context, appearance) {
  let foreign = false;
  walkAppearance(context, appearance, (op, operands, resources) => {
    if (foreign || op !== 'Tf' || typeof operands[0] !== 'string') return;
    const font = context.lookup(resourceEntry(resources, 'Font', operands[0]));
    foreign = font instanceof PDFDict && !fontIsEmbedded(font);
  });
  return foreign;
}

function numbers(array, fallback) {
  if (!(array instanceof PDFArray)) return fallback;
  const out = array.asArray().map((v) => (v instanceof PDFNumber ? v.asNumber() : NaN));
  return out.every(Number.isFinite) && out.length === fallback.length ? out : fallback;
}

/** The matrix that places an appearance on its annotation's rectangle: its bounding box, taken
 *  through its own matrix, scaled and moved onto the rectangle. */
export function appearanceMatrix(rect, bbox, matrix) {
  const [a, b, c, d, e, f] = matrix;
  const corners = [[bbox[0], bbox[1]], [bbox[2], bbox[1]], [bbox[0], bbox[3]], [bbox[2], bbox[3]]]
    .map(([x, y]) => [a * x + c * y + e, b * x + d * y + f]);
  const xs = corners.map((p) => p[0]);
  const ys = corners.map((p) => p[1]);
  const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const [rx0, ry0, rx1, ry1] = [Math.min(rect[0], rect[2]), Math.min(rect[1], rect[3]), Math.max(rect[0], rect[2]), Math.max(rect[1], rect[3])];
  const sx = x1 > x0 ? (rx1 - rx0) / (x1 - x0) : 1;
  const sy = y1 > y0 ? (ry1 - ry0) / (y1 - y0) : 1;
  return [sx, 0, 0, sy, rx0 - sx * x0, ry0 - sy * y0];
}

/**
 * Draws into the page every annotation whose shown appearance writes in a font the file does
 * not carry, and removes those annotations (with the pop-ups that belong to them) from the
 * page. Answers how many were drawn.
 */
export function flattenForeignFontAnnots(doc, page) {
  const { context } = doc;
  const annots = page.node.lookup(N('Annots'));
  if (!(annots instanceof PDFArray)) return 0;
  const drawn = new Set();
  for (const value of annots.asArray()) {
    const annot = context.lookup(value);
    if (!(annot instanceof PDFDict)) continue;
    let appearance = shownAppearance(context, annot);
    if (!appearance || !writesInForeignFont(context, context.lookup(appearance))) continue;
    if (!(appearance instanceof PDFRef)) appearance = context.register(appearance);
    const form = context.lookup(appearance);
    const matrix = appearanceMatrix(numbers(annot.lookup(N('Rect')), [0, 0, 0, 0]), numbers(form.dict.lookup(N('BBox')), [0, 0, 1, 1]),
      numbers(form.dict.lookup(N('Matrix')), [1, 0, 0, 1, 0, 0]));
    const name = page.node.newXObject('TarvoAnnot', appearance);
    page.pushOperators(pushGraphicsState(), concatTransformationMatrix(...matrix), drawObject(name), popGraphicsState());
    drawn.add(annot);
  }
  if (!drawn.size) return 0;
  const kept = annots.asArray().filter((value) => {
    const annot = context.lookup(value);
    if (drawn.has(annot)) return false;
    return !(annot instanceof PDFDict && drawn.has(context.lookup(annot.get(N('Parent')))));
  });
  if (kept.length) page.node.set(N('Annots'), context.obj(kept));
  else page.node.delete(N('Annots'));
  return drawn.size;
}
