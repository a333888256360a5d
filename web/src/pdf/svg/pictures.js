// Pictures of SVG pages: only `data:` URLs are drawn (nothing is ever fetched), raster pictures
// are embedded once per distinct URL, and placement follows preserveAspectRatio.
import { clip, drawObject, endPath, popGraphicsState, pushGraphicsState, rectangle } from 'pdf-lib';
import { decodeDataUrl } from '../data-url.js';
import { alphaStateOp, matrixOp, pdfNum } from './content.js';

export const isSvgMime = (mime) => mime === 'image/svg+xml';

/** preserveAspectRatio: {none} or {ax, ay, slice} with alignment fractions 0, 0.5, 1. */
export function parseAspect(value) {
  const words = String(value ?? '').trim().split(/\s+/).filter((w) => w && w !== 'defer');
  const align = words[0] || 'xMidYMid';
  if (align === 'none') return { none: true };
  const frac = (key) => (key === 'Min' ? 0 : key === 'Max' ? 1 : 0.5);
  const m = /^x(Min|Mid|Max)Y(Min|Mid|Max)$/.exec(align);
  return {
    none: false,
    ax: m ? frac(m[1]) : 0.5,
    ay: m ? frac(m[2]) : 0.5,
    slice: words[1] === 'slice',
  };
}

/**
 * The embedding of raster pictures for one run: each distinct data URL once, shared as a promise,
 * named HIm0, HIm1 … in order of first use. JPEG and PNG go in as they are; other types are turned
 * into PNG by the page (`toPng(bytes, mime)`, absent outside the page). A picture that fails is null.
 */
export function pictureCache(doc, toPng) {
  const byUrl = new Map();
  const embedded = [];
  async function embed(parsed) {
    const bytes = decodeDataUrl(parsed);
    let image;
    if (/jpe?g/.test(parsed.mime)) image = await doc.embedJpg(bytes);
    else if (parsed.mime === 'image/png') image = await doc.embedPng(bytes);
    else if (toPng) image = await doc.embedPng(await toPng(bytes, parsed.mime));
    else return null;
    const entry = { name: `HIm${embedded.length}`, ref: image.ref, width: image.width, height: image.height };
    embedded.push(entry);
    return entry;
  }
  return {
    get(url, parsed) {
      if (!byUrl.has(url)) byUrl.set(url, embed(parsed).catch(() => null));
      return byUrl.get(url);
    },
    all: () => embedded.slice(),
  };
}

/** Operators that place an embedded picture into the box (x, y, w, h). */
export function placePictureOps(picture, box, aspect, alphaState) {
  const { x, y, w, h } = box;
  let [dx, dy, dw, dh] = [x, y, w, h];
  if (!aspect.none) {
    const sx = w / picture.width;
    const sy = h / picture.height;
    const s = aspect.slice ? Math.max(sx, sy) : Math.min(sx, sy);
    dw = picture.width * s;
    dh = picture.height * s;
    dx = x + (w - dw) * aspect.ax;
    dy = y + (h - dh) * aspect.ay;
  }
  const ops = [pushGraphicsState()];
  if (!aspect.none && aspect.slice) ops.push(rectangle(pdfNum(x), pdfNum(y), pdfNum(w), pdfNum(h)), clip(), endPath());
  if (alphaState) ops.push(alphaStateOp(alphaState));
  ops.push(matrixOp([dw, 0, 0, -dh, dx, dy + dh]), drawObject(picture.name), popGraphicsState());
  return ops;
}
