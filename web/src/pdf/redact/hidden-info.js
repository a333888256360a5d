// Document-level information a reader does not see on the pages: removed on request when
// redacting, since it can repeat what the marks removed (a title, an attachment, a script).
// No DOM here.
import { PDFName } from 'pdf-lib';

// Catalog entries that hold metadata, attachments, scripts, named destinations, page-piece data,
// article threads, web-capture data and portfolio settings.
const CATALOG_KEYS = ['Metadata', 'OpenAction', 'AA', 'Names', 'PieceInfo', 'Threads', 'SpiderInfo', 'Collection'];
// Per page: actions, page-piece data, metadata and the thumbnail picture.
export const PAGE_HIDDEN_KEYS = ['AA', 'PieceInfo', 'Metadata', 'Thumb'];

/** Removes a page dictionary's hidden information. */
export function stripPageHidden(node) {
  for (const key of PAGE_HIDDEN_KEYS) node.delete(PDFName.of(key));
}

/** Removes the document information, XMP metadata, attachments, scripts and the like from the
 *  catalog, the trailer and every page. */
export function stripHiddenInfo(doc) {
  for (const key of CATALOG_KEYS) doc.catalog.delete(PDFName.of(key));
  delete doc.context.trailerInfo.Info;
  for (const page of doc.getPages()) stripPageHidden(page.node);
}
