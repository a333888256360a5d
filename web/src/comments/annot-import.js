// On every load the standard comment annotations move out of the file into the overlay as
// editable comments; the next save or structural change writes them again. Everything else on
// a page's annotation list stays in the file untouched: links, form widgets, popups of
// annotations that stay, unknown types, reply threads, stamps of other editors, and annotations
// carrying something the overlay cannot hold (see `keptNative`), so that rewriting never loses
// what another editor wrote.
import { PDFArray, PDFDict, PDFHexString, PDFName, PDFNumber, PDFRef, PDFString } from 'pdf-lib';
import { nextUid, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { pageMap, unmapperOf } from '../pdf/geometry.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { reachableRefs } from '../pdf/reachable.js';
import { HL_ALPHA, NOTE_COLOR, extentOf } from './comments-model.js';

export const IMPORT_TYPES = ['Highlight', 'Underline', 'StrikeOut', 'Ink', 'FreeText', 'Text', 'Square', 'Circle', 'Line', 'Stamp'];

// Annotation flag bits (PDF 32000-1, 12.5.3): the overlay writes Print alone.
export const ANNOT_FLAG_PRINT = 4;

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
 * Whether an annotation carries something the overlay cannot hold and would drop when writing
 * it again: a flag other than Print (hidden, no-print, locked …), an interior colour, a border
 * style or dash, a border effect, rich text, opacity on a kind the overlay draws opaque, line
 * endings other than an arrow at the end, or a callout. Such annotations stay in the file.
 */
export function keptNative(dict, subtype) {
  if ((numberIn(dict, 'F') ?? 0) !== ANNOT_FLAG_PRINT) return true;
  const ic = lookupIn(dict, 'IC', PDFArray);
  if (ic && ic.size() > 0) return true;
  if (lookupIn(dict, 'RC') !== undefined) return true;
  if (hasBorderStyle(dict, subtype)) return true;
  const ca = numberIn(dict, 'CA');
  if (ca !== undefined && ca < 1 && subtype !== 'Highlight' && subtype !== 'Ink') return true;
  if (subtype === 'Line') return !lineEndsHeld(dict);
  if (subtype === 'FreeText') {
    const it = nameIn(dict, 'IT');
    return lookupIn(dict, 'CL') !== undefined || lookupIn(dict, 'LE') !== undefined || (!!it && it !== 'FreeText');
  }
  return false;
}

/** Dashes, a style other than solid, a cloudy border effect, rounded corners, or (for the
 *  kinds the overlay strokes) an invisible zero-width border. */
export function hasBorderStyle(dict, subtype) {
  const bs = lookupIn(dict, 'BS', PDFDict);
  if (bs) {
    const s = nameIn(bs, 'S');
    if ((s && s !== 'S') || lookupIn(bs, 'D') !== undefined) return true;
    if (numberIn(bs, 'W') === 0 && ['Square', 'Circle', 'Line', 'Ink'].includes(subtype)) return true;
  }
  const border = numbersIn(dict, 'Border');
  if (border && (border.length > 3 || border[0] || border[1])) return true;
  if (border && !bs && border[2] === 0 && ['Square', 'Circle', 'Line', 'Ink'].includes(subtype)) return true;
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

/** The records of one annotation (none when it cannot be converted). */
export function convertAnnot(dict, subtype, unmap, rect) {
  const color = hexOfRgb(numbersIn(dict, 'C'));
  const contents = textIn(dict, 'Contents');
  const bs = lookupIn(dict, 'BS', PDFDict);
  const W = bs ? numberIn(bs, 'W') : undefined;
  const ca = numberIn(dict, 'CA');
  const remark = contents ? { contents } : {};
  const box = displayExtent(unmap, cornersOf(rect));

  switch (subtype) {
    case 'Highlight':
    case 'Underline':
    case 'StrikeOut': {
      const q = numbersIn(dict, 'QuadPoints') ?? cornersOf(rect);
      const rects = [];
      for (let k = 0; k + 8 <= q.length; k += 8) {
        const e = displayExtent(unmap, q.slice(k, k + 8));
        if ([e.x, e.y, e.X, e.Y].every(Number.isFinite)) rects.push({ x: e.x, y: e.y, w: e.X - e.x, h: e.Y - e.y });
      }
      if (!rects.length) return [];
      const rec = { type: 'highlight', color: color || '#ffe14d', rects, ...remark };
      if (subtype === 'Underline') rec.mark = 'underline';
      else if (subtype === 'StrikeOut') rec.mark = 'strike';
      else rec.alpha = ca !== undefined && ca < 1 ? ca : HL_ALPHA;
      return [rec];
    }
    case 'Ink': {
      const list = lookupIn(dict, 'InkList', PDFArray);
      if (!list) return [];
      const out = [];
      for (let k = 0; k < list.size(); k++) {
        const path = list.lookup(k);
        if (!(path instanceof PDFArray)) continue;
        const nums = numbersOf(path);
        const pts = [];
        for (let j = 0; j + 1 < nums.length; j += 2) pts.push(unmap(nums[j], nums[j + 1]));
        if (pts.length < 2 || pts.some((p) => !Number.isFinite(p.x) || !Number.isFinite(p.y))) continue;
        const rec = { type: 'stroke', color: color || '#2b50e0', width: W || 1, pts, ...remark };
        if (ca !== undefined && ca < 1) rec.alpha = ca;
        out.push(rec);
      }
      return out;
    }
    case 'FreeText': {
      const da = textIn(dict, 'DA');
      const size = Number((/([-+]?[\d.]+)\s+Tf\b/.exec(da) || [])[1]) || 12;
      const rg = /([-+]?[\d.]+)\s+([-+]?[\d.]+)\s+([-+]?[\d.]+)\s+rg\b/.exec(da);
      const daColor = rg ? hexOfRgb([Number(rg[1]), Number(rg[2]), Number(rg[3])]) : undefined;
      return [{ type: 'text', x: box.x, y: box.y, size, color: daColor || color || '#171a21', text: contents }];
    }
    case 'Text':
      return [{ type: 'note', x: box.x, y: box.y, color: color || NOTE_COLOR, text: contents }];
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
export function takeOver(dict, key, replies, unmap) {
  const subtype = nameIn(dict, 'Subtype');
  if (!IMPORT_TYPES.includes(subtype) || replies.has(key)) return [];
  if (subtype === 'Stamp' && dict.get(annotKey('TarvoLabel')) === undefined) return [];
  const rect = numbersIn(dict, 'Rect');
  if (!rect || rect.length < 4 || !rect.slice(0, 4).every(Number.isFinite)) return [];
  if (keptNative(dict, subtype)) return [];
  return convertAnnot(dict, subtype, unmap, rect.slice(0, 4));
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
    const unmap = unmapperOf(pageMap(page).map);
    const taken = new Set();
    const popups = new Set();
    for (let k = 0; k < annots.size(); k++) {
      const entry = annots.get(k);
      const dict = doc.context.lookup(entry);
      if (!(dict instanceof PDFDict)) continue;
      const key = entryKey(entry);
      const recs = takeOver(dict, key, replies, unmap);
      if (!recs.length) continue;
      const meta = metaOf(dict);
      (byPage[i] = byPage[i] || []).push(...recs.map((r) => ({ ...r, meta })));
      taken.add(key);
      if (entry instanceof PDFRef) removed.push(entry);
      const popup = dict.get(annotKey('Popup'));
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

/** Moves the file's comment annotations into `state.annos`; answers the bytes without them
 *  (the same bytes when nothing was taken or the file cannot be parsed). `parsed`, when given,
 *  is {doc, write}: the file already read (the comments are taken out of it in place) and how
 *  to write it afterwards; otherwise the bytes are read and written here. */
export async function importAnnots(bytes, parsed) {
  lastImportCount = 0;
  let doc = parsed && parsed.doc;
  let found;
  try {
    if (!doc) doc = await parsePdf(bytes, { updateMetadata: false });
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
