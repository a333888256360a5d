// SVG `text` elements as real PDF text in embedded fonts: the font picked per element, the run's
// width fitted to `textLength`, anchored, and written once the fonts are embedded. Text that no
// font can show is drawn as Noto Sans KR outlines, or counted as missing.
import {
  beginText, endText, fill, popGraphicsState, pushGraphicsState, setCharacterSpacing, setCharacterSqueeze, setFontAndSize, setTextMatrix,
  setTextRenderingMode, showText,
} from 'pdf-lib';
import { alphaStateOp, fillColorOp, lineWidthOp, outlineOps, pdfNum, strokeColorOp } from './content.js';
import { elementPaint, inherited } from './paint.js';
import { svgNumbers } from './transform.js';
import { textContent } from './xml.js';

// Slant of synthetic italics, and stroke width of synthetic bold per unit of font size.
const ITALIC_SLANT = 0.2;
const SYNTHETIC_BOLD_STROKE = 0.03;
// Closer than this, letter spacing would make glyphs overlap; the glyphs are narrowed instead.
const TIGHTEST_SPACING = -0.06;

function isBold(weight) {
  const w = String(weight ?? '').trim();
  return w === 'bold' || w === 'bolder' || Number(w) >= 600;
}

const textOf = (el) => textContent(el).replace(/\s+/g, ' ');
const lengthOf = (text) => [...text].length;

/** Horizontal scale and letter spacing that fit a natural width `nat` to `textLength`. */
function fitToLength(el, nat, text, size) {
  const tl = parseFloat(el.attrs.textLength);
  const fit = { scale: 100, spacing: 0, width: tl > 0 ? tl : nat };
  if (!(tl > 0) || !(nat > 0) || Math.abs(nat - tl) <= 0.01) return fit;
  if (String(el.attrs.lengthAdjust).trim() === 'spacingAndGlyphs') {
    fit.scale = (100 * tl) / nat;
  } else if (lengthOf(text) > 1) {
    fit.spacing = (tl - nat) / (lengthOf(text) - 1);
    if (fit.spacing < TIGHTEST_SPACING * size) {
      fit.scale = (100 * tl) / nat;
      fit.spacing = 0;
    }
  }
  return fit;
}

function anchoredStart(el, x, width) {
  const anchor = String(inherited(el, 'text-anchor')).trim();
  if (anchor === 'middle') return x - width / 2;
  if (anchor === 'end') return x - width;
  return x;
}

/** Font size, position, weight and slant of a text element. */
function textStyle(el) {
  const size = parseFloat(inherited(el, 'font-size'));
  return {
    size: Number.isFinite(size) ? size : 16,
    x: svgNumbers(el.attrs.x)[0] ?? 0,
    y: svgNumbers(el.attrs.y)[0] ?? 0,
    bold: isBold(inherited(el, 'font-weight')),
    italic: /italic|oblique/.test(String(inherited(el, 'font-style') ?? '')),
    family: inherited(el, 'font-family'),
  };
}

/**
 * The parts one `text` element adds to its page: a text item (written once fonts are
 * embedded) or outline operators, or nothing.
 */
export async function textParts(el, ctx, opacity) {
  let text = textOf(el);
  if (!text.trim()) return [];
  const style = textStyle(el);
  const paint = elementPaint(el, opacity, ctx.byId);
  let picked = await ctx.run.fonts.pick(style.family, style.bold, text);
  if (!picked) {
    // Half-width forms and the like, drawn by their ordinary counterparts.
    const normal = text.normalize('NFKC');
    if (normal !== text) {
      picked = await ctx.run.fonts.pick(style.family, style.bold, normal);
      if (picked) text = normal;
    }
  }
  if (!picked) return outlineParts(el, text, style, paint, ctx);
  const { fk } = picked.font;
  let advance = 0;
  for (const ch of text) advance += fk.glyphForCodePoint(ch.codePointAt(0)).advanceWidth;
  const nat = (advance / fk.unitsPerEm) * style.size;
  const fit = fitToLength(el, nat, text, style.size);
  const synthBold = picked.synthBold && !!paint.fill;
  const gsName = textAlphaState(paint, synthBold, ctx);
  return [{
    textItem: true, font: picked.font, text, size: style.size, x: anchoredStart(el, style.x, fit.width), y: style.y,
    scale: fit.scale, spacing: fit.spacing, italic: style.italic, paint, synthBold, gsName,
  }];
}

/**
 * The transparency state of a text: as for shapes, except that the outline of synthetic bold
 * takes the fill's alpha, so a translucent bold text is evenly translucent.
 */
