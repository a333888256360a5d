// Shared set-up of the comment tests: a page context holding the PDF writer and reader of
// comments, pages with rotation and crop box, and PDF.js as an independent reader.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { pageContext, evalIn } from './page-context.mjs';

export { root } from './page-context.mjs';

const require = createRequire(import.meta.url);
export const PDFLib = require('pdf-lib');
const fontkit = require('@pdf-lib/fontkit');
const NANUM_DIR = '/usr/share/fonts/truetype/nanum';
const FONT_FILES = { 'vendor/fonts/NanumGothic.ttf': 'NanumGothic.ttf', 'vendor/fonts/NanumGothicBold.ttf': 'NanumGothicBold.ttf' };

let pdfjs = null;
/** PDF.js (legacy build), loaded once; its polyfill warnings about a missing canvas are noise. */
export function pdfjsLib() {
  if (!pdfjs) {
    const warn = console.warn;
    const log = console.log;
    console.warn = () => {};
    console.log = () => {};
    try {
      pdfjs = require('pdfjs-dist/legacy/build/pdf.js');
    } finally {
      console.warn = warn;
      console.log = log;
    }
  }
  return pdfjs;
}

/** A fetch that serves the Korean font files from the system. */
export async function fontFetch(url) {
  const bytes = fs.readFileSync(path.join(NANUM_DIR, FONT_FILES[url]));
  return { ok: true, status: 200, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) };
}

/** A context with the comment writer and reader; `fn(name)` reaches the page's names. */
export function commentsContext() {
  const ctx = pageContext({
    html: '<html><head></head><body></body></html>',
    globals: { fetch: fontFetch, fontkit, Uint8Array, ArrayBuffer, DataView },
  });
  return { ctx, fn: (name) => evalIn(ctx, name), state: evalIn(ctx, 'state') };
}

/** A one-page PDF (595 × 842) with a rotation and an optional crop box [x, y, w, h]. */
export async function pagePdf({ rot = 0, crop = null, pages = 1 } = {}) {
  const doc = await PDFLib.PDFDocument.create();
  for (let k = 0; k < pages; k++) {
    const page = doc.addPage([595, 842]);
    page.setRotation(PDFLib.degrees(rot));
    if (crop) page.setCropBox(...crop);
  }
  return doc.save();
}

/** Displayed size of a page made by `pagePdf`. */
export function displaySize({ rot = 0, crop = null }) {
  const W = crop ? crop[2] : 595;
  const H = crop ? crop[3] : 842;
  return rot % 180 ? { DW: H, DH: W } : { DW: W, DH: H };
}

/** Opens bytes in PDF.js; the caller destroys the document. */
export async function openPdfjs(bytes) {
  const lib = pdfjsLib();
  return lib.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false, verbosity: 0 }).promise;
}

/** The annotations of page 1 as PDF.js reads them, with their rectangles in display space. */
export async function pdfjsAnnots(bytes) {
  const doc = await openPdfjs(bytes);
  try {
    const page = await doc.getPage(1);
    const vp = page.getViewport({ scale: 1 });
    const annots = await page.getAnnotations();
    return annots.map((a) => {
      const [x1, y1, x2, y2] = vp.convertToViewportRectangle(a.rect);
      return { ...a, box: { x0: Math.min(x1, x2), y0: Math.min(y1, y2), x1: Math.max(x1, x2), y1: Math.max(y1, y2) } };
    });
  } finally {
    await doc.destroy();
  }
}

/** PDF.js's own mapping of a displayed point to user space for page 1 of a document. */
export async function pdfjsToUser(bytes) {
  const doc = await openPdfjs(bytes);
  try {
    const page = await doc.getPage(1);
    const vp = page.getViewport({ scale: 1 });
    return (x, y) => vp.convertToPdfPoint(x, y);
  } finally {
    await doc.destroy();
  }
}

export const near = (a, b, eps = 1e-3) => Math.abs(a - b) <= eps;
