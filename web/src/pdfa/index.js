// What the pdfa folder offers the rest of the page: the archive-copy dialog and the copy itself.
export * from './build.js';
export * from './dialog.js';
export * from './problems.js';
