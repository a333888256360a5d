// What the export folder offers the rest of the page: export to Word, Excel and PowerPoint,
// pages as pictures, the text as a file, and the Office package writers.
export * from './docx.js';
export * from './office.js';
export * from './ooxml.js';
export * from './page-images.js';
export * from './plain-text.js';
export * from './pptx.js';
export * from './xlsx.js';
