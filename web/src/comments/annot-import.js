// On every load the standard comment annotations move out of the file into the overlay as
// editable comments; the next save or structural change writes them again. Everything else on
// a page's annotation list stays in the file untouched: links, form widgets, popups of
// annotations that stay, unknown types, reply threads, stamps of other editors, and annotations
// whose text or look the overlay cannot reproduce (see `keptNative`), so that rewriting never
// changes what another editor wrote: only what comes back equivalent is taken over.
import { PDFArray, PDFDict, PDFHexString, PDFName, PDFNumber, PDFRef, PDFString, StandardFontEmbedder, StandardFonts } from 'pdf-lib';
import { nextUid, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { pageMap, unmapperOf } from '../pdf/geometry.js';
import { valuesOfKeys } from '../pdf/object-scan.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { reachableRefs } from '../pdf/reachable.js';
import { canWriteText, isWinAnsi } from '../ui/index.js';
import { HL_ALPHA, NOTE_COLOR, extentOf, placementKey, quadExtent } from './comments-model.js';

export const IMPORT_TYPES = ['Highlight', 'Underline', 'StrikeOut', 'Ink', 'FreeText', 'Text', 'Square', 'Circle', 'Line', 'Stamp'];

// Annotation flag bits (PDF 32000-1, 12.5.3): the overlay writes Print alone, and a note
// also NoRotate. Viewers show notes unzoomed and upright whatever their flags say, so on a note
// these two bits change nothing the overlay would lose.
export const ANNOT_FLAG_PRINT = 4;
export const ANNOT_FLAG_NO_ZOOM = 8;
export const ANNOT_FLAG_NO_ROTATE = 16;
// The prefix of the names the workbench gives its own annotations.
export const OWN_NAME_PREFIX = 'tarvo-';
// A text box's text must fit its rectangle to within this many points, or the writer that made
// it wrapped or clipped the text, which the overlay cannot.
export const TEXT_FIT_SLACK = 1;

// Comment records taken from the last loaded file.
export let lastImportCount = 0;

export const annotKey = (n) => PDFName.of(n);

export function lookupIn(dict, key, type) {
  try {
    const v = dict.lookup(annotKey(key));
    return type && !(v instanceof type) ? undefined : v;
  } catch (err) {
    logCaught('annotation entry ' + key, err);
    return undefined;
  }
}

export function numberIn(dict, key) {
  const v = lookupIn(dict, key, PDFNumber);
  return v ? v.asNumber() : undefined;
}

/** An array of numbers, or undefined when the entry is not an array; non-numbers become NaN. */
export function numbersIn(dict, key) {
  const arr = lookupIn(dict, key, PDFArray);
  return arr ? numbersOf(arr) : undefined;
}

export function numbersOf(arr) {
  const out = [];
  for (let k = 0; k < arr.size(); k++) {
    const v = arr.lookup(k);
    out.push(v instanceof PDFNumber ? v.asNumber() : NaN);
  }
  return out;
}

/** A text string entry decoded, or "" when absent or unreadable. */
export function textIn(dict, key) {
  try {
    const v = dict.lookup(annotKey(key));
    if (v instanceof PDFString || v instanceof PDFHexString) return v.decodeText();
    if (v instanceof PDFName) return v.decodeText();
  } catch (err) {
    logCaught('annotation text ' + key, err); // unreadable text counts as empty
  }
  return '';
}

export function nameIn(dict, key) {
  const v = lookupIn(dict, key, PDFName);
  return v ? v.decodeText() : '';
}

/** "#rrggbb" of a colour array: grey, RGB or CMYK; undefined for any other length. */
export function hexOfRgb(c) {
  if (!c) return undefined;
  let rgb;
  if (c.length === 1) rgb = [c[0], c[0], c[0]];
  else if (c.length === 3) rgb = c;
  else if (c.length === 4) rgb = [(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])];
  else return undefined;
  if (rgb.some((v) => !Number.isFinite(v))) return undefined;
  return '#' + rgb.map((v) => Math.round(Math.min(1, Math.max(0, v)) * 255).toString(16).padStart(2, '0')).join('');
}

/** The display-space extent {x, y, X, Y} of user-space points [u0, v0, u1, v1, …]. */
export function displayExtent(unmap, nums) {
  const pts = [];
  for (let k = 0; k + 1 < nums.length; k += 2) pts.push(unmap(nums[k], nums[k + 1]));
  const e = extentOf(pts);
  return { x: e.x0, y: e.y0, X: e.x1, Y: e.y1 };
}

