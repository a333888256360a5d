// A page's text as one string whose runs keep their place on the page, so that a match found in
// the string maps back to boxes on the page (rotated pages too). No DOM here: search, redaction
// marks, compare and OCR build on the same index.
import { combineTransform } from '../pdf/geometry.js';

// Ideographs and Hangul: a search may find them with or without spaces between them.
const CJK_RANGES = [[0x1100, 0x11ff], [0x2e80, 0x9fff], [0xac00, 0xd7af], [0xf900, 0xfaff]];
// Full-width forms are as wide as ideographs.
const FULL_WIDTH = [0xff01, 0xff60];
// Rough advance widths relative to the em, enough to place a match inside a run whose glyph
// positions the renderer does not report.
const NARROW = new Set([...'il.,:;\'|!()[]']);
const WIDE = new Set([...'mwMW@%']);
const SPACE_W = 0.28;
const NARROW_W = 0.3;
const WIDE_W = 0.85;
const CAPITAL_W = 0.64;
const OTHER_W = 0.52;
// Of the glyph height: how far a match box reaches below the baseline and above it.
const BOX_BELOW = -0.22;
const BOX_ABOVE = 0.92;

const inRange = (code, [lo, hi]) => code >= lo && code <= hi;

/** Whether the character (its first code point) is Hangul or an ideograph. */
export function isCjk(ch) {
  const code = String(ch).codePointAt(0);
  return code !== undefined && CJK_RANGES.some((r) => inRange(code, r));
}

/** The rough relative width of one character. */
export function glyphW(ch) {
  const code = String(ch).codePointAt(0);
  if (code === undefined) return 0;
  if (isCjk(ch) || inRange(code, FULL_WIDTH)) return 1;
  if (ch === ' ') return SPACE_W;
  if (NARROW.has(ch)) return NARROW_W;
  if (WIDE.has(ch)) return WIDE_W;
  if (/[A-Z0-9]/.test(ch)) return CAPITAL_W;
  return OTHER_W;
}

/** Cumulative rough widths: a leading 0, then one entry per UTF-16 unit of `text` (string
 *  offsets are in those units); the second half of a surrogate pair adds nothing. */
export function cumWidths(text) {
  const s = String(text);
  const cw = [0];
  let sum = 0;
  for (let k = 0; k < s.length; k++) {
    const unit = s.charCodeAt(k);
    const low = unit >= 0xdc00 && unit <= 0xdfff && k > 0 && isHighSurrogate(s.charCodeAt(k - 1));
    if (!low) sum += glyphW(String.fromCodePoint(s.codePointAt(k)));
    cw.push(sum);
  }
  return cw;
}

function isHighSurrogate(unit) {
  return unit >= 0xd800 && unit <= 0xdbff;
}

/**
 * The text index of a page from the renderer's text items and the page viewport's transform at
 * scale 1: {str, spans}; each non-empty run is a span {s, e, t, w, cw}; a run that ends a line
 * adds "\n" after it, also when it is empty. Nothing else comes between runs.
 */
export function textIndexFromItems(items, viewportTransform) {
  let str = '';
  const spans = [];
  for (const it of items || []) {
    if (!it || typeof it.str !== 'string') continue;
    if (it.str) {
      const s = str.length;
      str += it.str;
      spans.push({
        s,
        e: str.length,
        t: combineTransform(viewportTransform, it.transform),
        w: Number(it.width) > 0 ? Number(it.width) : 0,
        cw: cumWidths(it.str),
      });
    }
    if (it.hasEOL) str += '\n';
  }
  return { str, spans };
}

export const EMPTY_INDEX = Object.freeze({ str: '', spans: Object.freeze([]) });

/**
 * The boxes {x, y, w, h} (displayed points at scale 1) of the characters a … b−1 of the index:
 * one per run the range touches. Each box runs from the start of the first matched character to
 * the end of the last one, along the run's baseline, so a rotated run gives the box around its
 * rotated piece.
 */
export function textRects(index, a, b) {
  const rects = [];
  for (const span of index.spans) {
    if (span.e <= a || span.s >= b || !span.w) continue;
    const n = span.e - span.s;
    const k0 = Math.max(a, span.s) - span.s;
    const k1 = Math.min(b, span.e) - span.s; // the boundary after the last matched unit
    const total = span.cw[n] || 1;
    const [t0, t1, t2, t3, t4, t5] = span.t;
    const h = Math.hypot(t2, t3) || 1;
    const ulen = Math.hypot(t0, t1) || 1;
    const u = [t0 / ulen, t1 / ulen];
    const v = [t2 / h, t3 / h];
    const xs = [];
    const ys = [];
    for (const k of [k0, k1]) {
      const along = (span.w * span.cw[k]) / total;
      for (const up of [BOX_BELOW, BOX_ABOVE]) {
        xs.push(t4 + u[0] * along + v[0] * h * up);
        ys.push(t5 + u[1] * along + v[1] * h * up);
      }
    }
    const x = Math.min(...xs);
    const y = Math.min(...ys);
    rects.push({ x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y });
  }
  return rects;
}
