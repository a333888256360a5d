// Pictures made into PDF pages: PNG embedded as it is, SVG drawn at 2400 px on its long side,
// every other picture decoded by the web engine (HEIC/HEIF by libheif when the engine can't)
// and recompressed as JPEG. The pure parts (sizes, EXIF orientation, SVG sizing and cleaning)
// are kept apart from the canvas work so they can be tested without a display.
import { logCaught } from '../log.js';
import { isHeifFile, isSvgFile } from './filekinds.js';

// The long side of a picture page: the height of A4 in points.
export const PICTURE_PAGE_LONG = 842;
// SVG pictures are drawn this many pixels on their long side.
export const SVG_DRAW_LONG = 2400;
// An SVG without any usable size is drawn as a square of this size before scaling.
export const SVG_DEFAULT_SIZE = 1024;
export const JPEG_QUALITY = 0.92;
// Beyond these a picture would not fit in a canvas (or in memory): refused before decoding.
export const MAX_PICTURE_SIDE = 30000;
export const MAX_PICTURE_PIXELS = 100e6;
export const HEIF_MODULE = 'vendor/libheif/libheif-1.23.5.mjs';

// ---- pure parts -------------------------------------------------------------------------

/** The page size in points of a picture of w × h pixels: its proportions, long side 842 pt. */
export function imagePageSize(w, h) {
  const k = PICTURE_PAGE_LONG / Math.max(w, h);
  return [w * k, h * k];
}

export function be16(b, p) {
  return (b[p] << 8) | b[p + 1];
}

export function be32(b, p) {
  return ((b[p] << 24) >>> 0) + (b[p + 1] << 16) + (b[p + 2] << 8) + b[p + 3];
}

export function le16(b, p) {
  return b[p] | (b[p + 1] << 8);
}

export function le32(b, p) {
  return (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16)) + ((b[p + 3] << 24) >>> 0);
}

export function startsWith(b, sig) {
  return b.length >= sig.length && sig.every((v, k) => b[k] === v);
}

/** The JPEG segments before the image data: [{marker, start (of the FF), data (offset), len}]. */
export function jpegSegments(b) {
  const out = [];
  if (!startsWith(b, [0xff, 0xd8])) return out;
  let p = 2;
  while (p + 4 <= b.length && b[p] === 0xff) {
    const marker = b[p + 1];
    if (marker === 0xff) { p += 1; continue; } // fill byte
    if (marker === 0xd9 || marker === 0xda) break; // end of image, start of scan
    const len = be16(b, p + 2);
    if (len < 2) break;
    out.push({ marker, start: p, data: p + 4, len: len - 2 });
    p += 2 + len;
  }
  return out;
}

/** Pixel size read from a picture's header without decoding it: {w, h}, or null when the
 *  format is not one read here (the decoder then finds out). */
export function pictureHeaderSize(b) {
  if (startsWith(b, [0x89, 0x50, 0x4e, 0x47]) && b.length >= 24) return { w: be32(b, 16), h: be32(b, 20) };
  if (startsWith(b, [0x47, 0x49, 0x46, 0x38]) && b.length >= 10) return { w: le16(b, 6), h: le16(b, 8) };
  if (startsWith(b, [0x42, 0x4d]) && b.length >= 26) return { w: Math.abs(le32(b, 18) | 0), h: Math.abs(le32(b, 22) | 0) };
  if (startsWith(b, [0xff, 0xd8])) {
    // Start-of-frame markers C0–CF except C4 (tables), C8 (reserved) and CC (arithmetic tables).
    const sof = jpegSegments(b).find((s) => s.marker >= 0xc0 && s.marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(s.marker));
    return sof && sof.len >= 5 ? { w: be16(b, sof.data + 3), h: be16(b, sof.data + 1) } : null;
  }
  if (startsWith(b, [0x52, 0x49, 0x46, 0x46]) && b.length >= 30 && String.fromCharCode(...b.subarray(8, 16)) === 'WEBPVP8X') {
    return { w: 1 + (b[24] | (b[25] << 8) | (b[26] << 16)), h: 1 + (b[27] | (b[28] << 8) | (b[29] << 16)) };
  }
  return null;
}

/** Refuses sizes that no canvas can hold before any memory is spent on them. */
export function checkPictureSize(size, name) {
  if (!size) return;
  const { w, h } = size;
  if (!(w > 0 && h > 0)) throw new Error("Couldn't read the picture " + name);
  if (w > MAX_PICTURE_SIDE || h > MAX_PICTURE_SIDE || w * h > MAX_PICTURE_PIXELS) {
    throw new Error('The picture ' + name + ' is too large (' + w + ' × ' + h + ' pixels)');
  }
}

/** The EXIF orientation of a JPEG: {value (1–8), pos (offset of the value's bytes),
 *  little (byte order)}, or null when it has none. */
