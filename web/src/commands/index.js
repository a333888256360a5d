// What the commands folder offers the rest of the page.
export * from './keys.js';
export * from './menu-panels.js';
export * from './menu-table.js';
export * from './menus.js';
export * from './ribbon-icons.js';
export * from './ribbon.js';
