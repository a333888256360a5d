// What the OCR folder offers the rest of the page: text recognition of scanned pages into an
// invisible text layer, and the progress strip shared by long jobs.
export * from './engine.js';
export * from './ocr-run.js';
export * from './progress.js';
export * from './text-layer.js';
export * from './words.js';
