// What the compress folder offers the rest of the page: the Reduce file size dialog, the run and
// one picture's reduction.
export * from './dialog.js';
export * from './levels.js';
export * from './run.js';
export * from './shrink.js';
