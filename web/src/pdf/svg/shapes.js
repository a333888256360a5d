// The basic shapes of SVG pages as outline segments (see path-data.js for their form).
import { ellipseSegments, parsePathData, roundRectSegments } from './path-data.js';
import { numAttr } from './paint.js';
import { svgNumbers } from './transform.js';

export const SHAPES = new Set(['rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'path']);

function rectSegments(el) {
  const [x, y, w, h] = ['x', 'y', 'width', 'height'].map((k) => numAttr(el, k));
  // A rectangle without area is not drawn at all (a stroke would show it as a line).
  if (!(w > 0 && h > 0)) return [];
  const radius = (k) => (numAttr(el, k, -1) >= 0 ? numAttr(el, k) : undefined);
  let rx = radius('rx');
  let ry = radius('ry');
  if (!(rx > 0) && !(ry > 0)) return [['R', x, y, w, h]];
  return roundRectSegments(x, y, w, h, Math.min(rx ?? ry, w / 2), Math.min(ry ?? rx, h / 2));
}

function pointSegments(el, close) {
  const n = svgNumbers(el.attrs.points);
  if (n.length < 2) return [];
  const out = [['M', n[0], n[1]]];
  for (let i = 2; i + 1 < n.length; i += 2) out.push(['L', n[i], n[i + 1]]);
  if (close) out.push(['Z']);
  return out;
}

/** The outline of a basic shape, or [] when it draws nothing. */
export function shapeSegments(el) {
  switch (el.name) {
    case 'rect':
      return rectSegments(el);
    case 'circle': {
      const r = numAttr(el, 'r');
      return r > 0 ? ellipseSegments(numAttr(el, 'cx'), numAttr(el, 'cy'), r, r) : [];
    }
    case 'ellipse': {
      const [rx, ry] = [numAttr(el, 'rx'), numAttr(el, 'ry')];
      return rx > 0 && ry > 0 ? ellipseSegments(numAttr(el, 'cx'), numAttr(el, 'cy'), rx, ry) : [];
    }
    case 'line':
      return [['M', numAttr(el, 'x1'), numAttr(el, 'y1')], ['L', numAttr(el, 'x2'), numAttr(el, 'y2')]];
    case 'polyline':
      return pointSegments(el, false);
    case 'polygon':
      return pointSegments(el, true);
    case 'path':
      return parsePathData(el.attrs.d);
    default:
      return [];
  }
}
