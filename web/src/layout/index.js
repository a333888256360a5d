// What the layout folder offers the rest of the page: a page's text lines and cells, its figures,
// and page renders onto white canvases (with or without text) as canvases or pictures.
export * from './figure-search.js';
export * from './page-content.js';
export * from './page-render.js';
export * from './text-layout.js';
