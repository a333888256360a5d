// PDF content operators for SVG drawing, composed from pdf-lib's operator functions. Every
// number goes through `pdfNum` first: rounded to 3 decimals (finer than any printer resolves at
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

export function pdfNum(v) {
  if (!Number.isFinite(v)) return 0;
  const r = Math.round(Math.min(NUMBER_LIMIT, Math.max(-NUMBER_LIMIT, v)) * 1000) / 1000;
  return r === 0 ? 0 : r;
}

export function matrixOp(m) {
  return concatTransformationMatrix(pdfNum(m[0]), pdfNum(m[1]), pdfNum(m[2]), pdfNum(m[3]), pdfNum(m[4]), pdfNum(m[5]));
}

export const fillColorOp = (rgb) => setFillingRgbColor(pdfNum(rgb[0]), pdfNum(rgb[1]), pdfNum(rgb[2]));
export const strokeColorOp = (rgb) => setStrokingRgbColor(pdfNum(rgb[0]), pdfNum(rgb[1]), pdfNum(rgb[2]));
export const lineWidthOp = (w) => setLineWidth(pdfNum(w));
export const alphaStateOp = (name) => setGraphicsState(name);

/**
 * Outline segments as path operators. With a matrix the points are transformed here (a clip
 * path cannot carry `cm`), so a rectangle becomes four points and a close.
 */
export function outlineOps(segments, matrix = null) {
  const ops = [];
  const pt = matrix ? (x, y) => applyToPoint(matrix, x, y) : (x, y) => [x, y];
  for (const s of segments) {
    switch (s[0]) {
      case 'M': { const [x, y] = pt(s[1], s[2]); ops.push(moveTo(pdfNum(x), pdfNum(y))); break; }
      case 'L': { const [x, y] = pt(s[1], s[2]); ops.push(lineTo(pdfNum(x), pdfNum(y))); break; }
      case 'C': {
        const [x1, y1] = pt(s[1], s[2]);
        const [x2, y2] = pt(s[3], s[4]);
        const [x, y] = pt(s[5], s[6]);
        ops.push(appendBezierCurve(pdfNum(x1), pdfNum(y1), pdfNum(x2), pdfNum(y2), pdfNum(x), pdfNum(y)));
        break;
      }
      case 'Z': ops.push(closePath()); break;
      case 'R': {
        const [x, y, w, h] = s.slice(1);
        if (!matrix) { ops.push(rectangle(pdfNum(x), pdfNum(y), pdfNum(w), pdfNum(h))); break; }
        ops.push(...outlineOps([['M', x, y], ['L', x + w, y], ['L', x + w, y + h], ['L', x, y + h], ['Z']], matrix));
        break;
      }
      default: break;
    }
  }
  return ops;
}

/** `W n`: the path just written becomes the clip (non-zero rule). */
export const clipToPathOps = () => [clip(), endPath()];

/** The operator that paints a shape: fill and/or stroke, even-odd when asked. */
export function shapePaintOp(filling, stroking, evenOdd) {
  if (filling && stroking) return evenOdd ? PDFOperator.of(PDFOperatorNames.FillEvenOddAndStroke) : fillAndStroke();
  if (filling) return evenOdd ? PDFOperator.of(PDFOperatorNames.FillEvenOdd) : fill();
  return stroke();
}

/** Stroke colour, width, dash, cap and join. */
export function strokeStyleOps(paint) {
  return [
    strokeColorOp(paint.stroke),
    lineWidthOp(paint.width),
    setDashPattern(paint.dash.map(pdfNum), 0),
    setLineCap(paint.cap),
    setLineJoin(paint.join),
  ];
}
