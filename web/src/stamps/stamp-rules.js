// Sizes and presets of what this folder puts on pages: signatures, stamps and pasted pictures.
// All sizes are in displayed-page points.

// The signature pad's drawing surface (pixels) and the width a signature is placed at.
export const SIG_PAD_W = 880;
export const SIG_PAD_H = 360;
export const SIG_PLACE_W = 180;
// An imported signature is never placed lower than this.
export const SIG_MIN_H = 30;
// Scanned and photographed paper: a pixel lighter than this in red, green and blue is background.
export const WHITE_ABOVE = 232;
// The pen as first offered, and its width range.
export const SIG_PEN_DEFAULT = { col: '#111111', w: 2.4 };
export const SIG_PEN_COLORS = [['#111111', 'Black'], ['#1a3fb5', 'Blue'], ['#0b2a6f', 'Navy'], ['#c5362b', 'Red']];

// Stamps: a box 44 points high, at least 120 wide, 11 points per character plus 32.
export const STAMP_H = 44;
export const STAMP_MIN_W = 120;
export const STAMP_CHAR_W = 11;
export const STAMP_PAD_W = 32;
export const STAMP_CUSTOM_COLOR = '#c5362b';
export const DATE_STAMP_COLOR = '#5a6475';

// A pasted picture is scaled down to fit this share of the page, never up.
export const PASTE_FIT = 0.8;
// CSS pixels to points.
export const PX_TO_PT = 0.75;
// A pasted text box: where it goes (shares of the page), its size, and what a tab becomes.
export const PASTE_TEXT_AT = { x: 0.15, y: 0.4 };
export const PASTE_TEXT_SIZE = 12;
export const TAB_AS = '   ';

// A marked area narrower or lower than this (points) was a click.
export const REGION_MIN = 4;

/** The preset stamps: [label, colour]; the last one is today's date. */
export function stampPresets(today = new Date()) {
  return [
    ['APPROVED', '#1c824f'], ['REVIEWED', '#2b50e0'], ['CONFIDENTIAL', '#c5362b'],
    ['DRAFT', '#e0a000'], ['URGENT', '#c5362b'], [today.toLocaleDateString(), DATE_STAMP_COLOR],
  ];
}

/** A stamp's box for its label. */
export function stampSize(label) {
  return { w: Math.max(STAMP_MIN_W, STAMP_CHAR_W * [...String(label)].length + STAMP_PAD_W), h: STAMP_H };
}

/** A signature drawn on the pad, placed: the pad's proportions at the placing width. */
export function drawnSignatureSize() {
  return { w: SIG_PLACE_W, h: (SIG_PLACE_W * SIG_PAD_H) / SIG_PAD_W };
}

/** An imported signature picture of w × h pixels, placed. */
export function importedSignatureSize(w, h) {
  return { w: SIG_PLACE_W, h: Math.max(SIG_MIN_H, (SIG_PLACE_W * h) / w) };
}

/** True for a background pixel of scanned paper. */
export function isPaperWhite(r, g, b) {
  return r > WHITE_ABOVE && g > WHITE_ABOVE && b > WHITE_ABOVE;
}

/** A box of w × h scaled down (never up) to fit within PASTE_FIT of a pw × ph page. */
export function fitOnPage(w, h, pw, ph) {
  const k = Math.min(1, (PASTE_FIT * pw) / w, (PASTE_FIT * ph) / h);
  return { w: w * k, h: h * k };
}

/** The top-left of a w × h box centred on a pw × ph page, never above or left of it. */
export function centredOn(w, h, pw, ph) {
  return { x: Math.max(0, (pw - w) / 2), y: Math.max(0, (ph - h) / 2) };
}

/** The marked rectangle between two points, kept on a pw × ph page. */
export function regionBetween(a, b, pw, ph) {
  const clampX = (v) => Math.min(pw, Math.max(0, v));
  const clampY = (v) => Math.min(ph, Math.max(0, v));
  const x0 = clampX(Math.min(a.x, b.x));
  const x1 = clampX(Math.max(a.x, b.x));
  const y0 = clampY(Math.min(a.y, b.y));
  const y1 = clampY(Math.max(a.y, b.y));
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** The text of a marked area: of each line, the cells whose centre (horizontal middle, top +
 *  half the font size) lies inside; cells joined by tabs, lines by line breaks. */
export function regionText(lines, r) {
  const inside = (c) => {
    const cx = (c.x0 + c.x1) / 2;
    const cy = c.top + c.size / 2;
    return cx >= r.x && cx <= r.x + r.w && cy >= r.y && cy <= r.y + r.h;
  };
  return lines.map((line) => line.cells.filter(inside).map((c) => c.text).join('\t')).filter(Boolean).join('\n');
}

/** Picture sources of pasted HTML that can go into a PDF: PNG and JPEG data addresses only.
 *  The HTML is parsed inertly (no script runs, no picture loads, nothing is fetched). */
export function pastedImageSources(html, parser) {
  if (!html) return [];
  const doc = parser.parseFromString(String(html), 'text/html');
  return [...doc.querySelectorAll('img')].map((img) => String(img.getAttribute('src') || '').trim())
    .filter((src) => /^data:image\/(png|jpeg)[;,]/i.test(src));
}
