// What the lang folder offers the rest of the page.
export * from './language.js';
export * from './tables.js';
export * from './translate.js';
