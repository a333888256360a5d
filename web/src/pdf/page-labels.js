// Page labels ("i", "ii", "1", "A-3" …) travel with their pages: when pages are deleted, moved,
// inserted or extracted, every page keeps the label it had and /PageLabels is written anew for
// the new order. A page that had none (a blank page, a page of a file without labels) is
// numbered by its position, in decimal, so that a labelled document stays labelled throughout.
import { PDFArray, PDFDict, PDFHexString, PDFName, PDFNumber, PDFPageLeaf, PDFString } from 'pdf-lib';

// A number tree deeper than this is taken to be broken (or a loop).
const MAX_TREE_DEPTH = 32;

const KEY = {
  labels: PDFName.of('PageLabels'),
  nums: PDFName.of('Nums'),
  kids: PDFName.of('Kids'),
  style: PDFName.of('S'),
  prefix: PDFName.of('P'),
  start: PDFName.of('St'),
};

/** [start page index, label dictionary] pairs of a number tree, in key order. */
function numberTreeEntries(context, node, out = [], depth = 0, seen = new Set()) {
  if (!(node instanceof PDFDict) || depth > MAX_TREE_DEPTH || seen.has(node)) return out;
  seen.add(node);
  const nums = node.lookupMaybe(KEY.nums, PDFArray);
  if (nums) {
    for (let k = 0; k + 1 < nums.size(); k += 2) {
      const key = nums.lookup(k);
      const value = nums.lookup(k + 1);
      if (key instanceof PDFNumber && value instanceof PDFDict) out.push([key.asNumber(), value]);
    }
  }
  const kids = node.lookupMaybe(KEY.kids, PDFArray);
  if (kids) for (let k = 0; k < kids.size(); k++) numberTreeEntries(context, kids.lookup(k), out, depth + 1, seen);
  return out.sort((a, b) => a[0] - b[0]);
}

function labelOf(dict, offset) {
  const style = dict.lookupMaybe(KEY.style, PDFName);
  const prefix = dict.lookup(KEY.prefix);
  const start = dict.lookupMaybe(KEY.start, PDFNumber);
  const label = { number: (start ? start.asNumber() : 1) + offset };
  if (style) label.style = style.decodeText();
  if (prefix instanceof PDFString || prefix instanceof PDFHexString) label.prefix = prefix.decodeText();
  return label;
}

/** The label of every page of `doc` ({style, prefix, number}; null for a page before the first
 *  range), or null when the document has no page labels. */
export function readPageLabels(doc) {
  const tree = doc.catalog.lookupMaybe(KEY.labels, PDFDict);
  if (!tree) return null;
  const ranges = numberTreeEntries(doc.context, tree);
  const count = doc.getPageCount();
  const labels = new Array(count).fill(null);
  let r = -1;
  for (let i = 0; i < count; i++) {
    while (r + 1 < ranges.length && ranges[r + 1][0] <= i) r += 1;
    if (r >= 0) labels[i] = labelOf(ranges[r][1], i - ranges[r][0]);
  }
  return labels;
}

function continues(prev, label) {
  return !!prev && prev.style === label.style && prev.prefix === label.prefix && label.number === prev.number + 1;
}

/** Writes `labels` (one per page, in page order; null for a page without one) as the document's
 *  /PageLabels, a range wherever the numbering does not simply go on. No label at all removes
 *  them. */
export function writePageLabels(doc, labels) {
  if (!labels.some(Boolean)) {
    doc.catalog.delete(KEY.labels);
    return;
  }
  const { context } = doc;
  const nums = [];
  let prev = null;
  labels.forEach((given, i) => {
    const label = given || { style: 'D', number: i + 1 };
    if (!continues(prev, label)) {
      const dict = context.obj({});
      if (label.style) dict.set(KEY.style, PDFName.of(label.style));
      if (label.prefix !== undefined) dict.set(KEY.prefix, PDFHexString.fromText(label.prefix));
      if (label.number !== 1) dict.set(KEY.start, PDFNumber.of(label.number));
      nums.push(PDFNumber.of(i), dict);
    }
    prev = label;
  });
  doc.catalog.set(KEY.labels, context.obj({ Nums: nums }));
}

// The labels of the pages of documents being changed, by page object, so that they follow the
// page objects through a change however the change rearranges them.
const carried = new WeakMap();

/** Notes the label of every page of `doc` before it is changed. */
export function noteLabels(doc) {
  const labels = readPageLabels(doc);
  const byPage = new Map();
  pageRefs(doc).forEach((ref, i) => byPage.set(ref.toString(), labels ? labels[i] : null));
  carried.set(doc, { byPage, any: !!labels });
}

/** Pages added to `doc` from another document bring their labels (`labels`, one per page, or
 *  null when that document has none). */
export function carryLabels(doc, pages, labels) {
  const note = carried.get(doc);
  if (!note || !labels) return;
  pages.forEach((page, k) => note.byPage.set(page.ref.toString(), labels[k]));
  note.any = note.any || labels.some(Boolean);
}

/** The references of the document's pages, in order, read from its page tree (pdf-lib's own
 *  page list is not brought up to date when a page is removed). */
export function pageRefs(doc) {
  const refs = [];
  doc.catalog.Pages().traverse((node, ref) => {
    if (node instanceof PDFPageLeaf) refs.push(ref);
  });
  return refs;
}

/** Writes the labels noted for `doc`'s pages in their new order (nothing when no page had one). */
export function relabel(doc) {
  const note = carried.get(doc);
  if (!note || !note.any) return;
  const labels = pageRefs(doc).map((ref) => note.byPage.get(ref.toString()) ?? null);
  writePageLabels({ catalog: doc.catalog, context: doc.context }, labels);
}