/** The four corners of a user-space rectangle [l, b, r, t]. */
export function cornersOf([l, b, r, t]) {
  return [l, b, r, b, l, t, r, t];
}

/**
 * Whether an annotation carries something the overlay cannot reproduce and would lose or change
 * when writing it again: a flag other than Print (hidden, no-print, locked …; a note may also be
 * NoZoom and NoRotate), an optional-content layer, a rotation (a text box: one not upright on
 * the displayed page, see `textBoxTurn`), an interior colour, a border
 * style or dash, a border effect, rich text, opacity on a kind the overlay draws opaque, an
 * intent other than the plain kind (a highlighter pen, a dimension line), a measurement, and
 * per kind what `lineKeptNative` and `textBoxKeptNative` list. Such annotations stay in the file.
 */
export function keptNative(dict, subtype, pageRotation = 0) {
  const flags = numberIn(dict, 'F') ?? 0;
  const noteBits = subtype === 'Text' ? ANNOT_FLAG_NO_ZOOM | ANNOT_FLAG_NO_ROTATE : 0;
  if ((flags & ~noteBits) !== ANNOT_FLAG_PRINT) return true;
  if (lookupIn(dict, 'OC') !== undefined || lookupIn(dict, 'Measure') !== undefined) return true;
  const own = textIn(dict, 'NM').startsWith(OWN_NAME_PREFIX);
  const turned = subtype === 'FreeText' ? textBoxTurn(dict, pageRotation, own) !== 0 : (numberIn(dict, 'Rotate') ?? 0) % 360 !== 0;
  if (turned) return true;
  const ic = lookupIn(dict, 'IC', PDFArray);
  if (ic && ic.size() > 0) return true;
  if (lookupIn(dict, 'RC') !== undefined) return true;
  if (hasBorderStyle(dict, subtype)) return true;
  const ca = numberIn(dict, 'CA');
  if (ca !== undefined && ca < 1 && subtype !== 'Highlight' && subtype !== 'Ink') return true;
  const it = nameIn(dict, 'IT');
  if (it && it !== subtype && !(subtype === 'Line' && it === 'LineArrow')) return true;
  if (subtype === 'Line') return lineKeptNative(dict);
  if (subtype === 'FreeText') return textBoxKeptNative(dict, own, pageRotation);
  return false;
}

/** A line whose ends the overlay cannot draw, or with a caption or leader lines. */
export function lineKeptNative(dict) {
  if (!lineEndsHeld(dict)) return true;
  const cap = lookupIn(dict, 'Cap');
  if (cap !== undefined && String(cap) !== 'false') return true;
  return ['LL', 'LLE', 'LLO'].some((key) => (numberIn(dict, key) ?? 0) !== 0);
}

/**
 * A text box the overlay's text box does not draw the same: a callout or line endings, a fill
 * (`C`; the workbench's own files of before wrote the text colour there and are read as ever),
 * a border, an alignment other than left, a default style beyond DA, a size DA does not give,
 * a text that exists only in its appearance, that the fonts for written text cannot draw, or
 * that does not fit its rectangle laid out line by line (its writer wrapped or clipped it).
 */
export function textBoxKeptNative(dict, own, pageRotation = 0) {
  if (lookupIn(dict, 'CL') !== undefined || lookupIn(dict, 'LE') !== undefined) return true;
  const fill = lookupIn(dict, 'C', PDFArray);
  if (fill && fill.size() > 0 && !own) return true;
  if (borderWidth(dict) > 0) return true;
  if ((numberIn(dict, 'Q') ?? 0) !== 0 || lookupIn(dict, 'DS') !== undefined) return true;
  const { size } = textStyle(textIn(dict, 'DA'));
  const text = textIn(dict, 'Contents');
  if (!(size > 0) || !text.trim() || !canWriteText(text)) return true;
  return !own && !textFits(text, size, numbersIn(dict, 'Rect'), pageRotation % 180 !== 0);
}

/**
 * How far a text box's text is turned on the displayed page, in degrees clockwise: viewers draw
 * it turned by its Rotate entry against the page's content, which the page's own rotation turns
 * back. The workbench's own text boxes of before carry no Rotate and were drawn upright.
 */