function textAlphaState(paint, synthBold, ctx) {
  const fa = paint.fill ? paint.fillAlpha : 1;
  const sa = paint.stroke ? paint.strokeAlpha : synthBold ? paint.fillAlpha : 1;
  return fa < 1 || sa < 1 ? ctx.run.alphaState(fa, sa) : null;
}

/** Render mode: fill and stroke 2, stroke 1, fill 0 (2 with synthetic bold), neither 3. */
function renderMode(filling, stroking, synthBold) {
  if (filling && stroking) return 2;
  if (stroking) return 1;
  if (filling) return synthBold ? 2 : 0;
  return 3;
}

/** Operators of a text item, given the embedded font's resource name and the text's glyph codes. */
export function textItemOps(item, resource, codes) {
  const { paint, size } = item;
  const filling = !!paint.fill;
  const stroking = !!paint.stroke;
  const ops = [pushGraphicsState()];
  if (filling) ops.push(fillColorOp(paint.fill));
  if (stroking) ops.push(strokeColorOp(paint.stroke), lineWidthOp(paint.width));
  else if (item.synthBold) ops.push(strokeColorOp(paint.fill), lineWidthOp(SYNTHETIC_BOLD_STROKE * size));
  if (item.gsName) ops.push(alphaStateOp(item.gsName));
  ops.push(
    beginText(),
    setFontAndSize(resource, pdfNum(size)),
    setTextRenderingMode(renderMode(filling, stroking, item.synthBold)),
    setCharacterSqueeze(pdfNum(item.scale)),
    setCharacterSpacing(pdfNum(item.spacing)),
    setTextMatrix(1, 0, item.italic ? ITALIC_SLANT : 0, -1, pdfNum(item.x), pdfNum(item.y)),
    showText(codes),
    endText(),
    popGraphicsState(),
  );
  return ops;
}

/** A glyph's outline as segments, through the matrix m (quadratics raised to cubics exactly). */
function glyphSegments(commands, m) {
  const pt = (x, y) => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
  const out = [];
  let cx = 0;
  let cy = 0;
  for (const { command, args } of commands) {
    if (command === 'moveTo' || command === 'lineTo') {
      [cx, cy] = args;
      out.push([command === 'moveTo' ? 'M' : 'L', ...pt(cx, cy)]);
    } else if (command === 'quadraticCurveTo') {
      const [qx, qy, x, y] = args;
      const c1 = pt(cx + (2 / 3) * (qx - cx), cy + (2 / 3) * (qy - cy));
      const c2 = pt(x + (2 / 3) * (qx - x), y + (2 / 3) * (qy - y));
      out.push(['C', ...c1, ...c2, ...pt(x, y)]);
      [cx, cy] = [x, y];
    } else if (command === 'bezierCurveTo') {
      const [x1, y1, x2, y2, x, y] = args;
      out.push(['C', ...pt(x1, y1), ...pt(x2, y2), ...pt(x, y)]);
      [cx, cy] = [x, y];
    } else if (command === 'closePath') {
      out.push(['Z']);
    }
  }
  return out;
}

const drawnCount = (text) => [...text].filter((c) => c.codePointAt(0) > 32).length;

/** Text no font has, as filled Noto Sans KR outlines; characters Noto lacks count as missing. */
async function outlineParts(el, text, style, paint, ctx) {
  const noto = paint.fill ? await ctx.run.fonts.noto() : null;
  if (!noto) {
    ctx.run.missing += drawnCount(text);
    return [];
  }
  const { fk } = noto;
  const run = fk.layout(text);
  const s = style.size / fk.unitsPerEm;
  const nat = run.advanceWidth * s;
  const tl = parseFloat(el.attrs.textLength);
  const factor = tl > 0 && nat > 0 ? tl / nat : 1;
  let x = anchoredStart(el, style.x, tl > 0 ? tl : nat);
  const ops = [pushGraphicsState(), fillColorOp(paint.fill)];
  if (paint.fillAlpha < 1) ops.push(alphaStateOp(ctx.run.alphaState(paint.fillAlpha, 1)));
  run.glyphs.forEach((glyph, i) => {
    const pos = run.positions[i];
    if (glyph.id === 0) ctx.run.missing += 1;
    const m = [s * factor, 0, style.italic ? ITALIC_SLANT * s : 0, -s,
      x + pos.xOffset * s * factor, style.y - pos.yOffset * s];
    const segments = glyphSegments(glyph.path.commands, m);
    if (segments.length) ops.push(...outlineOps(segments), fill());
    x += pos.xAdvance * s * factor;
  });
  ops.push(popGraphicsState());
  return ops;
}