export function jpegOrientation(b) {
  for (const s of jpegSegments(b)) {
    if (s.marker !== 0xe1 || s.len < 14) continue;
    const p = s.data;
    if (String.fromCharCode(b[p], b[p + 1], b[p + 2], b[p + 3]) !== 'Exif' || b[p + 4] || b[p + 5]) continue;
    const tiff = p + 6;
    const end = s.data + s.len;
    const little = b[tiff] === 0x49 && b[tiff + 1] === 0x49;
    if (!little && !(b[tiff] === 0x4d && b[tiff + 1] === 0x4d)) return null;
    const u16 = (q) => (little ? le16(b, q) : be16(b, q));
    const u32 = (q) => (little ? le32(b, q) : be32(b, q));
    const ifd = tiff + u32(tiff + 4);
    if (ifd + 2 > end) return null;
    const count = u16(ifd);
    for (let k = 0; k < count; k++) {
      const e = ifd + 2 + 12 * k;
      if (e + 12 > end) return null;
      if (u16(e) !== 0x0112) continue;
      const value = u16(e + 8);
      return value >= 1 && value <= 8 ? { value, pos: e + 8, little } : null;
    }
    return null;
  }
  return null;
}

/** A copy of the JPEG whose orientation tag reads 1, so that no decoder turns it: the page
 *  applies the orientation itself and gets the same result in every engine. */
export function withUprightTag(b, o) {
  const copy = b.slice();
  copy[o.pos] = o.little ? 1 : 0;
  copy[o.pos + 1] = o.little ? 0 : 1;
  return copy;
}

/** How a picture of w × h pixels stored with EXIF orientation `o` is drawn upright: the
 *  canvas size and the transform [a, b, c, d, e, f] of the drawing. */
export function orientTransform(o, w, h) {
  const turned = o >= 5 && o <= 8;
  const m = {
    2: [-1, 0, 0, 1, w, 0],
    3: [-1, 0, 0, -1, w, h],
    4: [1, 0, 0, -1, 0, h],
    5: [0, 1, 1, 0, 0, 0],
    6: [0, 1, -1, 0, h, 0],
    7: [0, -1, -1, 0, h, w],
    8: [0, -1, 1, 0, 0, w],
  }[o] || [1, 0, 0, 1, 0, 0];
  return { width: turned ? h : w, height: turned ? w : h, m };
}

/** An SVG length that counts: a plain number, optionally followed by "px". */
export function svgPixels(value) {
  const m = /^\s*([0-9]*\.?[0-9]+(?:e[+-]?\d+)?)\s*(px)?\s*$/i.exec(String(value ?? ''));
  const n = m ? Number(m[1]) : NaN;
  return n > 0 && Number.isFinite(n) ? n : null;
}

/** The drawing of an SVG root with these attributes: {w, h} in pixels at SVG_DRAW_LONG on the
 *  long side, and the viewBox to add (null when none is added). */
export function svgDrawSize(width, height, viewBox) {
  let w = svgPixels(width);
  let h = svgPixels(height);
  let addViewBox = null;
  const vb = viewBox == null ? null : String(viewBox).trim().split(/[\s,]+/).map(Number);
  if (vb && vb.length === 4 && vb.every(Number.isFinite) && vb[2] > 0 && vb[3] > 0) {
    if (w == null && h == null) [w, h] = [vb[2], vb[3]];
    else if (w == null) w = (h * vb[2]) / vb[3];
    else if (h == null) h = (w * vb[3]) / vb[2];
  } else if (viewBox == null && w != null && h != null) {
    addViewBox = '0 0 ' + w + ' ' + h;
  }
  if (w == null || h == null) [w, h] = [SVG_DEFAULT_SIZE, SVG_DEFAULT_SIZE];
  const k = SVG_DRAW_LONG / Math.max(w, h);
  return { w: Math.max(1, Math.round(w * k)), h: Math.max(1, Math.round(h * k)), viewBox: addViewBox };
}

// An SVG file larger than this is not read.
export const SVG_MAX_BYTES = 20 * 1024 * 1024;
// The drawing work an SVG may ask for: elements drawn, each <use> counted as what it repeats.
export const SVG_MAX_WORK = 200000;

/** Why an SVG's text is refused before it is parsed, or ''. A document type or entity
 *  declaration is refused outright: entities expand exponentially, so a few hundred bytes can
 *  ask the parser for gigabytes (and pictures have no use for them). */
export function svgTextProblem(text, name) {
  if (/<!DOCTYPE|<!ENTITY/i.test(text)) return name + ' declares a document type or entities, which SVG pictures opened here may not do';
  return '';
}

/** The elements an SVG draws, counting each <use> as the elements it repeats (uses of uses
 *  multiply). Stops counting past `limit`; a <use> that repeats itself counts as past it. */
