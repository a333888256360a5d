// What the document folder offers the rest of the page.
export * from './docstate.js';
export * from './history.js';
export * from './open.js';
export * from './pageops.js';
export * from './queue.js';
export * from './reload.js';
export * from './save.js';
export * from './state.js';
export * from './structural.js';
