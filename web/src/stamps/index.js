// What the signatures, stamps and clipboard folder offers the rest of the page.
export * from './area-copy.js';
export * from './marquee.js';
export * from './paste.js';
export * from './place.js';
export * from './signature-dialog.js';
export * from './stamp-dialog.js';
export * from './stamp-rules.js';
