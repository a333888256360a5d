// A PDF of some of a document's pages (extract, split), made from the document with the other
// pages removed, as a delete would: the catalog stays, with its bookmarks kept where they lead
// to a kept page, form fields kept where they have a widget on a kept page, page labels as the
// kept pages had them, and the tag structure, XMP metadata, attachments, named destinations and
// optional-content settings (hidden layers stay hidden). What only removed pages used is not
// written; a reference to a removed page that stays (a structure element, a link) becomes null.
// The document itself is not changed, so one parse serves every part of a split.
import {
  PDFArray, PDFContext, PDFDict, PDFHexString, PDFName, PDFNull, PDFNumber, PDFRef, PDFStream, PDFStreamWriter, PDFString,
} from 'pdf-lib';
import { readPageLabels, writePageLabels } from './page-labels.js';

// Attributes a page may take from the page-tree nodes above it; a kept page gets them itself,
// because the kept pages hang directly under a new root.
export const INHERITED_PAGE_KEYS = ['Resources', 'MediaBox', 'CropBox', 'Rotate'].map((k) => PDFName.of(k));
// A bookmark tree deeper than this is taken to be broken (or a loop).
const MAX_DEPTH = 64;

const N = (name) => PDFName.of(name);

/** The bytes of a new PDF holding pages `indices` of `doc`, in that order. */
export async function pagesFile(doc, indices) {
  const subset = new Subset(doc, [...new Set(indices)].filter((i) => i >= 0 && i < doc.getPageCount()));
  return subset.write();
}

class Subset {
  constructor(doc, indices) {
    this.doc = doc;
    this.src = doc.context;
    const pages = doc.getPages();
    this.indices = indices;
    this.keptPages = indices.map((i) => pages[i]);
    this.kept = new Set(this.keptPages.map((p) => p.ref.toString()));
    this.removed = new Set(pages.map((p) => p.ref.toString()).filter((r) => !this.kept.has(r)));
    this.out = PDFContext.create();
    this.out.largestObjectNumber = this.src.largestObjectNumber;
    this.done = new Set();
    this.queue = [];
    this.keptAnnots = new Set();
    for (const page of this.keptPages) {
      const annots = page.node.lookupMaybe(N('Annots'), PDFArray);
      if (annots) for (let k = 0; k < annots.size(); k++) this.keptAnnots.add(String(annots.get(k)));
    }
  }

  async write() {
    const { src, out } = this;
    const rootRef = src.trailerInfo.Root;
    const pagesRef = out.nextRef();
    this.writePages(pagesRef, readPageLabels(this.doc));
    this.place(rootRef, this.catalog(pagesRef));
    const { Info, ID } = src.trailerInfo;
    if (Info instanceof PDFRef) this.queue.push(Info);
    this.drain();
    out.trailerInfo = { Root: rootRef, Info: Info instanceof PDFRef ? Info : undefined, ID: ID ? this.scrub(ID) : undefined };
    this.drain();
    return PDFStreamWriter.forContext(out, Infinity).serializeToBuffer();
  }

  /** The kept pages, each with what it inherited, under one new page-tree root. */
  writePages(pagesRef, labels) {
    const kids = [];
    for (const page of this.keptPages) {
      const node = page.node.clone(this.out);
      for (const key of INHERITED_PAGE_KEYS) {
        if (!node.has(key)) {
          const value = page.node.getInheritableAttribute(key);
          if (value !== undefined) node.set(key, value);
        }
      }
      node.set(N('Parent'), pagesRef);
      this.place(page.ref, node);
      kids.push(page.ref);
    }
    this.done.add(pagesRef.toString());
    this.out.assign(pagesRef, this.out.obj({ Type: 'Pages', Kids: kids, Count: kids.length }));
    this.labels = labels ? this.indices.map((i) => labels[i]) : null;
  }

  /** The catalog with the page tree, labels, bookmarks, form and destinations of the subset. */
  catalog(pagesRef) {
    const catalog = this.doc.catalog.clone(this.out);
    catalog.set(N('Pages'), pagesRef);
    const withLabels = { catalog, context: this.out, getPageCount: () => this.keptPages.length };
    catalog.delete(N('PageLabels'));
    if (this.labels) writePageLabels(withLabels, this.labels);
    const outlines = this.outlines();
    if (outlines) catalog.set(N('Outlines'), outlines);
    else catalog.delete(N('Outlines'));
    const form = this.form();
    if (form) catalog.set(N('AcroForm'), form);
    else catalog.delete(N('AcroForm'));
    this.destinations(catalog);
    if (this.targetRemoved(this.doc.catalog.get(N('OpenAction')))) catalog.delete(N('OpenAction'));
    return catalog;
  }

  // ---- references --------------------------------------------------------------------------

  isRemoved(value) {
    return value instanceof PDFRef && this.removed.has(value.toString());
  }

