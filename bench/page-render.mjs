#!/usr/bin/env node
// Opening a long PDF in the real program until its first page is on the screen, beside pdftoppm
// drawing the same page at 96 dpi: `bash tools/with-display.sh node bench/page-render.mjs`.
//
// The file's bytes are handed to the page as the shell hands a file over and opened by the
// page's open dispatcher; the time runs until the first page is drawn and a frame painted after
// it. Files (generated): 1,000 pages of mixed sizes and rotations with the standard fonts; a
// 1,000-page book set in two embedded fonts; the mixed file at 10, 100 and 5,000 pages for the
// scale. Also printed: the web process's memory with the sample and after opening the 1,000
// pages, and how many pages were drawn after opening and after a screen of scrolling (only the
// pages near the view are drawn). Medians of RUNS (default 5); each run opens the file in a
// program that shows only its sample.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { bookPdf, longPdf } from './bench-pdfs.mjs';
import { commandMs, memoryMiB, sleep, startTarvo, waitFor, webProcesses } from './in-page.mjs';
import { median, report } from './report.mjs';

const RUNS = Number(process.env.RUNS || 5);
const SCALE = (process.env.SCALE || '10,100,5000').split(',').map(Number);

/** In the page: opens the bytes as a handed-over file; times the first page on the screen. */
function openInPage(t, name) {
  return t.execAsync(async (fileName) => {
    const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const bytes = window.__benchBytes;
    const before = renderCount;
    const t0 = performance.now();
    let first = null;
    const shown = new Promise((resolve) => {
      const seen = (i) => {
        if (state.name !== fileName || i !== state.current || first) return;
        first = painted().then(() => performance.now() - t0);
        resolve();
      };
      bus.on('pagerendered', seen);
    });
    const opened = openFiles(desktopFiles([{ name: fileName, data: bytes }]));
    await shown;
    const firstMs = await first;
    await opened;
    const openedMs = performance.now() - t0;
    await new Promise((r) => setTimeout(r, 800));
    const afterOpen = renderCount - before;
    const stage = document.getElementById('stage');
    stage.scrollTop += stage.clientHeight;
    await new Promise((r) => setTimeout(r, 800));
    return { firstMs, openedMs, afterOpen, afterScroll: renderCount - before - afterOpen };
  }, name);
}

/** Puts the file's bytes into the page (not timed). */
async function handBytes(t, bytes) {
  const b64 = Buffer.from(bytes).toString('base64');
  await t.exec((text) => {
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    window.__benchBytes = out;
    return out.length;
  }, b64);
}

async function measure(file, bytes, withMemory) {
  const runs = [];
  for (let k = 0; k < RUNS; k++) {
    const t = await startTarvo();
    try {
      await t.client.setTimeouts(undefined, undefined, 600000);
      await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true && !operationRunning()
        && !!state.pages[0] && state.pages[0].rendered), { what: 'the sample', timeout: 60000 });
      await sleep(1000);
      await handBytes(t, bytes);
      const pids = webProcesses(t.pid);
      const before = memoryMiB(pids).rss;
      const r = await openInPage(t, path.basename(file));
      await sleep(1500);
      runs.push({ ...r, before, after: withMemory ? memoryMiB(pids).rss : 0 });
    } finally {
      await t.close();
    }
  }
  const pdftoppm = commandMs('pdftoppm', ['-r', '96', '-f', '1', '-l', '1', '-png', file, file + '-p'], RUNS);
  return { runs, pdftoppm, first: median(runs.map((r) => r.firstMs)), opened: median(runs.map((r) => r.openedMs)) };
}

function reportFirst(label, m) {
  report({ what: `${label}: open to first page painted`, value: m.first, unit: 'ms',
    outside: { tool: 'pdftoppm -r 96, first page', value: m.pdftoppm }, goal: 'ratio ≤ 2' });
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-first-page-'));
  try {
    const mixedFile = path.join(dir, 'long.pdf');
    const mixed = await longPdf(1000);
    fs.writeFileSync(mixedFile, mixed);
    const m = await measure(mixedFile, mixed, true);
    reportFirst('1,000 pages, mixed sizes and rotations', m);
    report({ what: '1,000 pages: open to comments read and thumbnails built', value: m.opened, unit: 'ms' });
    report({ what: 'web process memory with the sample shown', value: median(m.runs.map((r) => r.before)), unit: 'MiB' });
    report({ what: '1,000 pages: web process memory after opening', value: median(m.runs.map((r) => r.after)), unit: 'MiB' });
    report({ what: '1,000 pages: pages drawn after opening', value: median(m.runs.map((r) => r.afterOpen)), unit: 'pages' });
    report({ what: '1,000 pages: pages drawn after a screen of scrolling', value: median(m.runs.map((r) => r.afterScroll)), unit: 'pages' });

    const bookFile = path.join(dir, 'book.pdf');
    const book = await bookPdf(1000);
    fs.writeFileSync(bookFile, book);
    reportFirst('1,000-page book in embedded fonts', await measure(bookFile, book, false));

    for (const pages of SCALE) {
      const file = path.join(dir, `long-${pages}.pdf`);
      const bytes = await longPdf(pages);
      fs.writeFileSync(file, bytes);
      reportFirst(`${pages.toLocaleString('en')} pages, mixed`, await measure(file, bytes, false));
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (err) => {
  console.error(err);
  process.exit(1);
});
