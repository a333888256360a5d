// What the compare folder offers the rest of the page: comparing the document's text with
// another PDF, its marks, stepping through the changes and the report.
export * from './compare-run.js';
export * from './diff.js';
