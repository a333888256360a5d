// PDF content operators for SVG drawing, composed from pdf-lib's operator functions. Every
// number goes through `num` first: rounded to 3 decimals (finer than any printer resolves at
// the page's pixel scale), never negative zero, never NaN or infinity, and within a range PDF
// readers accept (no drawing reaches a billion pixels off the page).
import {
  PDFOperator, PDFOperatorNames, appendBezierCurve, clip, closePath, concatTransformationMatrix,
  endPath, fill, fillAndStroke, lineTo, moveTo, popGraphicsState, pushGraphicsState, rectangle,
  setDashPattern, setFillingRgbColor, setGraphicsState, setLineCap, setLineJoin, setLineWidth,
  setStrokingRgbColor, stroke,
} from 'pdf-lib';
import { applyToPoint } from './transform.js';

const NUMBER_LIMIT = 1e9;

export function num(v) {
  if (!Number.isFinite(v)) return 0;
  const r = Math.round(Math.min(NUMBER_LIMIT, Math.max(-NUMBER_LIMIT, v)) * 1000) / 1000;
  return r === 0 ? 0 : r;
}

export const q = () => pushGraphicsState();
export const Q = () => popGraphicsState();

export function cm(m) {
  return concatTransformationMatrix(num(m[0]), num(m[1]), num(m[2]), num(m[3]), num(m[4]), num(m[5]));
}

export const fillColor = (rgb) => setFillingRgbColor(num(rgb[0]), num(rgb[1]), num(rgb[2]));
export const strokeColor = (rgb) => setStrokingRgbColor(num(rgb[0]), num(rgb[1]), num(rgb[2]));
export const lineWidth = (w) => setLineWidth(num(w));
export const gs = (name) => setGraphicsState(name);

/**
 * Outline segments as path operators. With a matrix the points are transformed here (a clip
 * path cannot carry `cm`), so a rectangle becomes four points and a close.
 */
export function pathOps(segments, matrix = null) {
  const ops = [];
  const pt = matrix ? (x, y) => applyToPoint(matrix, x, y) : (x, y) => [x, y];
  for (const s of segments) {
    switch (s[0]) {
      case 'M': { const [x, y] = pt(s[1], s[2]); ops.push(moveTo(num(x), num(y))); break; }
      case 'L': { const [x, y] = pt(s[1], s[2]); ops.push(lineTo(num(x), num(y))); break; }
      case 'C': {
        const [x1, y1] = pt(s[1], s[2]);
        const [x2, y2] = pt(s[3], s[4]);
        const [x, y] = pt(s[5], s[6]);
        ops.push(appendBezierCurve(num(x1), num(y1), num(x2), num(y2), num(x), num(y)));
        break;
      }
      case 'Z': ops.push(closePath()); break;
      case 'R': {
        const [x, y, w, h] = s.slice(1);
        if (!matrix) { ops.push(rectangle(num(x), num(y), num(w), num(h))); break; }
        ops.push(...pathOps([['M', x, y], ['L', x + w, y], ['L', x + w, y + h], ['L', x, y + h], ['Z']], matrix));
        break;
      }
      default: break;
    }
  }
  return ops;
}

/** `W n`: the path just written becomes the clip (non-zero rule). */
export const clipOps = () => [clip(), endPath()];

/** The operator that paints a shape: fill and/or stroke, even-odd when asked. */
export function paintOp(filling, stroking, evenOdd) {
  if (filling && stroking) return evenOdd ? PDFOperator.of(PDFOperatorNames.FillEvenOddAndStroke) : fillAndStroke();
  if (filling) return evenOdd ? PDFOperator.of(PDFOperatorNames.FillEvenOdd) : fill();
  return stroke();
}

/** Stroke colour, width, dash, cap and join. */
export function strokeOps(paint) {
  return [
    strokeColor(paint.stroke),
    lineWidth(paint.width),
    setDashPattern(paint.dash.map(num), 0),
    setLineCap(paint.cap),
    setLineJoin(paint.join),
  ];
}