  /** A value with every reference to a removed page made null (a copy only where one was
   *  changed); every other reference is queued to be written. */
  scrub(value) {
    if (this.isRemoved(value)) return PDFNull;
    if (value instanceof PDFRef) {
      this.queue.push(value);
      return value;
    }
    if (value instanceof PDFArray) {
      let copy = null;
      for (let k = 0; k < value.size(); k++) {
        const item = value.get(k);
        const clean = this.scrub(item);
        if (clean !== item) {
          copy = copy || value.clone(this.out);
          copy.set(k, clean);
        }
      }
      return copy || value;
    }
    if (value instanceof PDFDict) {
      let copy = null;
      for (const [key, item] of value.entries()) {
        const clean = this.scrub(item);
        if (clean !== item) {
          copy = copy || value.clone(this.out);
          copy.set(key, clean);
        }
      }
      return copy || value;
    }
    if (value instanceof PDFStream) {
      const dict = this.scrub(value.dict);
      if (dict === value.dict) return value;
      const copy = value.clone(this.out);
      for (const [key, item] of dict.entries()) copy.dict.set(key, item);
      return copy;
    }
    return value;
  }

  /** Writes `object` (scrubbed) as the subset's object `ref`. */
  place(ref, object) {
    this.done.add(ref.toString());
    this.out.assign(ref, this.scrub(object));
  }

  /** Writes every queued object that is not written yet, and what they refer to. */
  drain() {
    while (this.queue.length) {
      const ref = this.queue.pop();
      const tag = ref.toString();
      if (this.done.has(tag)) continue;
      this.done.add(tag);
      const object = this.src.lookup(ref);
      if (object !== undefined) this.out.assign(ref, this.scrub(object));
    }
  }

  // ---- destinations ------------------------------------------------------------------------

  /** The named destinations: name → destination (an array, or a dictionary with /D). */
  namedDestinations() {
    if (this.named) return this.named;
    const named = new Map();
    const old = this.doc.catalog.lookupMaybe(N('Dests'), PDFDict);
    if (old) for (const [key, value] of old.entries()) named.set(key.decodeText(), value);
    const names = this.doc.catalog.lookupMaybe(N('Names'), PDFDict);
    const tree = names && names.lookupMaybe(N('Dests'), PDFDict);
    if (tree) for (const [key, value] of nameTreeEntries(tree)) named.set(key, value);
    this.named = named;
    return named;
  }

  /** The page a destination (array, name, string, or dictionary with /D) leads to, or null. */
  destinationPage(dest, depth = 0) {
    const value = dest instanceof PDFRef ? this.src.lookup(dest) : dest;
    if (depth > 4 || value === undefined || value === null) return null;
    if (value instanceof PDFArray) return value.size() ? value.get(0) : null;
    if (value instanceof PDFDict) return this.destinationPage(value.get(N('D')), depth + 1);
    if (value instanceof PDFName || value instanceof PDFString || value instanceof PDFHexString) {
      return this.destinationPage(this.namedDestinations().get(value.decodeText()), depth + 1);
    }
    return null;
  }

  /** The page that a bookmark, link or open action goes to ({Dest} or a GoTo {A}), or null. */
  targetOf(item) {
    const value = item instanceof PDFRef ? this.src.lookup(item) : item;
    if (value instanceof PDFArray) return this.destinationPage(value);
    if (!(value instanceof PDFDict)) return null;
    if (value.has(N('Dest'))) return this.destinationPage(value.get(N('Dest')));
    const action = value.lookup(N('A'));
    const act = action instanceof PDFDict ? action : value.has(N('S')) ? value : null;
    if (act && act.lookup(N('S')) === N('GoTo')) return this.destinationPage(act.get(N('D')));
    return null;
  }

  targetRemoved(item) {
    return this.isRemoved(this.targetOf(item));
  }

  /** Named destinations that lead to a kept page (or to no page at all) stay. */
  destinations(catalog) {
    const keep = (value) => !this.isRemoved(this.destinationPage(value));
    const old = this.doc.catalog.lookupMaybe(N('Dests'), PDFDict);
    if (old) {
      const dests = this.out.obj({});
      for (const [key, value] of old.entries()) if (keep(value)) dests.set(key, value);
      catalog.set(N('Dests'), dests);
    }
    const names = this.doc.catalog.lookupMaybe(N('Names'), PDFDict);
    const tree = names && names.lookupMaybe(N('Dests'), PDFDict);
    if (!tree) return;
    const flat = [];
    for (const [key, value] of nameTreeEntries(tree)) if (keep(value)) flat.push(PDFHexString.fromText(key), value);
    const copy = names.clone(this.out);
    copy.set(N('Dests'), this.out.obj({ Names: flat }));
    catalog.set(N('Names'), copy);
  }

  // ---- bookmarks ---------------------------------------------------------------------------