export function textBoxTurn(dict, pageRotation, own) {
  const rotate = numberIn(dict, 'Rotate');
  if (rotate === undefined && own) return 0;
  return (((pageRotation - (rotate ?? 0)) % 360) + 360) % 360;
}

/** The border width of an annotation: BS W, else the third number of Border, else undefined. */
export function borderWidth(dict) {
  const bs = lookupIn(dict, 'BS', PDFDict);
  const w = bs ? numberIn(bs, 'W') : undefined;
  if (w !== undefined) return w;
  const border = numbersIn(dict, 'Border');
  return border && Number.isFinite(border[2]) ? border[2] : undefined;
}

/**
 * Whether a text laid out as the overlay writes it (one line per line break, 2 points of margin,
 * lines 1.15 × size apart) fits a rectangle [l, b, r, t], upright on the displayed page (its
 * lines run along the rectangle's height when the page is turned a quarter). Widths are Helvetica's for the
 * standard repertoire and a full em for any other character (no narrower than the Korean font's
 * widest), so a text that might not fit counts as not fitting.
 */
export function textFits(text, size, rect, quarterTurned = false) {
  if (!rect || rect.length < 4) return false;
  const lines = String(text).split(/\r\n|\r|\n/);
  const width = Math.max(...lines.map((ln) => lineWidth(ln, size)));
  const across = Math.abs(rect[2] - rect[0]);
  const down = Math.abs(rect[3] - rect[1]);
  const [w, h] = quarterTurned ? [down, across] : [across, down];
  return width + 4 <= w + TEXT_FIT_SLACK && lines.length * size * 1.15 <= h + TEXT_FIT_SLACK;
}

let helvetica = null;
export function lineWidth(line, size) {
  helvetica = helvetica || StandardFontEmbedder.for(StandardFonts.Helvetica);
  let width = 0;
  for (const ch of line.replace(/\t/g, '    ')) {
    const cp = ch.codePointAt(0);
    if (cp < 0x20) continue;
    width += isWinAnsi(cp) ? helvetica.widthOfTextAtSize(ch, size) : size;
  }
  return width;
}

/**
 * The font size and text colour a DA string sets: the operands of its last Tf, and of its last
 * colour operator (g grey, rg RGB, k CMYK) as "#rrggbb"; undefined where it sets none.
 */
export function textStyle(da) {
  const style = {};
  let operands = [];
  for (const token of String(da || '').split(/\s+/).filter(Boolean)) {
    const n = Number(token);
    if (!Number.isNaN(n)) {
      operands.push(n);
      continue;
    }
    if (token.startsWith('/')) continue; // a font name, an operand of Tf
    const colorLength = { g: 1, rg: 3, k: 4 }[token];
    if (token === 'Tf' && operands.length) style.size = operands[operands.length - 1];
    else if (colorLength && operands.length >= colorLength) style.color = hexOfRgb(operands.slice(-colorLength));
    operands = [];
  }
  return style;
}

/** Dashes, a style other than solid, a cloudy border effect, rounded corners, or (for the
 *  kinds the overlay strokes) an invisible zero-width border. */
export function hasBorderStyle(dict, subtype) {
  const bs = lookupIn(dict, 'BS', PDFDict);
  if (bs) {
    const s = nameIn(bs, 'S');
    if ((s && s !== 'S') || lookupIn(bs, 'D') !== undefined) return true;
  }
  const border = numbersIn(dict, 'Border');
  if (border && (border.length > 3 || border[0] || border[1])) return true;
  if (borderWidth(dict) === 0 && ['Square', 'Circle', 'Line', 'Ink'].includes(subtype)) return true;
  const be = lookupIn(dict, 'BE', PDFDict);
  return !!be && !!nameIn(be, 'S') && nameIn(be, 'S') !== 'S';
}

/** The overlay draws a plain line or one with an arrow at its end. */
export function lineEndsHeld(dict) {
  const le = lookupIn(dict, 'LE', PDFArray);
  if (!le) return true;
  const name = (k) => {
    const v = k < le.size() ? le.lookup(k) : undefined;
    return v instanceof PDFName ? v.decodeText() : 'None';
  };
  const end = name(1);
  return name(0) === 'None' && (end === 'None' || end.includes('Arrow'));
}

/**
 * Display-space quads [x1, y1, … x4, y4] of a text mark, one per complete group of 8 numbers of
 * its QuadPoints (its Rect, upright, when it has none); null when a quad is not finite.
 */
