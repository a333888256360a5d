// Shared set-up of the comment tests: a page context holding the PDF writer and reader of
// comments, pages with rotation and crop box, and PDF.js as an independent reader.
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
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

/**
 * Every page's annotations as qpdf reads a file (0-based pages): each annotation dictionary
 * with references followed (streams as {dict, data}: their decoded data in base64), except the
 * entries that point back at pages or at other annotations (P, Parent, Popup, IRT), which stay
 * "obj:N N R" strings. Two files with the same annotations written differently compare equal.
 */
export function qpdfAnnotations(file) {
  const json = JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=pages', '--json-key=qpdf', '--decode-level=generalized',
    '--json-stream-data=inline', file], { encoding: 'utf8', maxBuffer: 1 << 30 }));
  const objects = json.qpdf[1];
  const BACK = new Set(['/P', '/Parent', '/Popup', '/IRT']);
  const resolve = (v, depth) => {
    if (typeof v === 'string' && /^\d+ \d+ R$/.test(v)) {
      const o = objects[`obj:${v}`];
      if (!o || depth > 12) return v;
      return o.stream ? { dict: resolve(o.stream.dict, depth + 1), data: o.stream.data } : resolve(o.value, depth + 1);
    }
    if (Array.isArray(v)) return v.map((x) => resolve(x, depth + 1));
    if (v && typeof v === 'object') {
      const out = {};
      for (const [k, x] of Object.entries(v)) out[k] = BACK.has(k) ? (typeof x === 'string' ? 'ref' : x) : resolve(x, depth + 1);
      return out;
    }
    return v;
  };
  return json.pages.map((p) => {
    const annots = resolve((objects[`obj:${p.object}`] || {}).value['/Annots'], 0);
    return (Array.isArray(annots) ? annots : []).filter((a) => a && typeof a === 'object');
  });
}

/** The text of a qpdf JSON string value ("u:…" or "b:…" hex), or the value itself. */
export function qpdfText(v) {
  if (typeof v !== 'string') return v;
  if (v.startsWith('u:')) return v.slice(2);
  if (v.startsWith('b:')) return Buffer.from(v.slice(2), 'hex').toString('latin1');
  return v;
}

/** What every viewer relies on of an annotation: subtype, rectangle, contents, author, name,
 *  flags, colour and quads (numbers rounded to `digits` decimals). */
export function annotationFace(a, digits = 2) {
  const round = (v) => (Array.isArray(v) ? v.map((x) => (typeof x === 'number' ? Number(x.toFixed(digits)) : x)) : v);
  return {
    Subtype: a['/Subtype'], Rect: round(a['/Rect']), Contents: qpdfText(a['/Contents']) || '', T: qpdfText(a['/T']) || '',
    NM: qpdfText(a['/NM']) || '', F: a['/F'] ?? 0, C: round(a['/C']), QuadPoints: round(a['/QuadPoints']),
  };
}

/** Opens bytes as the page does (the comment annotations taken into the overlay) and saves
 *  them with nothing changed; `state.annos` then holds what was taken. */
export async function openAndSave(env, bytes) {
  env.state.annos = {};
  const working = await env.fn('importAnnots')(bytes);
  return env.fn('bake')(working, false);
}

/** Opens bytes, turns page `index` a quarter clockwise as the page's Rotate command does (the
 *  comments written into the file, the page turned, the comments read back) and saves. */
export async function openRotateSave(env, bytes, index) {
  env.state.annos = {};
  const working = await env.fn('importAnnots')(bytes);
  const edited = await env.fn('bake')(working, false);
  const change = await env.fn('changeDocument')(edited, (doc) => env.fn('rotatePages')(doc, [index], 90));
  env.state.annos = {};
  // As a change in place reads them: from the changed document, written as an update.
  const reloaded = await env.fn('importAnnots')(change.bytes, change.parsed && {
    doc: change.parsed.doc,
    write: async () => (await env.fn('writeParsed')(change.parsed)).bytes,
  });
  env.fn('forgetParsed')();
  return env.fn('bake')(reloaded, false);
}

/** Page n (1-based) of a file as pdftoppm draws it in grey at `dpi` (the crop box), written
 *  under `dir`: {w, h, data, at(x, y)}; null when pdftoppm cannot draw it. */
export function renderedPage(file, n, dpi, dir) {
  const out = path.join(dir, `page-${path.basename(file)}-${n}-${dpi}`);
  try {
    execFileSync('pdftoppm', ['-f', String(n), '-l', String(n), '-r', String(dpi), '-gray', '-cropbox', '-singlefile', file, out], { stdio: 'ignore', timeout: 60000 });
  } catch {
    return null;
  }
  const pgm = fs.readFileSync(out + '.pgm');
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(pgm.toString('latin1', 0, 40));
  const [w, h] = [Number(header[1]), Number(header[2])];
  const data = pgm.subarray(header[0].length);
  return { w, h, data, at: (x, y) => data[Math.floor(y) * w + Math.floor(x)] };
}
