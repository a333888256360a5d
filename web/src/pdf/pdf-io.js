// Reading and writing PDFs with pdf-lib, paced for the page.
//
// pdf-lib pauses every 100 objects read and every 50 written so that the page can draw in
// between; each pause costs a timer turn that the web view stretches to several milliseconds,
// which on a long document costs more than the work itself (a 1,000-page file: 455 ms to read
// with those pauses, 273 ms without). The page pauses after a few thousand objects instead:
// still a turn to draw about every tenth of a second on the longest files.
import { PDFDocument, PDFParser } from 'pdf-lib';

export const OBJECTS_PER_PAUSE = 4000;

/**
 * A pdf-lib document of `bytes` (encryption ignored). `updateMetadata` as in pdf-lib (on unless
 * set false). With `shareStreams`, the streams' contents are views of `bytes` rather than copies:
 * a 200 MB file of pictures is then read without holding its pictures twice. Only for bytes that
 * are never written to afterwards (the working document's are not).
 */
export async function parsePdf(bytes, { updateMetadata = true, shareStreams = false } = {}) {
  if (!shareStreams) {
    return PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata, parseSpeed: OBJECTS_PER_PAUSE });
  }
  const parser = PDFParser.forBytesWithOptions(bytes, OBJECTS_PER_PAUSE, false, false);
  // The parser takes a stream's contents with the byte reader's `slice`, a copy.
  parser.bytes.slice = (start, end) => bytes.subarray(start, end);
  const context = await parser.parseDocument();
  return new PDFDocument(context, true, updateMetadata);
}

/** The whole document written anew (pdf-lib's `save`, with the page's pacing). */
export function writePdf(doc, options = {}) {
  return doc.save({ objectsPerTick: OBJECTS_PER_PAUSE, ...options });
}
