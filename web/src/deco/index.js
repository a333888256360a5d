// What the decorations folder offers the rest of the page.
export * from './deco-dialogs.js';
export * from './decorations.js';
