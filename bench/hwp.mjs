#!/usr/bin/env node
// HWP figures of the real program, run by hand:
//   bash tools/with-display.sh node bench/hwp.mjs
// On a generated 100-page HWP it prints the time from handing the file to the editor to its
// first page drawn, and the time to draw every page as SVG (the vector pages a PDF is made
// from); beside them, when LibreOffice is installed, `soffice --headless --convert-to pdf` of
// the same file, as a ratio. Without LibreOffice the ratio is skipped and it says so.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startTarvo, waitFor } from '../tests/e2e/harness.mjs';
import { longDocument } from '../tests/fixtures/hwp/make-hwp-fixtures.mjs';

const PAGES = Number(process.env.PAGES || 100);
const RUNS = Number(process.env.RUNS || 5);
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function hasSoffice() {
  return spawnSync('sh', ['-c', 'command -v soffice'], { stdio: 'ignore' }).status === 0;
}

function sofficeSeconds(file) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-soffice-'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-soffice-profile-'));
  const started = process.hrtime.bigint();
  execFileSync('soffice', [`-env:UserInstallation=file://${profile}`, '--headless', '--convert-to', 'pdf', '--outdir', out, file],
    { stdio: 'ignore', timeout: 600000 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  fs.rmSync(out, { recursive: true, force: true });
  fs.rmSync(profile, { recursive: true, force: true });
  return seconds;
}

async function main() {
  const bytes = await longDocument(PAGES);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-hwp-bench-'));
  const file = path.join(dir, `long-${PAGES}.hwp`);
  fs.writeFileSync(file, bytes);
  const data = Buffer.from(bytes).toString('base64');
  const firstPage = [];
  const allSvg = [];
  let pageCount = 0;
  const t = await startTarvo();
  try {
    await waitFor(() => t.exec(() => document.readyState === 'complete'), { what: 'the page' });
    await t.execAsync(async () => {
      const host = document.createElement('div');
      host.id = 'rhwpBench';
      host.style.cssText = 'position:fixed;inset:0;z-index:9999';
      document.body.appendChild(host);
      const sdk = await import('/vendor/rhwp-editor/index.js');
      window.rhwpBench = await sdk.createEditor('#rhwpBench', { studioUrl: '/rhwp/?lang=en' });
    });
    for (let run = 0; run < RUNS; run++) {
      const r = await t.execAsync(async (b64) => {
        const input = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const ed = window.rhwpBench;
        const frameDoc = ed.element.contentDocument;
        const t0 = performance.now();
        const { pageCount: pages } = await ed.loadFile(input, 'long.hwp', { skipUnsavedGuard: true });
        await new Promise((resolve) => {
          const poll = () => (frameDoc.querySelector('.page[data-page="0"] canvas') ? resolve() : requestAnimationFrame(poll));
          poll();
        });
        const first = performance.now() - t0;
        const t1 = performance.now();
        for (let i = 0; i < pages; i++) await ed.getPageSvg(i);
        return { first, svg: performance.now() - t1, pages };
      }, data);
      firstPage.push(r.first);
      allSvg.push(r.svg);
      pageCount = r.pages;
    }
  } finally {
    await t.close();
  }
  console.log(`${PAGES}-page HWP (${(bytes.length / 1024).toFixed(0)} KiB, ${pageCount} pages), medians of ${RUNS}:`);
  console.log(`  file handed to the editor → first page drawn: ${median(firstPage).toFixed(0)} ms`);
  console.log(`  every page as SVG: ${median(allSvg).toFixed(0)} ms`);
  if (hasSoffice()) {
    const lo = median(Array.from({ length: 3 }, () => sofficeSeconds(file)));
    console.log(`  soffice --headless --convert-to pdf: ${(lo * 1000).toFixed(0)} ms; ratio (SVG pages / LibreOffice) ${(median(allSvg) / 1000 / lo).toFixed(2)}`);
  } else {
    console.log('  LibreOffice (soffice) is not installed: no ratio this run');
  }
  fs.rmSync(dir, { recursive: true, force: true });
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
