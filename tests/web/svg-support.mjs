// Helpers for the SVG-to-PDF tests and benchmark: a font host that reads font files the way the
// page's host reads the shell's font list and the editor's web fonts, tiny pictures, and the
// outside tools (pdftoppm, rsvg-convert) that check what a user would see.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { scratchDir, withScratchFile } from '../scratch.mjs';
import { localFontMap } from '../../web/src/pdf/svg/font-names.js';
import { collectionOffsets, isCollection, standaloneFace } from '../../web/src/pdf/svg/font-files.js';

const require = createRequire(import.meta.url);
const fontkit = require('@pdf-lib/fontkit');

export const NANUM = '/usr/share/fonts/truetype/nanum';
export const DEJAVU = '/usr/share/fonts/truetype/dejavu';
export const font = (dir, file) => path.join(dir, file);

/** Installed-font descriptors of a font file, one per family name of each face, as the shell's bridge makes them. */
export function fontDescriptors(file, bytes = fs.readFileSync(file)) {
  const faces = isCollection(bytes)
    ? collectionOffsets(bytes).map((at) => fontkit.create(standaloneFace(bytes, at)))
    : [fontkit.create(bytes)];
  const out = [];
  for (const face of faces) {
    const bold = (face['OS/2']?.usWeightClass ?? 400) >= 600;
    const italic = !!face['OS/2']?.fsSelection?.italic || face.italicAngle !== 0;
    const style = bold ? (italic ? 'Bold Italic' : 'Bold') : italic ? 'Italic' : 'Regular';
    const families = [...new Set(Object.values(face.name.records.fontFamily || { en: face.familyName }))];
    for (const family of families) {
      out.push({
        family,
        fullName: style === 'Regular' ? family : `${family} ${style}`,
        postscriptName: face.postscriptName,
        style,
        blob: async () => new Blob([bytes]),
      });
    }
  }
  return out;
}

/** Stand-ins for the editor's web fonts from Debian's fonts, by web-font file name. */
export const DEBIAN_WEB_FONTS = {
  'NanumGothic-Regular': font(NANUM, 'NanumGothic.ttf'),
  'NanumGothic-Bold': font(NANUM, 'NanumGothicBold.ttf'),
  'NanumMyeongjo-Regular': font(NANUM, 'NanumMyeongjo.ttf'),
  'NanumMyeongjo-Bold': font(NANUM, 'NanumMyeongjoBold.ttf'),
  'Pretendard-Regular': font(DEJAVU, 'DejaVuSans.ttf'),
  'Pretendard-Bold': font(DEJAVU, 'DejaVuSans-Bold.ttf'),
  'D2Coding-Regular': font(DEJAVU, 'DejaVuSansMono.ttf'),
  'D2Coding-Bold': font(DEJAVU, 'DejaVuSansMono-Bold.ttf'),
  'NotoSansKR-Regular': font(DEJAVU, 'DejaVuSerif.ttf'),
};

/**
 * A host for `svgPagesPdf` reading files: `local` lists installed font files (or descriptors),
 * `web` maps web-font file names to TrueType files (a missing one answers like HTTP 404).
 * `calls` records the web fonts asked for.
 */
export function fileFontHost({ local = [], web = DEBIAN_WEB_FONTS } = {}) {
  const calls = [];
  const descriptors = local.flatMap((f) => (typeof f === 'string' ? fontDescriptors(f) : [f]));
  return {
    calls,
    localFonts: async () => localFontMap(descriptors),
    webFont: async (file) => {
      calls.push(file);
      if (!web[file]) throw new Error(`font ${file} (HTTP 404)`);
      return new Uint8Array(fs.readFileSync(web[file]));
    },
  };
}


/** A PNG of w×h pixels whose colour at (x, y) is `rgba(x, y)`. */
export function makePng(w, h, rgba) {
  const raw = Buffer.alloc(h * (1 + 4 * w));
  for (let y = 0; y < h; y++) {
    raw[y * (1 + 4 * w)] = 0;
    for (let x = 0; x < w; x++) Buffer.from(rgba(x, y)).copy(raw, y * (1 + 4 * w) + 1 + 4 * x);
  }
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 6; // RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** A JPEG of the PNG's picture, made by drawing it into a PDF and letting pdftoppm encode it. */
export async function makeJpeg(png, w, h) {
  const { PDFDocument } = await import('pdf-lib');
  const doc = await PDFDocument.create();
  const page = doc.addPage([w * 0.75, h * 0.75]);
  page.drawImage(await doc.embedPng(png), { x: 0, y: 0, width: w * 0.75, height: h * 0.75 });
  const dir = scratchDir('tarvo-jpeg-');
  fs.writeFileSync(path.join(dir, 'p.pdf'), await doc.save());
  execFileSync('pdftoppm', ['-r', '96', '-jpeg', '-singlefile', path.join(dir, 'p.pdf'), path.join(dir, 'p')]);
  return fs.readFileSync(path.join(dir, 'p.jpg'));
}

export const dataUrl = (mime, bytes) => `data:${mime};base64,${Buffer.from(bytes).toString('base64')}`;

/** Reads a binary PPM (P6): {w, h, rgb}. */
export function readPpm(buf) {
  const header = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(buf.subarray(0, 64).toString('latin1'));
  if (!header) throw new Error('not a PPM');
  const [, w, h] = header.map(Number);
  return { w, h, rgb: buf.subarray(header[0].length) };
}

/** The first page of a PDF file rendered by pdftoppm at `dpi`. */
export function renderPdf(pdfPath, dpi = 96) {
  const out = path.join(path.dirname(pdfPath), `${path.basename(pdfPath, '.pdf')}-render`);
  execFileSync('pdftoppm', ['-r', String(dpi), '-f', '1', '-l', '1', '-singlefile', pdfPath, out]);
  return readPpm(fs.readFileSync(`${out}.ppm`));
}

/** Share of pixels whose colour differs by more than `threshold` in some channel. */
export function pixelDifference(a, b, threshold = 64) {
  if (a.w !== b.w || a.h !== b.h) return 1;
  let differing = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (Math.abs(a.rgb[i] - b.rgb[i]) > threshold || Math.abs(a.rgb[i + 1] - b.rgb[i + 1]) > threshold
      || Math.abs(a.rgb[i + 2] - b.rgb[i + 2]) > threshold) differing++;
  }
  return differing / (a.w * a.h);
}

