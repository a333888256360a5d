#!/usr/bin/env node
// Reading long books in the real program, run by hand:
//   bash tools/with-display.sh node bench/long-books.mjs
// Two generated books whose every page carries fonts of its own (a Korean and a Latin face,
// embedded per page, as books assembled from chapters or scans with OCR text often are), 300 and
// 1,000 pages. For each it prints the web process's memory with the book open, after scrolling
// it end to end screen by screen, and a few seconds later; then the time from a jump to the last
// page (the End key) to that page painted, and how many pages were drawn on the way.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import fontkit from '@pdf-lib/fontkit';
import { PDFDocument, StandardFonts, rgb } from 'pdf-lib';
import { startTarvo, waitFor, sleep } from '../tests/e2e/harness.mjs';
import { webProcessMiB } from './page-render.mjs';

const BOOKS = (process.env.BOOKS || '300,1000').split(',').map(Number);
const RUNS = Number(process.env.RUNS || 3);
const FONT = process.env.BOOK_FONT || '/usr/share/fonts/truetype/nanum/NanumGothic.ttf';
// Scrolling: one screen per step, as fast as a reader flicking through.
const STEP_MS = 50;

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Hangul syllables, a different run on every page, so every page's font subset differs.
function koreanLine(page, line) {
  let text = '';
  for (let k = 0; k < 24; k++) text += String.fromCharCode(0xac00 + ((page * 97 + line * 31 + k * 7) % 11172));
  return text;
}

export async function makeFontBook(pages) {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const fontBytes = fs.readFileSync(FONT);
  for (let i = 0; i < pages; i++) {
    const page = doc.addPage([595.28, 841.89]);
    // Embedded for this page alone: the renderer loads each as a font of its own.
    const korean = await doc.embedFont(fontBytes, { subset: true });
    const latin = await doc.embedFont(i % 2 ? StandardFonts.TimesRoman : StandardFonts.Helvetica);
    page.drawText(`Chapter ${Math.floor(i / 10) + 1}, page ${i + 1}`, { x: 50, y: 790, size: 18, font: latin });
    for (let line = 0; line < 40; line++) {
      const y = 760 - line * 17.5;
      page.drawText(koreanLine(i, line), { x: 50, y, size: 11, font: korean, color: rgb(0.1, 0.1, 0.1) });
      page.drawText(`${i + 1}.${line + 1}`, { x: 500, y, size: 9, font: latin, color: rgb(0.4, 0.4, 0.4) });
    }
  }
  return doc.save();
}

async function settle(t) {
  await t.execAsync(async () => {
    await new Promise((r) => setTimeout(r, 500));
    while (state.pages.some((r) => r._task)) await new Promise((r) => setTimeout(r, 50));
  });
  await sleep(300);
}

async function scrollEndToEnd(t) {
  // Started in the page and watched from here: the scroll outlasts one script's time limit.
  await t.exec((stepMs) => {
    window.__scroll = { done: false, drawn: 0 };
    const stage = document.getElementById('stage');
    const start = renderCount;
    stage.scrollTop = 0;
    const step = () => {
      if (stage.scrollTop + stage.clientHeight >= stage.scrollHeight - 2) {
        window.__scroll = { done: true, drawn: renderCount - start };
        return;
      }
      stage.scrollTop += stage.clientHeight;
      setTimeout(step, stepMs);
    };
    step();
  }, STEP_MS);
  return waitFor(() => t.exec(() => window.__scroll.done && window.__scroll.drawn), { what: 'the end of the book', timeout: 600000, interval: 500 });
}

async function jumpToLast(t) {
  await t.execAsync(async () => {
    goto(0);
    await new Promise((r) => setTimeout(r, 1500));
  });
  await settle(t);
  return t.execAsync(async () => {
    const last = state.numPages - 1;
    const start = renderCount;
    const t0 = performance.now();
    document.getElementById('stage').dispatchEvent(new KeyboardEvent('keydown', { key: 'End', code: 'End', bubbles: true }));
    for (;;) {
      const rec = state.pages[last];
      if (rec && rec.rendered && rec.canvas.width > 0) break;
      if (performance.now() - t0 > 30000) return { ms: Infinity, drawn: renderCount - start };
      await new Promise((r) => requestAnimationFrame(r));
    }
    return { ms: performance.now() - t0, drawn: renderCount - start };
  });
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-books-'));
  try {
    for (const pages of BOOKS) {
      const bytes = await makeFontBook(pages);
      const name = `book-${pages}.pdf`;
      fs.writeFileSync(path.join(dir, name), bytes);
      console.log(`book: ${pages} pages, ${(bytes.length / 1048576).toFixed(1)} MiB`);
      const runs = [];
      for (let r = 0; r < RUNS; r++) {
        // The program serves the book itself: a file it was handed on its command line.
        const t = await startTarvo({ args: [path.join(dir, name)] });
        try {
          await waitFor(() => t.exec((n) => typeof state === 'object' && state.numPages === n && state.pages[0].rendered, pages),
            { what: 'the book', timeout: 60000 });
          await settle(t);
          const open = webProcessMiB(t.pid);
          const drawn = await scrollEndToEnd(t);
          await settle(t);
          const scrolled = webProcessMiB(t.pid);
          await sleep(3000);
          const later = webProcessMiB(t.pid);
          const jump = await jumpToLast(t);
          runs.push({ open, scrolled, later, drawn, jump });
        } finally {
          await t.close();
        }
      }
      console.log(`  web process memory with the book open: median ${median(runs.map((x) => x.open)).toFixed(0)} MiB`);
      console.log(`  after scrolling end to end: median ${median(runs.map((x) => x.scrolled)).toFixed(0)} MiB, ` +
        `3 s later ${median(runs.map((x) => x.later)).toFixed(0)} MiB (pages drawn on the way: ${runs.map((x) => x.drawn).join(', ')})`);
      console.log(`  jump to the last page painted in: median ${median(runs.map((x) => x.jump.ms)).toFixed(0)} ms ` +
        `(runs: ${runs.map((x) => x.jump.ms.toFixed(0)).join(', ')}; pages drawn: ${runs.map((x) => x.jump.drawn).join(', ')})`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

await main();
