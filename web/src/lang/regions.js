// Which parts of the page the translation layer leaves alone, and which attributes it
// translates. Shared by the page's translator and the source scan of the tests.

/** Attributes whose texts are interface texts. */
export const TRANSLATED_ATTRS = ['title', 'placeholder', 'aria-label'];

// Regions never translated: the document's pages and its name, text areas and editable text
// (what the user typed), and anything of class "notr": document data such as file names,
// bookmark titles and comment texts, and texts the code writes in both languages itself.
const LEFT_ALONE = '#docName, textarea, [contenteditable]:not([contenteditable="false"]), .notr, script, style';
// The page container is left alone too, except the page labels ("Page 3") inside it.
const PAGES = '#pages';
const PAGE_LABEL = '.pagelabel';

/** Whether `el` itself starts a region that is left alone (its subtree is skipped). */
export function startsSkippedRegion(el) {
  return el.matches(LEFT_ALONE) || el.matches(PAGES);
}

/** Whether `el` lies in a region that is left alone. */
export function inSkippedRegion(el) {
  if (el.closest(LEFT_ALONE)) return true;
  return !!el.closest(PAGES) && !el.closest(PAGE_LABEL);
}

/** The page labels inside `el` (they live inside the page container, which is skipped). */
export function pageLabelsIn(el) {
  return el.querySelectorAll(`${PAGES} ${PAGE_LABEL}`);
}
