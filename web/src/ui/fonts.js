// Fonts for text the workbench writes into PDFs: the standard Helvetica while every character is
// WinAnsi, else NanumGothic embedded hollow (font-hollow.js), loaded on first use from the page's
// own assets with the font parser (its script sets `fontkit` on the page when it has loaded).
import { StandardFonts } from 'pdf-lib';
import { state } from '../document/index.js';
import { logCaught } from '../log.js';
import { hollowFont } from '../pdf/font-hollow.js';
import { toast } from './dialogs.js';

// Code point ranges of the WinAnsi repertoire, [first, last].
export const WINANSI = [
  [0x0000, 0x007e], [0x00a0, 0x00ff], [0x0152, 0x0153], [0x0160, 0x0161], [0x0178, 0x0178],
  [0x017d, 0x017e], [0x0192, 0x0192], [0x02c6, 0x02c6], [0x02dc, 0x02dc], [0x2013, 0x2014],
  [0x2018, 0x201a], [0x201c, 0x201e], [0x2020, 0x2022], [0x2026, 0x2026], [0x2030, 0x2030],
  [0x2039, 0x203a], [0x20ac, 0x20ac], [0x2122, 0x2122],
];

// The Korean font files by kind, under the page's vendor folder.
export const CJK_FONT_FILES = { reg: 'vendor/fonts/NanumGothic.ttf', bold: 'vendor/fonts/NanumGothicBold.ttf' };
export const FONTKIT_SCRIPT = 'vendor/fontkit.umd.min.js';

// Pending downloads and parsed fonts per kind; a failed download is dropped so the next use retries.
export const CJK = { parser: null, bytes: {}, parsed: {} };

// Code point ranges the embedded Korean font certainly draws, [first, last]: ASCII, the Latin-1
// letters it has, Greek, Cyrillic, Hangul, kana and full-width forms. Its Hanja are a partial set
// and left out, so Chinese text counts as not drawable (tests check every range against the font).
export const KOREAN_FONT_RANGES = [
  [0x0020, 0x007e], [0x00a0, 0x00a5], [0x00a7, 0x00ae], [0x00b0, 0x00b4], [0x00b6, 0x00c2],
  [0x00c6, 0x00cb], [0x00cd, 0x00d1], [0x00d3, 0x00d4], [0x00d7, 0x00dc], [0x00de, 0x00e2],
  [0x00e4, 0x00e4], [0x00e6, 0x00eb], [0x00ed, 0x00f1], [0x00f3, 0x00f4], [0x00f6, 0x00fc],
  [0x00fe, 0x00fe], [0x0391, 0x03a1], [0x03a3, 0x03a9], [0x03b1, 0x03c1], [0x03c3, 0x03c9],
  [0x0401, 0x0401], [0x0410, 0x044f], [0x0451, 0x0451], [0x1100, 0x1112], [0x115f, 0x1175],
  [0x11a8, 0x11c2], [0x2013, 0x2016], [0x2018, 0x2019], [0x201c, 0x201d], [0x2020, 0x2022],
  [0x2025, 0x2026], [0x2030, 0x2030], [0x3000, 0x3003], [0x3008, 0x3019], [0x3041, 0x3093],
  [0x30a1, 0x30f6], [0x3131, 0x318e], [0xac00, 0xd7a3], [0xff01, 0xff5e],
];

export function isWinAnsi(cp) {
  return WINANSI.some(([a, b]) => cp >= a && cp <= b);
}

export function inKoreanFont(cp) {
  return KOREAN_FONT_RANGES.some(([a, b]) => cp >= a && cp <= b);
}

/**
 * Whether the fonts for written text can draw every character of a text: all of it in the
 * standard font's repertoire, or all of it in the Korean font's. Line breaks and other control
 * characters are not drawn and do not count.
 */
export function canWriteText(text) {
  const cps = [...String(text ?? '')].map((ch) => ch.codePointAt(0)).filter((cp) => cp >= 0x20 && cp !== 0x7f);
  return cps.every(isWinAnsi) || cps.every(inKoreanFont);
}

