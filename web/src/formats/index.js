// What the formats folder offers the rest of the page.
export * from './filekinds.js';
export * from './handed-file.js';
export * from './pictures.js';
