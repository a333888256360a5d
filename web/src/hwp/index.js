// What the HWP folder offers the rest of the page: the hosted HWP editor and its document.
export * from './convert.js';
export * from './drop-relay.js';
export * from './editor-commands.js';
export * from './editor.js';
export * from './pdf-output.js';
export * from './reach.js';
export * from './reload.js';
export * from './ribbon-icons.js';
export * from './ribbon-table.js';
export * from './ribbon.js';
export * from './save.js';
export * from './session.js';
