// What the guide folder offers the rest of the page.
export * from './about.js';
export * from './guide.js';
