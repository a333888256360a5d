// Redaction's PDF side: unreferenced objects, hidden document information, rebuilt pages and
// what only they used.
export * from './gc.js';
export * from './hidden-info.js';
export * from './orphans.js';
export * from './page-rewrite.js';