export function markQuads(dict, unmap, rect) {
  const [l, b, r, t] = rect;
  const nums = numbersIn(dict, 'QuadPoints') ?? [l, t, r, t, l, b, r, b];
  const quads = [];
  for (let k = 0; k + 8 <= nums.length; k += 8) {
    const q = [];
    for (let j = k; j < k + 8; j += 2) {
      const p = unmap(nums[j], nums[j + 1]);
      q.push(p.x, p.y);
    }
    if (!q.every(Number.isFinite)) return null;
    quads.push(q);
  }
  return quads;
}

/** The display-space paths of an Ink annotation; null when one is not a path of two or more
 *  finite points (a malformed Ink stays in the file as it is). */
export function inkPaths(dict, unmap) {
  const list = lookupIn(dict, 'InkList', PDFArray);
  if (!list || !list.size()) return null;
  const paths = [];
  for (let k = 0; k < list.size(); k++) {
    const path = list.lookup(k);
    if (!(path instanceof PDFArray)) return null;
    const nums = numbersOf(path);
    const pts = [];
    for (let j = 0; j + 1 < nums.length; j += 2) pts.push(unmap(nums[j], nums[j + 1]));
    if (pts.length < 2 || pts.some((p) => !Number.isFinite(p.x) || !Number.isFinite(p.y))) return null;
    paths.push(pts);
  }
  return paths;
}

/** Where each path after the first starts in the points of all paths one after the other. */
export function pathStarts(paths) {
  const starts = [];
  let n = 0;
  for (const path of paths.slice(0, -1)) {
    n += path.length;
    starts.push(n);
  }
  return starts;
}

/** The records of one annotation (none when it cannot be converted). */
export function convertAnnot(dict, subtype, unmap, rect) {
  const color = hexOfRgb(numbersIn(dict, 'C'));
  const contents = textIn(dict, 'Contents');
  const W = borderWidth(dict);
  const ca = numberIn(dict, 'CA');
  const remark = contents ? { contents } : {};
  const box = displayExtent(unmap, cornersOf(rect));

  switch (subtype) {
    case 'Highlight':
    case 'Underline':
    case 'StrikeOut': {
      const quads = markQuads(dict, unmap, rect);
      if (!quads || !quads.length) return [];
      const rects = quads.map((q) => ({ ...quadExtent(q), q }));
      const rec = { type: 'highlight', color: color || '#ffe14d', rects, ...remark };
      if (subtype === 'Underline') rec.mark = 'underline';
      else if (subtype === 'StrikeOut') rec.mark = 'strike';
      else rec.alpha = ca !== undefined && ca < 1 ? ca : HL_ALPHA;
      return [rec];
    }
    case 'Ink': {
      // One stroke however many paths: the annotation comes back one annotation, under its name.
      const paths = inkPaths(dict, unmap);
      if (!paths) return [];
      const rec = { type: 'stroke', color: color || '#2b50e0', width: W || 1, pts: paths.flat(), ...remark };
      if (paths.length > 1) rec.starts = pathStarts(paths);
      if (ca !== undefined && ca < 1) rec.alpha = ca;
      return [rec];
    }
    case 'FreeText': {
      const style = textStyle(textIn(dict, 'DA'));
      // Text that DA gives no colour is drawn in the default black.
      return [{ type: 'text', x: box.x, y: box.y, size: style.size, color: style.color || '#000000', text: contents }];
    }
    case 'Text': {
      // Viewers hang a note's icon upright from its rectangle's top-left corner in unrotated
      // page space, whatever the page's rotation; the overlay shows it there.
      const corner = unmap(rect[0], rect[3]);
      const rec = { type: 'note', x: corner.x, y: corner.y, color: color || NOTE_COLOR, text: contents };
      // Its flags are written back as they were (a new note is Print and NoRotate).
      const flags = numberIn(dict, 'F');
      if (flags !== (ANNOT_FLAG_PRINT | ANNOT_FLAG_NO_ROTATE)) rec.flags = flags;
      return [rec];
    }
    case 'Square':
    case 'Circle': {
      const rd = numbersIn(dict, 'RD');
      const half = (W ?? 1) / 2;
      const [dl, db, dr, dt] = rd && rd.length === 4 && rd.every(Number.isFinite) ? rd : [half, half, half, half];
      const e = displayExtent(unmap, cornersOf([rect[0] + dl, rect[1] + db, rect[2] - dr, rect[3] - dt]));
      return [{
        type: 'shape', kind: subtype === 'Square' ? 'rect' : 'ellipse',
        x1: e.x, y1: e.y, x2: e.X, y2: e.Y, color: color || '#c5362b', width: W || 1, ...remark,
      }];
    }
    case 'Line': {
      const l = numbersIn(dict, 'L');
      if (!l || l.length < 4 || !l.slice(0, 4).every(Number.isFinite)) return [];
      const le = lookupIn(dict, 'LE', PDFArray);
      const end = le && le.size() > 1 ? le.lookup(1) : undefined;
      const arrow = end instanceof PDFName && end.decodeText().includes('Arrow');
      const p1 = unmap(l[0], l[1]);
      const p2 = unmap(l[2], l[3]);
      return [{
        type: 'shape', kind: arrow ? 'arrow' : 'line', x1: p1.x, y1: p1.y, x2: p2.x, y2: p2.y,
        color: color || '#c5362b', width: W || 1, ...remark,
      }];
    }
    case 'Stamp':
      return [{
        type: 'stamp', x: box.x, y: box.y, w: box.X - box.x, h: box.Y - box.y,
        label: textIn(dict, 'TarvoLabel'), color: color || '#c5362b',
      }];
    default:
      return [];
  }
}

