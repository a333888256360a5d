// What the OCR folder offers the rest of the page: the progress strip shared by long jobs.
export * from './progress.js';
