// Comments reach the PDF only here: as standard annotations, each with its own appearance
// stream, or drawn into the page content ("flatten"). Every comment is written in displayed-page
// coordinates under one transformation per page (the page mapping as a `cm` matrix), so rotated
// and cropped pages need no special cases.
import { PDFArray, PDFBool, PDFHexString, PDFName, PDFString } from 'pdf-lib';
import { state } from '../document/index.js';
import { decodeDataUrl, parseDataUrl } from '../pdf/data-url.js';
import { affineOf, pageMap } from '../pdf/geometry.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { pdfDate, writableLine } from '../pdf/pdfwrite.js';
import { docFonts } from '../ui/index.js';
import { HL_ALPHA, NOTE_SIZE, SHAPE_W, extentOf, markLine, placementKey, quadOf, segPoints, shapeSegs, strokePaths } from './comments-model.js';

/** A number for a content stream: rounded to 3 decimals, shortest form. */
export function nfmt(v) {
  const r = Math.round(Number(v) * 1000) / 1000;
  return String(r === 0 ? 0 : r);
}

/** "#rrggbb" as three components 0–1. */
export function rgbOf(hex) {
  const s = String(hex || '').replace(/^#/, '');
  return [0, 2, 4].map((k) => (parseInt(s.slice(k, k + 2), 16) || 0) / 255);
}

/** The colour components as content-stream numbers. */
export function colorOps(hex) {
  return rgbOf(hex).map(nfmt).join(' ');
}

/** A PDF text string: UTF-16BE hexadecimal with a byte-order mark. */
export function pdfText(s) {
  return PDFHexString.fromText(String(s ?? ''));
}

export function textLines(text) {
  return String(text ?? '').split(/\r\n|\r|\n/).map(writableLine);
}

/** The page mapping as content-stream operands of `cm`. */
export function cmOf(pm) {
  return affineOf(pm.map).map(nfmt).join(' ') + ' cm';
}

/** [left, bottom, right, top] in user space of a display-space box. */
export function userRect(map, box) {
  const pts = [map(box.x0, box.y0), map(box.x1, box.y0), map(box.x0, box.y1), map(box.x1, box.y1)];
  const xs = pts.map((p) => p.x);
  const ys = pts.map((p) => p.y);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

/** The widest line of a text at a size in a font. */
export function widestLine(text, size, font) {
  return Math.max(0, ...textLines(text).map((ln) => font.widthOfTextAtSize(ln, size)));
}

/** A comment's bounding box in display space {x0, y0, x1, y1}. */
export function annoBox(a, font) {
  if (a.type === 'highlight') {
    return extentOf(a.rects.flatMap((r) => [{ x: r.x, y: r.y }, { x: r.x + r.w, y: r.y + r.h }]));
  }
  if (a.type === 'stroke') return extentOf(a.pts, a.width / 2 + 1);
  if (a.type === 'shape') return extentOf(segPoints(shapeSegs(a)), (a.width || SHAPE_W) / 2 + 1);
  if (a.type === 'text') {
    const lines = textLines(a.text).length;
    const w = Math.max(4, widestLine(a.text, a.size, font)) + 4;
    return { x0: a.x, y0: a.y, x1: a.x + w, y1: a.y + lines * a.size * 1.15 + 2 };
  }
  if (a.type === 'note') return { x0: a.x, y0: a.y, x1: a.x + NOTE_SIZE, y1: a.y + NOTE_SIZE };
  return { x0: a.x, y0: a.y, x1: a.x + a.w, y1: a.y + a.h };
}

/** Content operators of `shapeSegs` segments. */
export function segOps(segs) {
  return segs.map((s) => (s[0] === 'h' ? 'h' : s.slice(1).map(nfmt).join(' ') + ' ' + s[0])).join(' ');
}

/** A polyline through points as path operators. */
export function polyOps(pts) {
  return pts.map((p, k) => `${nfmt(p.x)} ${nfmt(p.y)} ${k ? 'l' : 'm'}`).join(' ');
}

export function rectOps(r) {
  return `${nfmt(r.x)} ${nfmt(r.y)} ${nfmt(r.w)} ${nfmt(r.h)} re`;
}

/** A highlight's area: its rectangle, or the quad it was read with (text that may run any way). */
export function markAreaOps(r) {
  if (!r.q) return rectOps(r);
  const [x1, y1, x2, y2, x3, y3, x4, y4] = r.q;
  return polyOps([{ x: x1, y: y1 }, { x: x2, y: y2 }, { x: x4, y: y4 }, { x: x3, y: y3 }]) + ' h';
}

/** Underline or strike-out lines across each rectangle, along its text. */
export function markOps(a) {
  return colorOps(a.color) + ' RG ' + a.rects.map((r) => {
    const { t, x1, y1, x2, y2 } = markLine(r, a.mark);
    return `${nfmt(t)} w ${nfmt(x1)} ${nfmt(y1)} m ${nfmt(x2)} ${nfmt(y2)} l S`;
  }).join(' ');
}

/** The three white lines of a note icon over its filled square. */
export function noteOps(a) {
  const lines = [5, 9, 13].map((k) => `${nfmt(a.x + 5)} ${nfmt(a.y + k + 1)} m ${nfmt(a.x + 15)} ${nfmt(a.y + k + 1)} l`);
  return `${colorOps(a.color)} rg 0.3 0.3 0.3 RG 0.8 w ${nfmt(a.x + 1)} ${nfmt(a.y + 1)} 18 18 re B 1 1 1 RG 1.2 w `
    + lines.join(' ') + ' S';
}

/** One text line shown upright on the displayed page: the text matrix is flipped because
 *  display space runs downwards. */
export function showText(font, x, y, line) {
  return `1 0 0 -1 ${nfmt(x)} ${nfmt(y)} Tm ${font.encodeText(line).toString()} Tj`;
}

export function stampLabelSize(a) {
  return Math.min(a.h * 0.5, 18);
}

export function stampOps(a, font, name) {
  const ts = stampLabelSize(a);
  const label = writableLine(a.label);
  const tw = font.widthOfTextAtSize(label, ts);
  return `${colorOps(a.color)} RG 2 w ${nfmt(a.x + 1)} ${nfmt(a.y + 1)} ${nfmt(a.w - 2)} ${nfmt(a.h - 2)} re S `
    + `BT /${name} ${nfmt(ts)} Tf ${colorOps(a.color)} rg `
    + showText(font, a.x + a.w / 2 - tw / 2, a.y + a.h / 2 + 0.35 * ts, label) + ' ET';
}

export function strokeOps(a) {
  return `${colorOps(a.color)} RG ${nfmt(a.width)} w 1 J 1 j ${strokePaths(a).map(polyOps).join(' ')} S`;
}

export function shapeOps(a) {
  return `${colorOps(a.color)} RG ${nfmt(a.width || SHAPE_W)} w 1 J 1 j ${segOps(shapeSegs(a))} S`;
}

export const PN = (n) => PDFName.of(n);

// Annotation flags: printed; a sticky note also keeps upright on a turned page (viewers treat
// notes so whatever the flag says, so the note is written as they will show it).
export const FLAG_PRINT = 4;
export const FLAG_NO_ROTATE = 16;

/** User-space numbers of display-space points [x1, y1, x2, y2, …]. */
export function mappedNumbers(pm, nums) {
  const out = [];
  for (let k = 0; k + 1 < nums.length; k += 2) {
    const p = pm.map(nums[k], nums[k + 1]);
    out.push(p.x, p.y);
  }
  return out;
}

/**
 * A sticky note's rectangle and the matrix of its appearance: the icon hangs upright from its
 * top-left corner, which is the rectangle's top-left corner in unrotated page space.
 */
export function uprightNote(pm, a) {
  const c = pm.map(a.x, a.y);
  return {
    rect: [c.x, c.y - NOTE_SIZE, c.x + NOTE_SIZE, c.y],
    cm: `1 0 0 -1 ${nfmt(c.x)} ${nfmt(c.y)} cm`,
  };
}

/**
 * What a comment becomes as an annotation: {subtype, entries (in order), ops, alpha, font, and
 * for a note its own rect, cm and flags}; or null for the types with no annotation form
 * (picture, edited text, redaction mark).
 */
export function annotPlan(doc, pm, a, fonts) {
  const ctx = doc.context;
  const quads = () => ctx.obj(a.rects.flatMap((r) => mappedNumbers(pm, quadOf(r))));
  switch (a.type) {
    case 'highlight': {
      if (a.mark) {
        return { subtype: a.mark === 'strike' ? 'StrikeOut' : 'Underline', entries: [['QuadPoints', quads()]], ops: markOps(a) };
      }
      const alpha = a.alpha ?? HL_ALPHA;
      return {
        subtype: 'Highlight', entries: [['QuadPoints', quads()], ['CA', alpha]], alpha,
        ops: `${colorOps(a.color)} rg ${a.rects.map(markAreaOps).join(' ')} f`,
      };
    }
    case 'stroke': {
      const ink = ctx.obj(strokePaths(a).map((path) => mappedNumbers(pm, path.flatMap((p) => [p.x, p.y]))));
      const entries = [['InkList', ink], ['BS', ctx.obj({ W: a.width })]];
      if (a.alpha != null) entries.push(['CA', a.alpha]);
      return { subtype: 'Ink', entries, alpha: a.alpha ?? undefined, ops: strokeOps(a) };
    }
    case 'shape': {
      const w = a.width || SHAPE_W;
      const bs = ['BS', ctx.obj({ W: w })];
      if (a.kind === 'rect' || a.kind === 'ellipse') {
        const rd = w / 2 + 1;
        return { subtype: a.kind === 'rect' ? 'Square' : 'Circle', entries: [bs, ['RD', ctx.obj([rd, rd, rd, rd])]], ops: shapeOps(a) };
      }
      const p1 = pm.map(a.x1, a.y1);
      const p2 = pm.map(a.x2, a.y2);
      const le = a.kind === 'arrow' ? [PN('None'), PN('OpenArrow')] : [PN('None'), PN('None')];
      return { subtype: 'Line', entries: [bs, ['L', ctx.obj([p1.x, p1.y, p2.x, p2.y])], ['LE', ctx.obj(le)]], ops: shapeOps(a) };
    }
    case 'text': {
      const cs = colorOps(a.color);
      const shown = textLines(a.text).map((ln, k) => showText(fonts.reg, a.x + 2, a.y + a.size * (0.82 + 1.15 * k), ln));
      // The text's colour is in DA; C would be the box's fill, and BS W 0 says it has no border:
      // viewers that draw a text box anew from these would otherwise cover or frame the text.
      // Rotate turns it as the page is turned, so they draw it upright on screen as well; it is
      // written when 0 too, so a text box whose page is turned later is known to turn with it.
      const entries = [['DA', PDFString.of(`/Helv ${nfmt(a.size)} Tf ${cs} rg`)], ['BS', ctx.obj({ W: 0 })], ['Contents', pdfText(a.text)],
        ['Rotate', pm.rot]];
      return {
        subtype: 'FreeText', font: ['Helv', fonts.reg], noFill: true, entries,
        ops: `BT /Helv ${nfmt(a.size)} Tf ${cs} rg ${shown.join(' ')} ET`,
      };
    }
    case 'note':
      return {
        subtype: 'Text', entries: [['Name', PN('Comment')], ['Open', PDFBool.False], ['Contents', pdfText(a.text)]],
        ops: noteOps({ ...a, x: 0, y: 0 }), ...uprightNote(pm, a), flags: a.flags ?? FLAG_PRINT | FLAG_NO_ROTATE,
      };
    case 'stamp':
      return {
        subtype: 'Stamp', font: ['HelvB', fonts.bold],
        entries: [['TarvoLabel', pdfText(a.label)], ['Contents', pdfText(a.label)], ['Name', PN('Draft')]],
        ops: stampOps(a, fonts.bold, 'HelvB'),
      };
    default:
      return null;
  }
}

/** The opacity and blending of highlights and markers. */
export function alphaState(ctx, alpha) {
  return ctx.obj({ Type: 'ExtGState', CA: alpha, ca: alpha, BM: 'Multiply' });
}

/** The annotation's name: kept from the file it came from, else a new one of the workbench. */
export function annotName(a) {
  const meta = a.meta || {};
  return meta.NM || `tarvo-${Date.now().toString(36)}-${a.id}`;
}

// How far the box of a comment's drawing reaches past the drawing itself (see `annoBox`): a
// rectangle that cuts this margin off still shows all of the drawing.
export const DRAWN_MARGIN = 1;

/** Whether user-space rectangle `outer` holds the drawing whose box is `inner`. */
export function holds(outer, inner) {
  const e = DRAWN_MARGIN + 0.01;
  return outer[0] <= inner[0] + e && outer[1] <= inner[1] + e && outer[2] >= inner[2] - e && outer[3] >= inner[3] - e;
}

/**
 * The Rect of a comment read from a file: the one it was read with while the comment lies where
 * it was read (so a file opened and saved keeps its boxes), else the box of its drawing `drawn`.
 * A viewer fits the appearance's BBox (the drawing's box) into Rect, so the original Rect is
 * kept only where that changes nothing: when it holds the drawing where it is, or for a note,
 * whose icon simply takes the size of its rectangle.
 */
export function keptRect(pm, a, drawn, isNote) {
  const meta = a.meta || {};
  if (!Array.isArray(meta.Rect) || meta.at !== placementKey(pm.map, a)) return drawn;
  return isNote || holds(meta.Rect, drawn) ? meta.Rect : drawn;
}

/** Writes a comment as an annotation of the page; false for types without an annotation form. */
export function writeAnnot(doc, page, pm, a, fonts) {
  const desc = annotPlan(doc, pm, a, fonts);
  if (!desc) return false;
  const ctx = doc.context;
  const meta = a.meta || {};
  const now = pdfDate(new Date());
  const drawn = desc.rect || userRect(pm.map, annoBox(a, fonts.reg));
  const rect = keptRect(pm, a, drawn, desc.subtype === 'Text');

  const resources = ctx.obj({});
  let ops = desc.ops;
  if (desc.alpha != null) {
    resources.set(PN('ExtGState'), ctx.obj({ GS0: alphaState(ctx, desc.alpha) }));
    ops = '/GS0 gs ' + ops;
  }
  if (desc.font) resources.set(PN('Font'), ctx.obj({ [desc.font[0]]: desc.font[1].ref }));
  const ap = ctx.stream(`q ${desc.cm || cmOf(pm)} ${ops} Q`, { Type: 'XObject', Subtype: 'Form', BBox: drawn, Resources: resources });

  const dict = ctx.obj({});
  const put = (key, value) => dict.set(PN(key), ctx.obj(value));
  put('Type', PN('Annot'));
  put('Subtype', PN(desc.subtype));
  put('Rect', rect);
  put('F', desc.flags ?? FLAG_PRINT);
  if (!desc.noFill) put('C', rgbOf(a.color));
  put('M', PDFString.of(now));
  put('NM', pdfText(annotName(a)));
  for (const [key, value] of desc.entries) put(key, value);
  put('AP', ctx.obj({ N: ctx.register(ap) }));
  const author = meta.T || state.author || '';
  if (author) put('T', pdfText(author));
  if (meta.Subj) put('Subj', pdfText(meta.Subj));
  put('CreationDate', PDFString.of(meta.CreationDate || now));
  if (a.contents && !['FreeText', 'Text', 'Stamp'].includes(desc.subtype)) put('Contents', pdfText(a.contents));

  addToAnnots(doc, page, ctx.register(dict));
  return true;
}

/** Appends an annotation to the page's Annots without touching its content streams. */
export function addToAnnots(doc, page, ref) {
  const annots = page.node.lookupMaybe(PN('Annots'), PDFArray);
  if (annots) annots.push(ref);
  else page.node.set(PN('Annots'), doc.context.obj([ref]));
}

/** Bytes of a picture comment's data URL, with whether it is a JPEG. */
export function dataUrlBytes(url) {
  const parsed = parseDataUrl(url);
  if (!parsed) throw new Error('unreadable picture');
  return { bytes: decodeDataUrl(parsed), jpeg: /^image\/jpe?g$/.test(parsed.mime) };
}

/**
 * Draws comments into the page content, in display space under the page mapping; the old
 * content is wrapped in q … Q first so a state it leaves behind cannot move the new drawing.
 */
export async function drawIntoPage(doc, page, pm, list, fonts) {
  const ctx = doc.context;
  const res = {
    font: (font) => page.node.newFontDictionary('F', font.ref),
    gs: (alpha) => page.node.newExtGState('GS', ctx.register(alphaState(ctx, alpha))),
  };
  const parts = [];
  for (const a of list) {
    const ops = await flatOps(doc, page, a, fonts, res);
    if (ops) parts.push('q ' + ops + ' Q');
  }
  if (!parts.length) return;
  page.node.normalize();
  const content = ctx.register(ctx.flateStream(`q ${cmOf(pm)} ${parts.join(' ')} Q`));
  page.node.addContentStream(content);
}

/** The content operators that draw one comment into the page. */
export async function flatOps(doc, page, a, fonts, res) {
  const cs = colorOps(a.color);
  switch (a.type) {
    case 'edit': {
      const name = res.font(fonts.reg);
      return `${colorOps(a.bg)} rg ${rectOps(a)} f BT /${name} ${nfmt(a.size)} Tf ${cs} rg `
        + showText(fonts.reg, a.x + 1.5, a.y + a.h / 2 + 0.35 * a.size, writableLine(a.text)) + ' ET';
    }
    case 'highlight':
      if (a.mark) return markOps(a);
      return `/${res.gs(a.alpha ?? HL_ALPHA)} gs ${cs} rg ${a.rects.map(markAreaOps).join(' ')} f`;
    case 'stroke':
      if (a.alpha != null) return `/${res.gs(a.alpha)} gs ` + strokeOps(a);
      return strokeOps(a);
    case 'shape':
      return `${cs} RG ${nfmt(a.width || SHAPE_W)} w 1 J ${segOps(shapeSegs(a))} S`;
    case 'note':
      return noteOps(a);
    case 'text': {
      const name = res.font(fonts.reg);
      const shown = textLines(a.text).map((ln, k) => showText(fonts.reg, a.x, a.y + 0.8 * a.size + 1.15 * a.size * k, ln));
      return `BT /${name} ${nfmt(a.size)} Tf ${cs} rg ${shown.join(' ')} ET`;
    }
    case 'stamp':
      return stampOps(a, fonts.bold, res.font(fonts.bold));
    case 'image': {
      const { bytes, jpeg } = dataUrlBytes(a.dataUrl);
      const img = jpeg ? await doc.embedJpg(bytes) : await doc.embedPng(bytes);
      const name = page.node.newXObject('Im', img.ref);
      return `${nfmt(a.w)} 0 0 ${nfmt(-a.h)} ${nfmt(a.x)} ${nfmt(a.y + a.h)} cm /${name} Do`;
    }
    default:
      return '';
  }
}

/** The fonts of one bake: regular for text boxes and edited text, bold for stamp labels;
 *  nothing is embedded when no comment writes text. */
export async function bakeFonts(doc) {
  const reg = [];
  const bold = [];
  for (const list of Object.values(state.annos)) {
    for (const a of list || []) {
      if (a.type === 'text' || a.type === 'edit') reg.push(a.text || '');
      else if (a.type === 'stamp') bold.push(a.label || '');
    }
  }
  if (!reg.length && !bold.length) return { reg: null, bold: null };
  return docFonts(doc, reg, bold);
}

/** The bytes with every comment of `state.annos` written as annotations, or drawn into the
 *  pages when flattening. Redaction marks are neither: applying them is a separate step. */
export async function bake(bytes, flatten = true) {
  const doc = await parsePdf(bytes);
  const pages = doc.getPages();
  const fonts = await bakeFonts(doc);
  for (const key of Object.keys(state.annos)) {
    const page = pages[Number(key)];
    const list = state.annos[key] || [];
    if (!page || !list.length) continue;
    const pm = pageMap(page);
    const drawn = [];
    for (const a of list) {
      if (a.type === 'redact') continue;
      if (!flatten && a.type !== 'image' && a.type !== 'edit' && writeAnnot(doc, page, pm, a, fonts)) continue;
      drawn.push(a);
    }
    if (drawn.length) await drawIntoPage(doc, page, pm, drawn, fonts);
  }
  return writePdf(doc);
}
