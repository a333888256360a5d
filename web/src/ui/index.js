// What the ui folder offers the rest of the page.
export * from './controls.js';
export * from './dialogs.js';
export * from './drop.js';
export * from './fonts.js';
export * from './page.js';
export * from './rail-tabs.js';
export * from './settings.js';
export * from './startup.js';
export * from './svg-host.js';
export * from './tips.js';
