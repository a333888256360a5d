// What the stage folder offers the rest of the page.
export * from './draw-turns.js';
export * from './floatbar.js';
export * from './gestures.js';
export * from './navigation.js';
export * from './page-text.js';
export * from './render.js';
export * from './renderer.js';
export * from './stage-events.js';
export * from './stage-rules.js';
export * from './stage.js';
export * from './thumbs.js';
export * from './views.js';
export * from './zoom.js';
