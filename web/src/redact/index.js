// What the redact folder offers the rest of the page: marks and the Redact dialog, applying the
// marks, and the page rebuild that the archive copy uses too (unreferenced-object removal,
// `gcDoc`, is pure PDF code in pdf/redact/).
export * from './apply.js';
export * from './dialog.js';
export * from './kept-text.js';
export * from './marks.js';
export * from './patterns.js';
export * from './rebuild.js';
