#!/usr/bin/env node
// Page operation figures, run by hand: `node bench/pageops.mjs`.
//
// Rotate, delete and move run in Node with the page's own transforms (web/src/pdf/
// pagetransforms.js, imported as it is, with pdf-lib), timed as the structural change
// does them: parse the working bytes, change the document, write it, then open the result with
// PDF.js as the reload does. Each run is its own process so its peak memory (maximum resident
// set, from /usr/bin/time) is its own. The same changes made by qpdf on the same files are the
// baseline. The files are generated at run time and deleted afterwards:
//   - a 1,000-page PDF with text on every page;
//   - a PDF of about 200 MB: 50 pages, each one large uncompressed picture.
// Environment: PAGES (default 1000), IMAGE_MB (default 200), RUNS (default 3; the median is shown).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { PDFDocument } from 'pdf-lib';
import { deletePages, movePage, rotatePages } from '../web/src/pdf/pagetransforms.js';
import { childResult, imagePdf, median, row, runBenchmark, textPdf, timed } from './bench-pdfs.mjs';

const require = createRequire(import.meta.url);
const here = fileURLToPath(import.meta.url);

const PAGES = Number(process.env.PAGES || 1000);
const IMAGE_MB = Number(process.env.IMAGE_MB || 200);
const IMAGE_PAGES = 50;
const RUNS = Number(process.env.RUNS || 3);
const OPS = ['rotate', 'delete', 'move'];


// ---- one measured run (child process) -------------------------------------------------------

const TRANSFORMS = {
  rotate: (doc) => rotatePages(doc, [0], 90),
  delete: (doc) => deletePages(doc, [0]),
  move: (doc) => movePage(doc, 0, doc.getPageCount() - 1),
};

async function measureOnce(file, op) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const pdfjs = require('pdfjs-dist/legacy/build/pdf.js');
  const t0 = performance.now();
  const doc = await PDFDocument.load(bytes, { ignoreEncryption: true });
  const t1 = performance.now();
  TRANSFORMS[op](doc);
  const out = await doc.save();
  const t2 = performance.now();
  const shown = await pdfjs.getDocument({ data: out.slice(), isEvalSupported: false, verbosity: 0 }).promise;
  const pages = shown.numPages;
  await shown.destroy();
  const t3 = performance.now();
  return { parse: t1 - t0, changeAndWrite: t2 - t1, reload: t3 - t2, total: t3 - t0, pages, outMB: out.length / 1e6 };
}

// ---- the run ------------------------------------------------------------------------------

function qpdfArgs(op, input, output) {
  if (op === 'rotate') return [input, output, '--rotate=+90:1'];
  if (op === 'delete') return [input, '--pages', input, '2-z', '--', output];
  return [input, '--pages', input, '2-z,1', '--', output];
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-bench-pageops-'));
  try {
    const inputs = [
      [`${PAGES}-page text PDF`, path.join(dir, 'long.pdf'), () => textPdf(PAGES, path.join(dir, 'long.pdf'))],
      [`${IMAGE_MB} MB picture PDF`, path.join(dir, 'big.pdf'), () => imagePdf(IMAGE_MB, IMAGE_PAGES, path.join(dir, 'big.pdf'))],
    ];
    const widths = [22, 7, 10, 12, 10, 10, 10, 10, 8];
    console.log('Node ' + process.version + ', page transforms with pdf-lib in Node (the web process is not measured); medians of ' + RUNS + ' runs');
    console.log(row(['file', 'op', 'parse ms', 'change+write', 'reload ms', 'total ms', 'peak MB', 'qpdf ms', 'qpdf MB'], widths));
    for (const [label, file, make] of inputs) {
      await make();
      const sizeMB = (fs.statSync(file).size / 1e6).toFixed(1);
      for (const op of OPS) {
        const runs = [];
        const qpdf = [];
        for (let r = 0; r < RUNS; r++) {
          const child = timed(process.execPath, [here, '--run', file, op]);
          runs.push({ ...childResult(child.stdout), peakMB: child.peakMB });
          qpdf.push(timed('qpdf', qpdfArgs(op, file, path.join(dir, 'qpdf-out.pdf'))));
        }
        const m = (k) => median(runs.map((x) => x[k])).toFixed(0);
        console.log(row([`${label} (${sizeMB} MB)`, op, m('parse'), m('changeAndWrite'), m('reload'), m('total'), m('peakMB'),
          (median(qpdf.map((q) => q.seconds)) * 1000).toFixed(0), median(qpdf.map((q) => q.peakMB)).toFixed(0)], widths));
      }
      fs.rmSync(file, { force: true });
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

runBenchmark(measureOnce, main);
