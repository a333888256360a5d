// What the find folder offers the rest of the page: the find bar, and each page's text index with
// the tolerant pattern, which redaction, compare and OCR use too.
export * from './find-bar.js';
export * from './page-index.js';
export * from './pattern.js';
export * from './search.js';
export * from './text-index.js';
