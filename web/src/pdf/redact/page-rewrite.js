// A rebuilt page written with pdf-lib: its old content gone, its look as one picture, its kept
// text as invisible runs over it, and the annotations under the marks removed together with
// everything that still led to them (their pop-ups, their form fields, the page's structure
// elements). No DOM here.
import {
  PDFArray, PDFDict, PDFName, PDFNull, PDFNumber, PDFRef, TextRenderingMode,
  beginText, concatTransformationMatrix, drawObject, endText, popGraphicsState, pushGraphicsState,
  setCharacterSqueeze, setFontAndSize, setTextMatrix, setTextRenderingMode, showText,
} from 'pdf-lib';
import { affineOf, pageGeom, unmapperOf } from '../geometry.js';
import { stripPageHidden } from './hidden-info.js';

const N = (name) => PDFName.of(name);
// A field tree or structure tree deeper than this is taken to be broken (or a loop).
const MAX_DEPTH = 64;
// Size of the invisible text relative to a run's box height, and where its baseline sits.
export const RUN_SIZE = 0.86;
export const RUN_BASE = 0.82;
// A run's box reaches this far below and above its baseline, in glyph heights (as find's match
// boxes do); a run's box height is their sum.
export const RUN_BELOW = 0.22;
export const RUN_ABOVE = 0.92;
// Horizontal scaling of an invisible run is kept within these per cents.
const SQUEEZE_MIN = 10;
const SQUEEZE_MAX = 1000;

/** A number rounded to 3 decimals, as every operand of a rebuilt page is written. */
export function r3(v) {
  return Math.round(v * 1000) / 1000;
}