/** True when any non-empty text holds a character the standard fonts cannot show. */
export function needsCjk(texts) {
  for (const text of texts || []) {
    if (!text) continue;
    for (const ch of String(text)) if (!isWinAnsi(ch.codePointAt(0))) return true;
  }
  return false;
}

/** Resolves once a script element added to the head has loaded; a failed one is removed again.
 *  With `integrity` (a Subresource Integrity digest) the engine runs the script only when its
 *  bytes match, and fails the load otherwise. */
export function loadScript(address, integrity) {
  return new Promise((resolve, reject) => {
    const el = document.createElement('script');
    if (integrity) el.integrity = integrity;
    el.src = address;
    el.onload = () => resolve();
    el.onerror = () => {
      el.remove();
      reject(new Error(`couldn't load ${String(address).split('/').pop()}`));
    };
    document.head.appendChild(el);
  });
}

/** The font parser, loading its script on first use (one load at a time, retried after a failure). */
export function fontParser() {
  if (globalThis.fontkit) return Promise.resolve(globalThis.fontkit);
  if (!CJK.parser) {
    toast('Loading the Korean font…');
    CJK.parser = loadScript(FONTKIT_SCRIPT).then(() => globalThis.fontkit);
    CJK.parser.catch((err) => {
      logCaught('loading the font parser', err); // the next use loads it again
      CJK.parser = null;
    });
  }
  return CJK.parser;
}

export function cjkFontBytes(kind) {
  if (!CJK.bytes[kind]) {
    CJK.bytes[kind] = fetch(CJK_FONT_FILES[kind]).then(async (res) => {
      if (!res.ok) throw new Error(`Korean font download failed (HTTP ${res.status})`);
      return new Uint8Array(await res.arrayBuffer());
    });
    CJK.bytes[kind].catch((err) => {
      logCaught('downloading the Korean font', err); // the next use downloads it again
      delete CJK.bytes[kind];
    });
  }
  return CJK.bytes[kind];
}

export async function cjkFont(kind, parser) {
  if (!CJK.parsed[kind]) {
    const bytes = await cjkFontBytes(kind);
    if (!CJK.parsed[kind]) CJK.parsed[kind] = { bytes, font: parser.create(bytes) };
  }
  return CJK.parsed[kind];
}

// Printable ASCII is always kept, so later text in the same font (a page number) still shows.
export const ASCII_PRINTABLE = Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i)).join('');

/**
 * Glyph ids the texts need: those the shaping pass picks and, because the PDF writer lays text
 * out again by cmap alone on the hollowed font (which has no GSUB), the cmap glyph of every
 * code point as well.
 */
export function glyphsForTexts(font, texts) {
  const ids = new Set();
  for (const text of [ASCII_PRINTABLE, ...(texts || [])]) {
    if (!text) continue;
    const s = String(text);
    for (const g of font.layout(s).glyphs) ids.add(g.id);
    for (const ch of s) ids.add(font.glyphForCodePoint(ch.codePointAt(0)).id);
  }
  return ids;
}

/** NanumGothic of `kind` ("reg" or "bold") embedded hollow into the pdf-lib document. */
export async function embedCjk(doc, kind, texts) {
  const parser = await fontParser();
  const { bytes, font } = await cjkFont(kind, parser);
  doc.registerFontkit(parser);
  return doc.embedFont(hollowFont(bytes, glyphsForTexts(font, texts)), { subset: false });
}

/** The font of one weight ("reg" or "bold") for `texts`: the embedded Korean font when they need
 *  it (or while PDF/A is built), else Helvetica of that weight. */
export function docFont(doc, kind, texts) {
  if (state.embedAll || needsCjk(texts)) return embedCjk(doc, kind, texts);
  return doc.embedFont(kind === 'bold' ? StandardFonts.HelveticaBold : StandardFonts.Helvetica);
}

/** {reg, bold}: per weight the embedded Korean font when needed (or for PDF/A), else Helvetica. */
export async function docFonts(doc, regTexts, boldTexts) {
  const reg = await docFont(doc, 'reg', regTexts);
  const bold = await docFont(doc, 'bold', boldTexts);
  return { reg, bold };
}
