// What the forms folder offers the rest of the page.
export * from './apply.js';
export * from './controls.js';
export * from './widgets.js';