export function svgDrawWork(root, limit = SVG_MAX_WORK) {
  const byId = new Map();
  for (const el of root.querySelectorAll('[id]')) if (!byId.has(el.getAttribute('id'))) byId.set(el.getAttribute('id'), el);
  const memo = new Map();
  const busy = new Set();
  const work = (el) => {
    if (memo.has(el)) return memo.get(el);
    if (busy.has(el)) return Infinity;
    busy.add(el);
    let n = 1;
    if (el.localName === 'use') {
      const ref = String(el.getAttribute('href') || el.getAttribute('xlink:href') || '');
      const target = ref.startsWith('#') ? byId.get(ref.slice(1)) : null;
      if (target) n += work(target);
    }
    for (const child of el.children) {
      if (n > limit) break;
      n += work(child);
    }
    busy.delete(el);
    memo.set(el, n);
    return n;
  };
  return work(root);
}

/** Why a parsed SVG is refused before it is drawn, or ''. */
export function svgTreeProblem(root, name) {
  if (root.querySelector('foreignObject')) return name + ' holds web content (foreignObject) that Tarvo can\'t draw into a page';
  if (svgDrawWork(root) > SVG_MAX_WORK) return name + ' repeats its shapes too often to be drawn';
  return '';
}

/** Only references inside the picture itself are kept (fragments and embedded pictures). */
export function svgLocalRef(value) {
  const v = String(value || '').trim();
  return v.startsWith('#') || /^data:image\//i.test(v);
}

/** Takes out of a parsed SVG what could run or reach outside: scripts, event handlers and
 *  links to other resources. The picture is drawn as an image, which runs and fetches nothing
 *  anyway; this keeps it that way whatever the engine does. */
export function cleanSvg(root) {
  for (const el of [...root.querySelectorAll('script')]) el.remove();
  for (const el of [root, ...root.querySelectorAll('*')]) {
    for (const attr of [...el.attributes]) {
      const name = attr.name.toLowerCase();
      if (name.startsWith('on')) el.removeAttribute(attr.name);
      else if ((name === 'href' || name === 'xlink:href') && !svgLocalRef(attr.value)) el.removeAttribute(attr.name);
    }
  }
}

/** Sizes a parsed SVG root for drawing (see svgDrawSize) and answers {w, h}. */
export function prepareSvgRoot(root) {
  const size = svgDrawSize(root.getAttribute('width'), root.getAttribute('height'), root.getAttribute('viewBox'));
  if (size.viewBox) root.setAttribute('viewBox', size.viewBox);
  root.setAttribute('width', String(size.w));
  root.setAttribute('height', String(size.h));
  if (!root.hasAttribute('preserveAspectRatio')) root.setAttribute('preserveAspectRatio', 'xMidYMid meet');
  cleanSvg(root);
  return { w: size.w, h: size.h };
}

/** A PNG is embedded as it is. Once its first bytes were looked at, only they decide: pdf-lib
 *  would refuse anything else with a message meant for programmers. */
export function isPngFile(file) {
  if (file._kind !== undefined) return file._kind === 'png';
  return /png$/i.test(file.type || '') || /\.png$/i.test(file.name || '');
}

// ---- drawing ----------------------------------------------------------------------------

export function makeCanvas(w, h) {
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  return canvas;
}

export async function fileBytes(file) {
  return new Uint8Array(await file.arrayBuffer());
}

/** A drawable of the bytes, decoded by the engine: a bitmap, or a loaded <img>. */
export async function engineDecode(bytes, type) {
  const blob = new Blob([bytes], type ? { type } : {});
  if (typeof createImageBitmap === 'function') return createImageBitmap(blob);
  return loadImageElement(blob);
}

export function loadImageElement(blob) {
  const url = URL.createObjectURL(blob);
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("Couldn't load that image."));
    img.src = url;
  }).finally(() => setTimeout(() => URL.revokeObjectURL(url), 0));
}

export function drawableSize(d) {
  return { w: d.naturalWidth || d.width, h: d.naturalHeight || d.height };
}

/** Decodes a picture into something drawable, upright. */
export async function decodeImage(file) {
  if (isSvgFile(file)) return svgToCanvas(file);
  let bytes = await fileBytes(file);
  checkPictureSize(pictureHeaderSize(bytes), file.name);
  const orientation = jpegOrientation(bytes);
  if (orientation) bytes = withUprightTag(bytes, orientation);
  let drawn;
  try {
    drawn = await engineDecode(bytes, file.type);
  } catch (err) {
    if (isHeifFile(file)) return heifToCanvas(file);
    logCaught('decoding ' + file.name, err); // the engine's own text names no file
    throw new Error(file.name + " isn't a picture Tarvo can read");
  }
  checkPictureSize(drawableSize(drawn), file.name);
  return orientation && orientation.value !== 1 ? uprightCanvas(drawn, orientation.value) : drawn;
}