/** Whether two boxes {x, y, w, h} overlap with some area (touching edges do not count). */
export function overlapsStrict(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/** An annotation's Rect in the page's displayed space as {x, y, w, h}, or null without one. */
export function annotDisplayBox(annot, unmap) {
  const rect = annot.lookup(N('Rect'));
  if (!(rect instanceof PDFArray) || rect.size() < 4) return null;
  const v = [0, 1, 2, 3].map((k) => {
    const n = rect.lookup(k);
    return n instanceof PDFNumber ? n.asNumber() : NaN;
  });
  if (v.some((x) => !Number.isFinite(x))) return null;
  const corners = [unmap(v[0], v[1]), unmap(v[2], v[3]), unmap(v[0], v[3]), unmap(v[2], v[1])];
  const xs = corners.map((c) => c.x);
  const ys = corners.map((c) => c.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}

/**
 * Removes from a page the annotations under its marks: entries that are not dictionaries or have
 * no Rect, and every annotation whose box overlaps a mark, with the pop-ups of removed
 * annotations. Other pop-ups stay. Answers the references of the removed annotations.
 */
export function dropMarkedAnnots(page, marks) {
  const removed = new Set();
  const annots = page.node.lookup(N('Annots'));
  if (!marks.length || !(annots instanceof PDFArray)) return removed;
  const unmap = unmapperOf(pageGeom(page).map);
  const kept = [];
  const entries = annots.asArray().map((value) => ({ value, dict: page.doc.context.lookup(value) }));
  const isPopup = (dict) => dict.lookup(N('Subtype')) === N('Popup');
  const gone = new Set();
  for (const entry of entries) {
    const { dict } = entry;
    if (!(dict instanceof PDFDict)) gone.add(entry);
    else if (isPopup(dict)) continue;
    else {
      const box = annotDisplayBox(dict, unmap);
      if (!box || marks.some((m) => overlapsStrict(box, m))) gone.add(entry);
    }
  }
  const goneDicts = new Set([...gone].map((e) => e.dict));
  const popupsOfGone = new Set([...goneDicts].filter((d) => d instanceof PDFDict).map((d) => d.get(N('Popup'))).filter(Boolean));
  for (const entry of entries) {
    const { value, dict } = entry;
    const orphanPopup = dict instanceof PDFDict && isPopup(dict)
      && (popupsOfGone.has(value) || goneDicts.has(page.doc.context.lookup(dict.get(N('Parent')))));
    if (gone.has(entry) || orphanPopup) {
      if (value instanceof PDFRef) removed.add(value);
    } else {
      kept.push(value);
    }
  }
  if (kept.length) page.node.set(N('Annots'), page.doc.context.obj(kept));
  else page.node.delete(N('Annots'));
  return removed;
}

/**
 * Takes removed widgets out of the form's field tree: a field that is itself a removed widget
 * goes, a removed widget leaves its field's Kids, and a field whose kids are all gone goes too.
 */
export function pruneFieldTree(doc, removed) {
  const form = doc.catalog.lookup(N('AcroForm'));
  if (!removed.size || !(form instanceof PDFDict)) return;
  const fields = form.lookup(N('Fields'));
  if (fields instanceof PDFArray) form.set(N('Fields'), doc.context.obj(keptFieldList(doc.context, fields, removed, 0)));
}

function keptFieldList(context, list, removed, depth) {
  const kept = [];
  for (const value of list.asArray()) {
    if (value instanceof PDFRef && removed.has(value)) continue;
    const field = context.lookup(value);
    const kids = field instanceof PDFDict ? field.lookup(N('Kids')) : undefined;
    if (kids instanceof PDFArray && kids.size() && depth < MAX_DEPTH) {
      const keptKids = keptFieldList(context, kids, removed, depth + 1);
      if (!keptKids.length) continue;
      if (keptKids.length !== kids.size()) field.set(N('Kids'), context.obj(keptKids));
    }
    kept.push(value);
  }
  return kept;
}

/**
 * Removes the structure elements of rebuilt pages: content references to those pages and to
 * removed annotations leave their elements, an element left without content goes, and an element
 * that keeps content elsewhere loses its text alternatives (they may describe what was removed).
 * The structure's parent tree and ID tree forget the removed elements, and the rebuilt pages
 * their StructParents.
 */
export function pruneStructure(doc, pageRefs, removedAnnots) {
  const { context } = doc;
  const root = doc.catalog.lookup(N('StructTreeRoot'));
  const freedKeys = new Set();
  const noteKey = (ref, key) => {
    const dict = context.lookup(ref);
    const value = dict instanceof PDFDict ? dict.lookup(N(key)) : undefined;
    if (value instanceof PDFNumber) freedKeys.add(value.asNumber());
    if (dict instanceof PDFDict && pageRefs.has(ref)) dict.delete(N(key));
  };
  for (const ref of pageRefs) noteKey(ref, 'StructParents');
  for (const ref of removedAnnots) noteKey(ref, 'StructParent');
  if (!(root instanceof PDFDict) || (!pageRefs.size && !removedAnnots.size)) return;
  const pruner = new StructurePruner(context, pageRefs, removedAnnots, freedKeys);
  const kids = root.get(N('K'));
  if (kids !== undefined) {
    const kept = pruner.keptKids(kids, null, 0);
    if (kept === null) root.delete(N('K'));
    else root.set(N('K'), kept);
  }
  const parentTree = root.lookup(N('ParentTree'));
  if (parentTree instanceof PDFDict) pruner.pruneTree(parentTree, 'Nums', 0);
  const idTree = root.lookup(N('IDTree'));
  if (idTree instanceof PDFDict) pruner.pruneTree(idTree, 'Names', 0);
}

class StructurePruner {
  constructor(context, pageRefs, removedAnnots, freedKeys) {
    this.context = context;
    this.pages = pageRefs;
    this.annots = removedAnnots;
    this.freedKeys = freedKeys; // parent-tree keys of the rebuilt pages and removed annotations
    this.gone = new Set(); // removed elements, by reference and by dictionary
  }

  onRebuiltPage(pg) {
    return pg instanceof PDFRef && this.pages.has(pg);
  }

  /** A kids value (one kid or an array) with what stays, or null when nothing stays. */
  keptKids(kids, pg, depth) {
    const list = kids instanceof PDFArray ? kids.asArray() : [kids];
    const kept = list.filter((kid) => this.keepKid(kid, pg, depth));
    if (!kept.length) return null;
    if (kids instanceof PDFArray) return kept.length === list.length ? kids : this.context.obj(kept);
    return kids;
  }

  keepKid(kid, pg, depth) {
    if (kid instanceof PDFNumber) return !this.onRebuiltPage(pg); // a marked-content id on pg
    const dict = this.context.lookup(kid);
    if (!(dict instanceof PDFDict)) return true;
    const type = dict.lookup(N('Type'));
    const kidPg = dict.get(N('Pg')) || pg;
    if (type === N('MCR')) return !this.onRebuiltPage(kidPg);
    if (type === N('OBJR')) {
      const obj = dict.get(N('Obj'));
      return !this.onRebuiltPage(kidPg) && !(obj instanceof PDFRef && this.annots.has(obj));
    }
    return this.keepElement(kid, dict, kidPg, depth);
  }

  keepElement(ref, element, pg, depth) {
    const kids = element.get(N('K'));
    const ownPageRebuilt = this.onRebuiltPage(pg);
    let kept = kids;
    if (kids !== undefined && depth < MAX_DEPTH) kept = this.keptKids(kids, pg, depth + 1);
    const empty = kids === undefined ? ownPageRebuilt : kept === null;
    if (empty) {
      this.gone.add(ref);
      this.gone.add(element);
      return false;
    }
    if (kept !== kids) element.set(N('K'), kept);
    if (kept !== kids || ownPageRebuilt) {
      for (const key of ['ActualText', 'Alt', 'E']) element.delete(N(key));
    }
    return true;
  }

  isGone(value) {
    return this.gone.has(value) || (value instanceof PDFRef && this.gone.has(this.context.lookup(value)));
  }

  /** A number tree (parent tree) or name tree (ID tree) without the removed elements; in the
   *  parent tree's arrays a removed element becomes null, since the arrays are indexed. */
  pruneTree(node, key, depth) {
    const pairs = node.lookup(N(key));
    if (pairs instanceof PDFArray) {
      const out = [];
      for (let k = 0; k + 1 < pairs.size(); k += 2) {
        const keyValue = pairs.lookup(k);
        if (keyValue instanceof PDFNumber && this.freedKeys.has(keyValue.asNumber())) continue;
        const value = pairs.get(k + 1);
        const resolved = this.context.lookup(value);
        if (resolved instanceof PDFArray) {
          resolved.asArray().forEach((item, j) => {
            if (this.isGone(item)) resolved.set(j, PDFNull);
          });
          out.push(pairs.get(k), value);
        } else if (!this.isGone(value)) {
          out.push(pairs.get(k), value);
        }
      }
      node.set(N(key), this.context.obj(out));
    }
    const kids = node.lookup(N('Kids'));
    if (kids instanceof PDFArray && depth < MAX_DEPTH) {
      for (let k = 0; k < kids.size(); k++) {
        const kid = kids.lookup(k);
        if (kid instanceof PDFDict) this.pruneTree(kid, key, depth + 1);
      }
    }
  }
}

/**
 * Where and how big a kept run is written: {matrix (the text matrix in displayed space), size,
 * len (its length along its baseline)}. A run without its own direction is horizontal: written
 * from its box's left edge on `base`, as tall as 0.86 of its box.
 */
export function runGeometry(run) {
  if (run.matrix) return run;
  return { matrix: [1, 0, 0, -1, run.x0, run.base], size: RUN_SIZE * (run.y1 - run.y0), len: run.x1 - run.x0 };
}

/** A kept run's text as the font can write it: control characters become spaces. */
export function writableText(text) {
  return String(text).replace(/[\u0000-\u001f\u007f]/g, ' ');
}

/**
 * Replaces a page's content with `image` (a pdf-lib embedded picture) drawn over the whole
 * displayed page and `runs` ({t, x0, y0, x1, y1, base} in displayed space, with `matrix`, `size`
 * and `len` when they do not run left to right: `runGeometry`) written as invisible text in
 * `font`. The page's thumbnail, page-piece data, metadata and actions go with the old
 * content.
 */
export function rewritePage(doc, page, image, runs, font) {
  const { context } = doc;
  const geom = pageGeom(page);
  const toPdf = affineOf(geom.map).map(r3);
  page.node.set(N('Resources'), context.obj({}));
  stripPageHidden(page.node);
  const picture = page.node.newXObject('TarvoPage', image.ref);
  const ops = [
    pushGraphicsState(),
    concatTransformationMatrix(...toPdf),
    concatTransformationMatrix(r3(geom.DW), 0, 0, r3(-geom.DH), 0, r3(geom.DH)),
    drawObject(picture),
    popGraphicsState(),
  ];
  const texts = runs.map((run) => ({ ...run, t: writableText(run.t) })).filter((run) => run.t.trim());
  if (texts.length) {
    const name = page.node.newFontDictionary('TarvoText', font.ref);
    ops.push(pushGraphicsState(), concatTransformationMatrix(...toPdf), beginText(), setTextRenderingMode(TextRenderingMode.Invisible));
    for (const run of texts) {
      const { matrix, len, size: runSize } = runGeometry(run);
      const size = Math.max(1, runSize);
      const natural = font.widthOfTextAtSize(run.t, size);
      const squeeze = natural > 0 ? Math.min(SQUEEZE_MAX, Math.max(SQUEEZE_MIN, (100 * len) / natural)) : 100;
      ops.push(
        setFontAndSize(name, r3(size)),
        setCharacterSqueeze(r3(squeeze)),
        setTextMatrix(...matrix.map(r3)),
        showText(font.encodeText(run.t)),
      );
    }
    ops.push(endText(), popGraphicsState());
  }
  page.node.set(N('Contents'), context.obj([context.register(context.contentStream(ops))]));
  // pdf-lib gives a page it writes to an annotation list; an empty one says nothing.
  const annots = page.node.lookup(N('Annots'));
  if (annots instanceof PDFArray && !annots.size()) page.node.delete(N('Annots'));
}
