// What the comments folder offers the rest of the page.
export * from './annot-import.js';
export * from './bake.js';
export * from './comment-panel.js';
export * from './comments-model.js';
export * from './edit-text.js';
export * from './overlay.js';
export * from './swatches.js';
export * from './text-marks.js';
export * from './tools.js';