/**
 * The rectangle the annotation was written with and where its comment lies: written back as it
 * was while the comment stays there (`keptRect` in the writer), so a comment opened and saved
 * keeps the box its program gave it.
 */
export function placedAt(dict, map, rec) {
  const rect = numbersIn(dict, 'Rect').slice(0, 4);
  return { Rect: [Math.min(rect[0], rect[2]), Math.min(rect[1], rect[3]), Math.max(rect[0], rect[2]), Math.max(rect[1], rect[3])], at: placementKey(map, rec) };
}

/** The annotation's own texts, written back when it is saved again. */
export function metaOf(dict) {
  return { T: textIn(dict, 'T'), NM: textIn(dict, 'NM'), Subj: textIn(dict, 'Subj'), CreationDate: textIn(dict, 'CreationDate') };
}

/** A key identifying an annotation entry: its reference, or the direct dictionary itself. */
export function entryKey(entry) {
  return entry instanceof PDFRef ? entry.toString() : entry;
}

/** Annotations that answer another (IRT) and the ones answered: reply threads stay whole. */
export function replyThreadKeys(doc) {
  const keys = new Set();
  for (const page of doc.getPages()) {
    const annots = page.node.lookupMaybe(annotKey('Annots'), PDFArray);
    if (!annots) continue;
    for (let k = 0; k < annots.size(); k++) {
      const entry = annots.get(k);
      const dict = doc.context.lookup(entry);
      if (!(dict instanceof PDFDict)) continue;
      const irt = dict.get(annotKey('IRT'));
      if (irt === undefined) continue;
      keys.add(entryKey(entry));
      keys.add(entryKey(irt));
    }
  }
  return keys;
}

/** Whether an annotation is one the overlay takes over, and its records. */
export function takeOver(dict, key, replies, unmap, pageRotation = 0) {
  const subtype = nameIn(dict, 'Subtype');
  if (!IMPORT_TYPES.includes(subtype) || replies.has(key)) return [];
  if (subtype === 'Stamp' && dict.get(annotKey('TarvoLabel')) === undefined) return [];
  const rect = numbersIn(dict, 'Rect');
  if (!rect || rect.length < 4 || !rect.slice(0, 4).every(Number.isFinite)) return [];
  if (keptNative(dict, subtype, pageRotation)) return [];
  return convertAnnot(dict, subtype, unmap, rect.slice(0, 4));
}

/**
 * The popup of an annotation: what its Popup entry points to, but only when that is a popup
 * annotation whose Parent is this annotation. A Popup entry pointing anywhere else (a link, a
 * form field) names nothing to remove with the comment.
 */
export function popupOf(doc, dict, entry) {
  const popup = dict.get(annotKey('Popup'));
  if (popup === undefined) return undefined;
  const target = doc.context.lookup(popup);
  if (!(target instanceof PDFDict) || nameIn(target, 'Subtype') !== 'Popup') return undefined;
  const parent = target.get(annotKey('Parent'));
  const isParent = entry instanceof PDFRef ? parent instanceof PDFRef && parent.toString() === entry.toString() : parent === dict;
  return isParent ? popup : undefined;
}

/**
 * Takes the comment annotations out of a parsed document: {byPage (page index → records
 * without ids), removed (references of the annotations and popups taken out)}.
 */
