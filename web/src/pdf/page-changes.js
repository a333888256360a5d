// Which pages a change to a document moved, added, dropped or redrew, worked out from the page
// objects themselves: the view then keeps every page that only moved (its picture is still
// right) and draws again only the pages whose look may have changed.
import { PDFName, PDFPageLeaf, PDFPageTree } from 'pdf-lib';

// Entries a page-tree node hands down to its pages.
const INHERITED = ['Resources', 'MediaBox', 'CropBox', 'Rotate'].map((k) => PDFName.of(k));
const ACRO_FORM = PDFName.of('AcroForm');
const PAGES = PDFName.of('Pages');

const text = (object) => (object === undefined ? '' : object.toString());

/** The tags ("12 0 R") of the document's pages in page order, read from its page tree. */
export function pageTags(doc) {
  const tags = [];
  doc.catalog.Pages().traverse((node, ref) => {
    if (node instanceof PDFPageLeaf) tags.push(ref.tag);
  });
  return tags;
}

/** What decides the look of pages besides the pages themselves: what the page-tree nodes hand
 *  down, and the form dictionary. Taken before a change, compared after it. */
export function lookContext(doc) {
  const handed = (node) => INHERITED.map((k) => text(node.get(k))).join('|');
  const root = doc.catalog.get(PAGES);
  const nodes = new Map();
  if (root && root.tag) nodes.set(root.tag, handed(doc.catalog.Pages()));
  doc.catalog.Pages().traverse((node, ref) => {
    if (node instanceof PDFPageTree) nodes.set(ref.tag, handed(node));
  });
  return { pages: pageTags(doc), nodes, form: text(doc.catalog.get(ACRO_FORM)) };
}

/**
 * The change of the pages: `prev[i]` is the index page i had before (-1 for a page the change
 * added) and `touched` the pages (new indices) whose look may differ. `before` is the
 * `lookContext` taken before the change; `changed` the [ref, object] pairs the change wrote and
 * `added` the tags among them that are new objects. An altered object that is neither a page, a
 * page-tree node, the catalog nor the document information could be part of any page's look
 * (a content stream, a font, a form field): then every page is taken as touched.
 */
export function pageChange(doc, before, changed, added) {
  const after = pageTags(doc);
  const was = new Map(before.pages.map((tag, i) => [tag, i]));
  const prev = after.map((tag) => (was.has(tag) ? was.get(tag) : -1));
  const everything = () => ({ prev, touched: new Set(after.map((_, i) => i)) });
  const info = doc.context.trailerInfo.Info;
  const infoTag = info && info.tag;
  const rootTag = doc.context.trailerInfo.Root && doc.context.trailerInfo.Root.tag;
  const redrawn = new Set();
  for (const [ref, object] of changed) {
    if (added.has(ref.tag) || ref.tag === infoTag) continue;
    if (object instanceof PDFPageLeaf) {
      redrawn.add(ref.tag);
    } else if (object instanceof PDFPageTree) {
      const handed = INHERITED.map((k) => text(object.get(k))).join('|');
      if (before.nodes.get(ref.tag) !== handed) return everything();
    } else if (ref.tag === rootTag) {
      if (text(doc.catalog.get(ACRO_FORM)) !== before.form) return everything();
    } else {
      return everything();
    }
  }
  const touched = new Set();
  after.forEach((tag, i) => {
    if (prev[i] < 0 || redrawn.has(tag)) touched.add(i);
  });
  return { prev, touched };
}

/** The change that takes the document back: page i before the change was page j after it. */
export function reversedChange(change, countBefore) {
  const prev = new Array(countBefore).fill(-1);
  change.prev.forEach((old, i) => {
    if (old >= 0) prev[old] = i;
  });
  const touched = new Set();
  prev.forEach((now, old) => {
    if (now < 0 || change.touched.has(now)) touched.add(old);
  });
  return { prev, touched };
}
