// Drawing the editable page decorations: a diagonal watermark, page numbers, and a header/footer
// of six positions with page, count, date, file-name and Bates tokens. Every decoration is drawn
// in displayed-page points (origin at the top-left of the shown crop box, y downwards) under the
// page mapping, so it lands upright where the user sees the page, whatever its rotation or crop.
// Each one is a content stream of its own, opened by its tag (deco-streams.js finds it again).
import {
  PDFContentStream, PDFDict, PDFName, PDFRef, beginMarkedContent, beginText, concatTransformationMatrix, endMarkedContent,
  endText, popGraphicsState, pushGraphicsState, rgb, setFillingColor, setFontAndSize, setGraphicsState,
  setTextMatrix, showText,
} from 'pdf-lib';
import { DECO_TAG, ownContents, wrapContentOnce } from './deco-streams.js';
import { affineOf, pageGeom } from './geometry.js';
import { hx, writableLine } from './pdfwrite.js';

// Header/footer positions in drawing order, with their labels.
export const HF_SLOTS = [
  ['tl', 'Top left'], ['tc', 'Top centre'], ['tr', 'Top right'],
  ['bl', 'Bottom left'], ['bc', 'Bottom centre'], ['br', 'Bottom right'],
];
// Page numbers: 36 pt from the side edge, baseline 30 pt from the top or 24 pt from the bottom.
export const NUM_SIDE = 36;
export const NUM_TOP_BASE = 30;
export const NUM_BOTTOM_BASE = 24;
export const NUM_RGB = [0.3, 0.33, 0.4];
// Header/footer defaults: margin (points), size and colour.
export const HF_MARGIN = 28;
export const HF_SIZE = 9;
export const HF_COLOR = '#4d5566';
export const BATES_DIGITS = 6;
// The watermark's visible text height, as a share of its size, centres it across its line.
export const WM_CAP_SHARE = 0.7;
export const WM_ANGLE = 45;

const RESOURCES = PDFName.of('Resources');

/** Every `token` in `text` replaced by `value` (taken literally: no replacement patterns). */
function fill(text, token, value) {
  return String(text).split(token).join(String(value));
}

/** The number of the first page: the setting when it is a number (0 counts), else 1. */
export function firstNumber(start) {
  const n = Number(start);
  return start !== undefined && start !== null && start !== '' && Number.isFinite(n) ? n : 1;
}

/** A page number label: {n} is start + i, {N} the page count. */
export function numLabel(o, i, N) {
  return fill(fill(o.fmt ?? '{n}', '{n}', firstNumber(o.start) + i), '{N}', N);
}

/** The Bates number of page i: prefix, the zero-padded number, suffix. */
export function batesNumber(b, i) {
  const digits = Number(b && b.digits) || BATES_DIGITS;
  const n = firstNumber(b && b.start) + i;
  return String((b && b.prefix) || '') + String(n).padStart(digits, '0') + String((b && b.suffix) || '');
}

/** A header/footer text on page i of N with its tokens filled in. */
export function hfLabel(text, o, i, N) {
  let out = fill(text, '{n}', firstNumber(o.start) + i);
  out = fill(out, '{N}', N);
  out = fill(out, '{date}', o.date ?? '');
  out = fill(out, '{file}', o.file ?? '');
  return fill(out, '{bates}', batesNumber(o.bates, i));
}

/** Every label the header/footer puts on a document of N pages (to choose its font). */
export function hfTexts(o, N) {
  const texts = [];
  for (let i = 0; i < N; i++) {
    for (const [key] of HF_SLOTS) if (o.slots && o.slots[key]) texts.push(writableLine(hfLabel(o.slots[key], o, i, N)));
  }
  return texts;
}

/** The page's own Resources dictionary; inherited resources are copied onto the page first. */
export function ownResources(page) {
  const node = page.node;
  const ctx = node.context;
  const direct = node.get(RESOURCES);
  const found = direct instanceof PDFRef ? ctx.lookupMaybe(direct, PDFDict) : direct;
  if (found instanceof PDFDict) return found;
  const inherited = node.getInheritableAttribute(RESOURCES);
  const base = inherited ? ctx.lookupMaybe(inherited, PDFDict) : null;
  const res = base ? base.clone(ctx) : ctx.obj({});
  node.set(RESOURCES, res);
  return res;
}

/** The page's resource name for `value` in `category` ("Font", "ExtGState"), added when missing. */
export function resourceName(page, category, tag, value) {
  const ctx = page.node.context;
  const res = ownResources(page);
  const cat = PDFName.of(category);
  let sub = res.lookupMaybe(cat, PDFDict);
  if (!sub) {
    sub = ctx.obj({});
    res.set(cat, sub);
  }
  for (const [key, held] of sub.entries()) if (held === value) return key;
  const key = sub.uniqueKey(tag);
  sub.set(key, value);
  return key;
}

