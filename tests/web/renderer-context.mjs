// A page context with the real PDF renderer (PDF.js, its Node build) and a toast recorder, for
// tests that load documents through the page's own reload.
import { createRequire } from 'node:module';
import { pageContext, evalIn, recordToasts } from './page-context.mjs';

const require = createRequire(import.meta.url);
const pdfjsLib = require('pdfjs-dist/legacy/build/pdf.js');
pdfjsLib.GlobalWorkerOptions.workerSrc = require.resolve('pdfjs-dist/legacy/build/pdf.worker.js');

/** A page context with `pdfjsLib`; `toasts` collects [message, isError] of every toast. */
export function rendererContext(globals = {}, libraries = []) {
  const ctx = pageContext({ globals: { pdfjsLib, ...globals }, libraries });
  const toasts = recordToasts(ctx);
  return { ctx, toasts, run: (expr) => evalIn(ctx, expr) };
}

/** A PDF of `count` pages made with pdf-lib; page k is `sizes[k % sizes.length]` points. */
export async function makePdf(count, sizes = [[200, 300]]) {
  const { PDFDocument } = require('pdf-lib');
  const doc = await PDFDocument.create();
  for (let k = 0; k < count; k++) doc.addPage(sizes[k % sizes.length]);
  return doc.save();
}