export function collectComments(doc) {
  const replies = replyThreadKeys(doc);
  const byPage = {};
  const removed = [];
  doc.getPages().forEach((page, i) => {
    const annots = page.node.lookupMaybe(annotKey('Annots'), PDFArray);
    if (!annots) return;
    const { map, rot } = pageMap(page);
    const unmap = unmapperOf(map);
    const taken = new Set();
    const popups = new Set();
    for (let k = 0; k < annots.size(); k++) {
      const entry = annots.get(k);
      const dict = doc.context.lookup(entry);
      if (!(dict instanceof PDFDict)) continue;
      const key = entryKey(entry);
      const recs = takeOver(dict, key, replies, unmap, rot);
      if (!recs.length) continue;
      const meta = metaOf(dict);
      (byPage[i] = byPage[i] || []).push(...recs.map((r) => ({ ...r, meta: { ...meta, ...placedAt(dict, map, r) } })));
      taken.add(key);
      if (entry instanceof PDFRef) removed.push(entry);
      const popup = popupOf(doc, dict, entry);
      if (popup !== undefined) {
        popups.add(entryKey(popup));
        if (popup instanceof PDFRef) removed.push(popup);
      }
    }
    if (!taken.size) return;
    const kept = [];
    for (let k = 0; k < annots.size(); k++) {
      const entry = annots.get(k);
      const key = entryKey(entry);
      if (!taken.has(key) && !popups.has(key)) kept.push(entry);
    }
    if (kept.length) page.node.set(annotKey('Annots'), doc.context.obj(kept));
    else page.node.delete(annotKey('Annots'));
  });
  return { byPage, removed };
}

/**
 * Deletes the objects that only the taken annotations referred to (their popups and appearance
 * streams), so a comment deleted in the overlay does not live on unseen in the saved file and
 * repeated reloads do not pile up copies.
 */
export function dropOrphans(doc, removed) {
  if (!removed.length) return;
  const { context } = doc;
  const info = context.trailerInfo;
  const live = reachableRefs(context, [info.Root, info.Info, info.Encrypt, info.ID].filter(Boolean));
  const byTag = new Map(context.enumerateIndirectObjects().map(([ref]) => [ref.toString(), ref]));
  for (const tag of reachableRefs(context, removed)) {
    if (!live.has(tag) && byTag.has(tag)) context.delete(byTag.get(tag));
  }
}

/** Whether a page whose renderer lists these annotations may hold comments the overlay takes
 *  over (its picture must then wait until they are read). */
export function mayHoldComments(annotations) {
  return (annotations || []).some((a) => a && IMPORT_TYPES.includes(a.subtype));
}

/** Whether the file's objects may hold comments the overlay takes over: false only when no
 *  object of it is an annotation of those types, which a look through its objects shows without
 *  parsing it. */
export async function fileMayHoldComments(bytes) {
  const values = await valuesOfKeys(bytes, ['Subtype']);
  return !values || [...values.get('Subtype')].some((v) => v === null || IMPORT_TYPES.includes(v));
}

/** Moves the file's comment annotations into `state.annos`; answers the bytes without them
 *  (the same bytes when nothing was taken or the file cannot be parsed). `parsed`, when given,
 *  is {doc, write} or {read, write}: the file already read (the comments are taken out of it in
 *  place), or how to read it, and how to write it afterwards; otherwise the bytes are read and
 *  written here. A file without comments is not read at all. */
export async function importAnnots(bytes, parsed) {
  lastImportCount = 0;
  let doc = parsed && parsed.doc;
  let found;
  try {
    if (!doc && !(await fileMayHoldComments(bytes))) return bytes;
    if (!doc) doc = parsed && parsed.read ? await parsed.read() : await parsePdf(bytes, { updateMetadata: false });
    found = collectComments(doc);
  } catch (err) {
    logCaught('reading comments from the file', err); // the renderer reports the damage
    return bytes;
  }
  const { byPage, removed } = found;
  const pages = Object.keys(byPage);
  if (!pages.length) return bytes;
  dropOrphans(doc, removed);
  const out = parsed ? await parsed.write() : await writePdf(doc);
  for (const i of pages) {
    const list = (state.annos[i] = state.annos[i] || []);
    for (const rec of byPage[i]) list.push({ id: nextUid(), ...rec });
    lastImportCount += byPage[i].length;
  }
  return out;
}