  /** The bookmark tree of the kept pages, written as new objects; null when none is left. */
  outlines() {
    const root = this.doc.catalog.lookupMaybe(N('Outlines'), PDFDict);
    if (!root) return null;
    const rootRef = this.out.nextRef();
    const children = this.outlineChildren(root, rootRef, 0);
    if (!children.length) return null;
    const dict = root.clone(this.out);
    this.linkChildren(dict, children);
    dict.set(N('Count'), this.out.obj(children.reduce((n, c) => n + 1 + Math.max(0, c.count), 0)));
    this.done.add(rootRef.toString());
    this.out.assign(rootRef, this.scrub(dict));
    return rootRef;
  }

  /** The kept children of an outline node: [{ref, dict, count}], their dictionaries not yet written. */
  outlineChildren(node, parentRef, depth) {
    const out = [];
    if (depth > MAX_DEPTH) return out;
    const seen = new Set();
    let ref = node.get(N('First'));
    while (ref instanceof PDFRef && !seen.has(ref.toString())) {
      seen.add(ref.toString());
      const item = this.src.lookup(ref);
      if (!(item instanceof PDFDict)) break;
      const newRef = this.out.nextRef();
      const children = this.outlineChildren(item, newRef, depth + 1);
      const target = this.targetOf(item);
      const leadsAway = this.isRemoved(target);
      if (!leadsAway || children.length) {
        const dict = item.clone(this.out);
        if (leadsAway) {
          dict.delete(N('Dest'));
          dict.delete(N('A'));
        }
        dict.set(N('Parent'), parentRef);
        this.linkChildren(dict, children);
        const shown = item.lookupMaybe(N('Count'), PDFNumber);
        const open = !shown || shown.asNumber() >= 0;
        const below = children.reduce((n, c) => n + 1 + Math.max(0, c.count), 0);
        const count = children.length ? (open ? below : -below) : 0;
        if (children.length) dict.set(N('Count'), this.out.obj(count));
        else dict.delete(N('Count'));
        out.push({ ref: newRef, dict, count });
      }
      ref = item.get(N('Next'));
    }
    out.forEach((child, k) => {
      if (k > 0) child.dict.set(N('Prev'), out[k - 1].ref);
      else child.dict.delete(N('Prev'));
      if (k + 1 < out.length) child.dict.set(N('Next'), out[k + 1].ref);
      else child.dict.delete(N('Next'));
      this.done.add(child.ref.toString());
      this.out.assign(child.ref, this.scrub(child.dict));
    });
    return out;
  }

  linkChildren(dict, children) {
    if (children.length) {
      dict.set(N('First'), children[0].ref);
      dict.set(N('Last'), children[children.length - 1].ref);
    } else {
      dict.delete(N('First'));
      dict.delete(N('Last'));
    }
  }

  // ---- form fields -------------------------------------------------------------------------

  /** The form with the fields that keep a widget on a kept page; null when none is left. */
  form() {
    const form = this.doc.catalog.lookupMaybe(N('AcroForm'), PDFDict);
    if (!form) return null;
    const fields = form.lookupMaybe(N('Fields'), PDFArray);
    const kept = fields ? this.keptFields(fields, 0) : [];
    if (!kept.length) return null;
    const copy = form.clone(this.out);
    copy.set(N('Fields'), this.out.obj(kept));
    return copy;
  }

  /** The references of the fields of `list` that keep a widget on a kept page; a field whose
   *  kids changed is written anew under its own reference. */
  keptFields(list, depth) {
    const out = [];
    if (depth > MAX_DEPTH) return out;
    for (let k = 0; k < list.size(); k++) {
      const ref = list.get(k);
      const field = this.src.lookup(ref);
      if (!(field instanceof PDFDict)) continue;
      const kids = field.lookupMaybe(N('Kids'), PDFArray);
      if (!kids) {
        if (this.keptAnnots.has(String(ref))) out.push(ref);
        continue;
      }
      const keptKids = this.keptFields(kids, depth + 1);
      if (!keptKids.length) continue;
      if (keptKids.length !== kids.size() && ref instanceof PDFRef) {
        const copy = field.clone(this.out);
        copy.set(N('Kids'), this.out.obj(keptKids));
        this.place(ref, copy);
      }
      out.push(ref);
    }
    return out;
  }
}

/** [text key, value] entries of a name tree (its /Names and its /Kids, in order). */
export function nameTreeEntries(node, out = [], depth = 0, seen = new Set()) {
  if (!(node instanceof PDFDict) || depth > MAX_DEPTH || seen.has(node)) return out;
  seen.add(node);
  const names = node.lookupMaybe(N('Names'), PDFArray);
  if (names) {
    for (let k = 0; k + 1 < names.size(); k += 2) {
      const key = names.lookup(k);
      if (key instanceof PDFString || key instanceof PDFHexString) out.push([key.decodeText(), names.get(k + 1)]);
    }
  }
  const kids = node.lookupMaybe(N('Kids'), PDFArray);
  if (kids) for (let k = 0; k < kids.size(); k++) nameTreeEntries(kids.lookup(k), out, depth + 1, seen);
  return out;
}
