#!/usr/bin/env node
// HWP figures of the real program, run by hand:
//   bash tools/with-display.sh node bench/hwp.mjs
// On a generated 100-page HWP, opened in the workbench's editor pane as a user opens it, it
// prints the time from handing the file over to its first page drawn, the time to draw every
// page as SVG, and the time to turn the document into PDF (every page as SVG written by the
// SVG-to-PDF writer, with the editor's fonts); beside it, when LibreOffice is installed,
// `soffice --headless --convert-to pdf` of the same file, as a ratio. Without LibreOffice the
// ratio is skipped and it says so.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startTarvo, waitFor } from '../tests/e2e/harness.mjs';
import { longDocument } from '../tests/fixtures/hwp/make-hwp-fixtures.mjs';
import { report } from './report.mjs';

const PAGES = Number(process.env.PAGES || 100);
const RUNS = Number(process.env.RUNS || 5);
let pdfSize = 0;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function hasSoffice() {
  return spawnSync('sh', ['-c', 'command -v soffice'], { stdio: 'ignore' }).status === 0;
}

/** Seconds LibreOffice takes to make the PDF, or null when it could not read the file. */
function sofficeSeconds(file) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-soffice-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-soffice-profile-'));
  const started = process.hrtime.bigint();
  spawnSync('soffice', [`-env:UserInstallation=file://${profile}`, '--headless', '--convert-to', 'pdf', '--outdir', out, file],
    { stdio: 'ignore', timeout: 600000 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const made = fs.existsSync(path.join(out, path.basename(file).replace(/\.hwp$/i, '.pdf')));
  fs.rmSync(out, { recursive: true, force: true });
  fs.rmSync(profile, { recursive: true, force: true });
  return made ? seconds : null;
}

async function main() {
  const bytes = await longDocument(PAGES);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-hwp-bench-'));
  const file = path.join(dir, `long-${PAGES}.hwp`);
  fs.writeFileSync(file, bytes);
  const data = Buffer.from(bytes).toString('base64');
  const firstPage = [];
  const allSvg = [];
  const toPdf = [];
  let pageCount = 0;
  const t = await startTarvo();
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true), { what: 'the page', timeout: 30000 });
    // One run takes longer than WebDriver's usual script limit of 30 s on a loaded machine.
    await t.client.setTimeouts(undefined, undefined, 600000);
    for (let run = 0; run < RUNS; run++) {
      const r = await t.execAsync(async (b64, n) => {
        const file = new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], `long-${n}.hwp`);
        const t0 = performance.now();
        await openFiles([file]);
        const frameDoc = state._hwpEd.element.contentDocument;
        await new Promise((resolve) => {
          const poll = () => (frameDoc.querySelector('.page[data-page="0"] canvas') ? resolve() : requestAnimationFrame(poll));
          poll();
        });
        const first = performance.now() - t0;
        const pages = state.hwp.pages;
        const t1 = performance.now();
        for (let i = 0; i < pages; i++) await state._hwpEd.getPageSvg(i);
        const svg = performance.now() - t1;
        const t2 = performance.now();
        const pdf = await hwpPdfBytes(null, { useLocal: false });
        return { first, svg, pdf: performance.now() - t2, pdfBytes: pdf.length, pages };
      }, data, PAGES + run);
      firstPage.push(r.first);
      allSvg.push(r.svg);
      toPdf.push(r.pdf);
      pageCount = r.pages;
      pdfSize = r.pdfBytes;
    }
  } finally {
    await t.close();
  }
  console.log(`${PAGES}-page HWP (${(bytes.length / 1024).toFixed(0)} KiB, ${pageCount} pages), medians of ${RUNS}:`);
  console.log(`  file handed to the editor → first page drawn: ${median(firstPage).toFixed(0)} ms`);
  console.log(`  every page as SVG: ${median(allSvg).toFixed(0)} ms`);
  console.log(`  the document as PDF (hwpPdfBytes, editor fonts): ${median(toPdf).toFixed(0)} ms, ${(pdfSize / 1024).toFixed(0)} KiB`);
  report({ what: `${pageCount}-page HWP: handed to the editor to the first page drawn`, value: median(firstPage), unit: 'ms' });
  report({ what: `${pageCount}-page HWP: every page as SVG`, value: median(allSvg), unit: 'ms' });
  const lo = hasSoffice() ? Array.from({ length: 3 }, () => sofficeSeconds(file)) : null;
  const readable = lo && lo.every((x) => x !== null);
  report({ what: `${pageCount}-page HWP: the document as PDF`, value: median(toPdf), unit: 'ms',
    outside: readable ? { tool: 'soffice --convert-to pdf', value: median(lo) * 1000 } : undefined });
  if (readable) {
    const seconds = median(lo);
    console.log(`  soffice --headless --convert-to pdf: ${(seconds * 1000).toFixed(0)} ms; ratio (Tarvo / LibreOffice) ${(median(toPdf) / 1000 / seconds).toFixed(2)}`);
  } else if (lo) {
    // Its HWP filter reads Hangul 97 files, not the HWP 5 format of this document.
    console.log('  LibreOffice (soffice) could not read the HWP 5 file: no ratio this run');
  } else {
    console.log('  LibreOffice (soffice) is not installed: no ratio this run');
  }
  fs.rmSync(dir, { recursive: true, force: true });
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
