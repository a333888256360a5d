#!/usr/bin/env node
// Find figures, run by hand: `node bench/find.mjs`.
//
// A search over a 1,000-page text PDF (generated at run time, deleted afterwards) done as the
// page does it, in Node with the page's own modules (web/src/find/, imported as they are) and
// PDF.js: every page's text read and indexed, the tolerant pattern run over it, a box made for
// every match. The baseline is `pdftotext` piped into `grep -c` on the same file (text out of
// every page, then a plain count, no boxes). Environment: PAGES (default 1000), RUNS (default 3;
// the median is shown).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { findRegex, matchRanges } from '../web/src/find/pattern.js';
import { textIndexFromItems, textRects } from '../web/src/find/text-index.js';
import { median, textPdf, timed } from './bench-pdfs.mjs';
import { report } from './report.mjs';

const require = createRequire(import.meta.url);
const pdfjs = require('pdfjs-dist/legacy/build/pdf.js');
const PAGES = Number(process.env.PAGES || 1000);
const RUNS = Number(process.env.RUNS || 3);
const QUERY = 'lazy dog';

async function searchOnce(file) {
  const t0 = performance.now();
  const doc = await pdfjs.getDocument({ data: new Uint8Array(fs.readFileSync(file)), isEvalSupported: false, verbosity: 0 }).promise;
  const re = findRegex(QUERY, false);
  let hits = 0;
  for (let i = 1; i <= doc.numPages; i++) {
    const page = await doc.getPage(i);
    const index = textIndexFromItems((await page.getTextContent()).items, page.getViewport({ scale: 1 }).transform);
    for (const { a, b } of matchRanges(re, index.str)) if (textRects(index, a, b).length) hits += 1;
    page.cleanup();
  }
  await doc.destroy();
  return { seconds: (performance.now() - t0) / 1000, hits };
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-bench-find-'));
try {
  const file = path.join(dir, 'text.pdf');
  await textPdf(PAGES, file);
  const ours = [];
  const theirs = [];
  let hits = 0;
  for (let k = 0; k < RUNS; k++) {
    const r = await searchOnce(file);
    ours.push(r.seconds);
    hits = r.hits;
    theirs.push(timed('sh', ['-c', `pdftotext "${file}" - | grep -c "${QUERY}"`]).seconds);
  }
  const a = median(ours);
  const b = median(theirs);
  console.log(`${PAGES} pages, "${QUERY}": ${hits} hits`);
  console.log(`find (index + pattern + boxes): ${a.toFixed(2)} s; pdftotext | grep -c: ${b.toFixed(2)} s; ratio ${(a / b).toFixed(2)}`);
  report({ what: `find "${QUERY}" over ${PAGES.toLocaleString('en')} pages (index, pattern, boxes; in Node)`, value: a, unit: 's',
    outside: { tool: 'pdftotext | grep -c', value: b } });
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