/** Share of pixels that are not near white: proof that a picture shows something. */
export function inkShare(img) {
  let ink = 0;
  for (let i = 0; i < img.rgb.length; i += 3) if (img.rgb[i] + img.rgb[i + 1] + img.rgb[i + 2] < 700) ink++;
  return ink / (img.w * img.h);
}

/** The RGB of the pixel at (x, y). */
export const pixelAt = (img, x, y) => [...img.rgb.subarray(3 * (y * img.w + x), 3 * (y * img.w + x) + 3)];

export const hasRsvg = () => {
  try {
    execFileSync('rsvg-convert', ['--version']);
    return true;
  } catch {
    return false;
  }
};

/** Runs `use(file)` on the bytes written to a scratch PDF that is removed right after. */
const withPdf = (bytes, use) => withScratchFile(bytes, 'out.pdf', use, 'tarvo-svgpdf-');

/** pdftotext's words of page `page` (1-based): [{word, xMin, yMin, xMax, yMax}] in points, top-left origin. */
export function pdfWords(bytes, page = 1) {
  const html = withPdf(bytes, (file) => execFileSync('pdftotext', ['-bbox', '-f', String(page), '-l', String(page), file, '-'], { encoding: 'utf8' }));
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
    .map((m) => ({ word: m[5].replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>'), xMin: +m[1], yMin: +m[2], xMax: +m[3], yMax: +m[4] }));
}

/** pdftotext's plain text of the whole file. */
export const pdfText = (bytes) => withPdf(bytes, (file) => execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' }));

/** pdffonts' rows: [{name, type, embedded, unicode}]. */
export function pdfFonts(bytes) {
  const out = withPdf(bytes, (file) => execFileSync('pdffonts', [file], { encoding: 'utf8' })).split('\n').slice(2).filter(Boolean);
  return out.map((line) => {
    const cols = line.trim().split(/\s+/);
    const [emb, , uni] = cols.slice(-5, -2);
    return { name: cols[0], type: line.slice(37, 55).trim(), embedded: emb === 'yes', unicode: uni === 'yes' };
  });
}

/** The PDF's page `index` as rendered by pdftoppm at 96 dpi. */
export const renderPdfBytes = (bytes) => withPdf(bytes, renderPdf);

/** Each page's content stream as text, read back with pdf-lib. */
export async function pageContents(bytes) {
  const { PDFDocument, PDFArray, decodePDFRawStream } = await import('pdf-lib');
  const doc = await PDFDocument.load(bytes);
  return doc.getPages().map((p) => {
    const c = p.node.Contents();
    const streams = c instanceof PDFArray ? c.asArray().map((r) => doc.context.lookup(r)) : [c];
    return streams.map((s) => Buffer.from(decodePDFRawStream(s).decode()).toString('latin1')).join('\n');
  });
}

/** A TrueType collection of the given fonts (each table copied once per face, 4-byte aligned). */
export function makeCollection(fonts) {
  const pad4 = (n) => (n + 3) & ~3;
  const dirs = fonts.map((f) => ({ f, count: f.readUInt16BE(4) }));
  let at = 12 + 4 * fonts.length;
  const dirOffsets = dirs.map((d) => { const o = at; at += 12 + 16 * d.count; return o; });
  const parts = [];
  const header = Buffer.alloc(at);
  header.write('ttcf', 0, 'latin1');
  header.writeUInt32BE(0x00010000, 4);
  header.writeUInt32BE(fonts.length, 8);
  dirs.forEach((d, i) => {
    header.writeUInt32BE(dirOffsets[i], 12 + 4 * i);
    d.f.copy(header, dirOffsets[i], 0, 12);
    for (let k = 0; k < d.count; k++) {
      const rec = 12 + 16 * k;
      const offset = d.f.readUInt32BE(rec + 8);
      const length = d.f.readUInt32BE(rec + 12);
      d.f.copy(header, dirOffsets[i] + rec, rec, rec + 8);
      header.writeUInt32BE(at, dirOffsets[i] + rec + 8);
      header.writeUInt32BE(length, dirOffsets[i] + rec + 12);
      const table = Buffer.alloc(pad4(length));
      d.f.copy(table, 0, offset, offset + length);
      parts.push(table);
      at += table.length;
    }
  });
  return Buffer.concat([header, ...parts]);
}

/** A copy of a TrueType font with its OS/2 fsType (embedding licence) set to `value`. */
export function withFsType(bytes, value) {
  const out = Buffer.from(bytes);
  const count = out.readUInt16BE(4);
  for (let k = 0; k < count; k++) {
    const rec = 12 + 16 * k;
    if (out.toString('latin1', rec, rec + 4) === 'OS/2') out.writeUInt16BE(value, out.readUInt32BE(rec + 8) + 8);
  }
  return out;
}