/**
 * Draws into a content stream of its own, added after the page's content: "/" + tag + " BMC",
 * the operators `draw()` returns, "EMC". The page's content is wrapped in q … Q first (once).
 */
export function drawMarked(page, tag, draw) {
  wrapContentOnce(page);
  const ctx = page.node.context;
  const stream = PDFContentStream.of(ctx.obj({}), [beginMarkedContent(tag), ...draw(), endMarkedContent()], false);
  ownContents(page).push(ctx.register(stream));
}

/**
 * Operators that show one line of text in display space: baseline starting at (x, y), turned
 * `angle` degrees counter-clockwise as seen on the displayed page. The text matrix is flipped
 * because display space runs downwards.
 */
export function labelOps(page, font, text, { x, y, size, color, angle = 0, gs = null }) {
  const g = pageGeom(page);
  const t = (angle * Math.PI) / 180;
  const c = Math.cos(t);
  const s = Math.sin(t);
  const fontName = resourceName(page, 'Font', 'F', font.ref);
  return [
    pushGraphicsState(),
    concatTransformationMatrix(...affineOf(g.map)),
    ...(gs ? [setGraphicsState(resourceName(page, 'ExtGState', 'GS', page.node.context.obj(gs)))] : []),
    beginText(),
    setFontAndSize(fontName, size),
    setFillingColor(color),
    setTextMatrix(c, -s, -s, -c, x, y),
    showText(font.encodeText(text)),
    endText(),
    popGraphicsState(),
  ];
}

/** The watermark on the given pages: its text centred on the page, rising at 45° as shown. */
export function drawWatermark(doc, font, pages, o) {
  const text = writableLine(o.text);
  const size = Number(o.size) || 60;
  const opacity = Math.min(1, Math.max(0, Number(o.opacity ?? 0.18)));
  const tw = font.widthOfTextAtSize(text, size);
  const ch = WM_CAP_SHARE * size;
  const t = (WM_ANGLE * Math.PI) / 180;
  const all = doc.getPages();
  for (const i of pages) {
    const page = all[i];
    if (!page) continue;
    const g = pageGeom(page);
    const x = g.DW / 2 - (tw / 2) * Math.cos(t) + (ch / 2) * Math.sin(t);
    const y = g.DH / 2 + (tw / 2) * Math.sin(t) + (ch / 2) * Math.cos(t);
    drawMarked(page, DECO_TAG.wm, () => labelOps(page, font, text, {
      x, y, size, color: hx(o.color), angle: WM_ANGLE, gs: { Type: 'ExtGState', ca: opacity, CA: opacity },
    }));
  }
}

/** Page numbers on every page, at the side and edge that `pos` names. */
export function drawNumbers(doc, font, o) {
  const pages = doc.getPages();
  const N = pages.length;
  const size = Number(o.size) || 11;
  const pos = String(o.pos || 'bottom-center');
  pages.forEach((page, i) => {
    const g = pageGeom(page);
    const label = writableLine(numLabel(o, i, N));
    const w = font.widthOfTextAtSize(label, size);
    let x = g.DW / 2 - w / 2;
    if (pos.includes('right')) x = g.DW - NUM_SIDE - w;
    else if (pos.includes('left')) x = NUM_SIDE;
    const y = pos.includes('top') ? NUM_TOP_BASE : g.DH - NUM_BOTTOM_BASE;
    drawMarked(page, DECO_TAG.num, () => labelOps(page, font, label, { x, y, size, color: rgb(...NUM_RGB) }));
  });
}

/** The header/footer on every page: each position with text is a marked stream of its own. */
export function drawHF(doc, font, o) {
  const pages = doc.getPages();
  const N = pages.length;
  const size = Number(o.size) || HF_SIZE;
  const m = Number(o.margin) || HF_MARGIN;
  const color = hx(o.color || HF_COLOR);
  pages.forEach((page, i) => {
    const g = pageGeom(page);
    for (const [key] of HF_SLOTS) {
      const text = o.slots && o.slots[key];
      if (!text) continue;
      const label = writableLine(hfLabel(text, o, i, N));
      const w = font.widthOfTextAtSize(label, size);
      const x = key[1] === 'l' ? m : key[1] === 'c' ? g.DW / 2 - w / 2 : g.DW - m - w;
      const y = key[0] === 't' ? m + 0.75 * size : g.DH - m;
      drawMarked(page, DECO_TAG.hf, () => labelOps(page, font, label, { x, y, size, color }));
    }
  });
}