export function uprightCanvas(drawn, o) {
  const { w, h } = drawableSize(drawn);
  const t = orientTransform(o, w, h);
  const canvas = makeCanvas(t.width, t.height);
  const ctx = canvas.getContext('2d');
  ctx.setTransform(...t.m);
  ctx.drawImage(drawn, 0, 0);
  return canvas;
}

export async function svgToCanvas(file) {
  const name = String(file.name || 'The SVG picture');
  if (file.size > SVG_MAX_BYTES) throw new Error(name + ' is too large for an SVG picture (at most 20 MB)');
  const text = await file.text();
  const refused = svgTextProblem(text, name);
  if (refused) throw new Error(refused);
  const parsed = new DOMParser().parseFromString(text, 'image/svg+xml');
  const root = parsed.documentElement;
  if (!root || root.localName !== 'svg' || parsed.querySelector('parsererror')) throw new Error("Couldn't read the SVG picture");
  const problem = svgTreeProblem(root, name);
  if (problem) throw new Error(problem);
  const { w, h } = prepareSvgRoot(root);
  const svg = new XMLSerializer().serializeToString(root);
  let img;
  try {
    img = await loadImageElement(new Blob([svg], { type: 'image/svg+xml' }));
  } catch (err) {
    logCaught('drawing an SVG picture', err);
    throw new Error("Couldn't draw the SVG picture");
  }
  const canvas = makeCanvas(w, h);
  canvas.getContext('2d').drawImage(img, 0, 0, w, h);
  return canvas;
}

export let heifModule = null;

/** The HEIF decoder module, loaded once; a failed load is forgotten so the next call retries. */
export function heifLib() {
  if (!heifModule) {
    heifModule = import(new URL(HEIF_MODULE, location.href).href)
      .then((m) => m.default())
      .catch((err) => {
        heifModule = null;
        throw err;
      });
  }
  return heifModule;
}

export async function heifToCanvas(file) {
  const lib = await heifLib();
  const images = new lib.HeifDecoder().decode(await fileBytes(file));
  if (!images || !images.length) throw new Error("Couldn't read the HEIC picture");
  try {
    const image = images[0];
    const w = image.get_width();
    const h = image.get_height();
    checkPictureSize({ w, h }, file.name);
    const canvas = makeCanvas(w, h);
    const ctx = canvas.getContext('2d');
    const data = ctx.createImageData(w, h);
    await new Promise((resolve, reject) => {
      image.display(data, (shown) => (shown ? resolve() : reject(new Error("Couldn't decode the HEIC picture"))));
    });
    ctx.putImageData(data, 0, 0);
    return canvas;
  } finally {
    for (const im of images) if (im && typeof im.free === 'function') im.free();
  }
}

export function canvasBytes(canvas, type, quality) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob) reject(new Error("Couldn't encode the picture"));
      else blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject);
    }, type, quality);
  });
}

/** The picture's pixels on white, as JPEG bytes (photos keep their pixel size). */
export async function jpegOf(drawn) {
  const { w, h } = drawableSize(drawn);
  const canvas = makeCanvas(w, h);
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, w, h);
  ctx.drawImage(drawn, 0, 0);
  return canvasBytes(canvas, 'image/jpeg', JPEG_QUALITY);
}

/** An SVG picture drawn and encoded as PNG. An engine that will not hand out the pixels of what
 *  it drew (content it deems unsafe to read back) gives a refusal that says so. */
async function svgPng(file) {
  const canvas = await svgToCanvas(file);
  try {
    return await canvasBytes(canvas, 'image/png');
  } catch (err) {
    if (!err || err.name !== 'SecurityError') throw err;
    logCaught('encoding ' + file.name, err);
    throw new Error(file.name + " holds content that Tarvo can't draw into a page");
  }
}

/** The picture embedded in `doc`: PNG as it is, SVG as PNG (sharp, transparent), the rest as JPEG. */
export async function embedPicture(doc, file) {
  if (isSvgFile(file)) return doc.embedPng(await svgPng(file));
  if (isPngFile(file)) {
    const bytes = await fileBytes(file);
    checkPictureSize(pictureHeaderSize(bytes), file.name);
    return doc.embedPng(bytes);
  }
  return doc.embedJpg(await jpegOf(await decodeImage(file)));
}

/** Adds a picture as a page of `doc` at index `at`, the picture filling the page. */
export async function addImagePage(doc, file, at) {
  const image = await embedPicture(doc, file);
  const [pw, ph] = imagePageSize(image.width, image.height);
  const page = doc.insertPage(at);
  page.setSize(pw, ph);
  page.drawImage(image, { x: 0, y: 0, width: pw, height: ph });
  return page;
}
