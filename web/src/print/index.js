// What the print folder offers the rest of the page: the print dialog, direct printing and the
// sheets made for the system's print dialog.
export * from './print-dialog.js';
export * from './print-pages.js';
export * from './print-rules.js';
