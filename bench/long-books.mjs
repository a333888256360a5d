#!/usr/bin/env node
// Reading long books in the real program, run by hand:
//   bash tools/with-display.sh node bench/long-books.mjs
// Two generated books whose every page carries a font of its own (a Korean face with its Latin
// letters, embedded per page, as books assembled from chapters or scans given a text layer often
// are), 300 and 1,000 pages. For each it prints the web process's memory with the book open,
// after reading it end to end screen by screen (each screen shown until its pages are drawn) and
// a few seconds later; then the time from a jump to the last page (the End key) to that page
// painted, and how many pages were drawn on the way. TARVO_BINARY measures another build.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import fontkit from '@pdf-lib/fontkit';
import { PDFDocument, StandardFonts, rgb } from 'pdf-lib';
import { median } from './bench-pdfs.mjs';
import { memoryMiB, sleep, startTarvo, waitFor, webProcesses } from './in-page.mjs';
import { report } from './report.mjs';

const webProcessMiB = (pid) => memoryMiB(webProcesses(pid)).rss;

const BOOKS = (process.env.BOOKS || '300,1000').split(',').map(Number);
const RUNS = Number(process.env.RUNS || 3);
const FONT = process.env.BOOK_FONT || '/usr/share/fonts/truetype/nanum/NanumGothic.ttf';

const LATIN = ['the', 'reader', 'turns', 'page', 'after', 'page', 'of', 'a', 'long', 'book', 'while', 'memory', 'stays', 'low'];

// A page's own vocabulary: Hangul syllables drawn from a run that differs from page to page, so
// every page's font subset differs.
function koreanWord(page, k) {
  let text = '';
  for (let c = 0; c < 3; c++) text += String.fromCharCode(0xac00 + ((page * 131 + k * 17 + c * 7) % 11172));
  return text;
}

/** A book of `pages` A4 pages, each with 36 lines of running text set in a font embedded for that
 *  page alone (a subset of a Korean face with its Latin letters), as books assembled from
 *  chapters, or scans given a text layer, are. */
export async function makeFontBook(pages) {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const fontBytes = fs.readFileSync(FONT);
  const heading = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 0; i < pages; i++) {
    const page = doc.addPage([595.28, 841.89]);
    const font = await doc.embedFont(fontBytes, { subset: true });
    page.drawText(`Chapter ${Math.floor(i / 12) + 1}`, { x: 56, y: 780, size: 16, font: heading });
    for (let line = 0; line < 36; line++) {
      const words = [];
      for (let w = 0; w < 9; w++) words.push(w === line % 9 ? koreanWord(i, line) : LATIN[(i + line * 9 + w) % LATIN.length]);
      page.drawText(`${words.join(' ')} ${i + 1}.${line + 1}`, { x: 56, y: 750 - line * 19, size: 11, font, color: rgb(0.1, 0.1, 0.1) });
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

/** Reads the book end to end as a reader does: one screen at a time, each shown until the pages
 *  on it are drawn. Started in the page and watched from here (it outlasts one script's time
 *  limit). Answers the number of pages drawn on the way. */
async function readEndToEnd(t) {
  await t.exec(() => {
    window.__read = { done: false, drawn: 0 };
    const stage = document.getElementById('stage');
    const start = renderCount;
    const onScreen = () => {
      const sr = stage.getBoundingClientRect();
      return state.pages.filter((r) => {
        const b = r.frame.getBoundingClientRect();
        return b.bottom > sr.top && b.top < sr.bottom;
      });
    };
    const step = async () => {
      for (const begun = performance.now(); performance.now() - begun < 10000;) {
        if (onScreen().every((r) => r.rendered)) break;
        await new Promise((r) => setTimeout(r, 20));
      }
      if (stage.scrollTop + stage.clientHeight >= stage.scrollHeight - 2) {
        window.__read = { done: true, drawn: renderCount - start };
        return;
      }
      stage.scrollTop += stage.clientHeight;
      setTimeout(step, 0);
    };
    stage.scrollTop = 0;
    step();
  });
  await waitFor(() => t.exec(() => window.__read.done), { what: 'the end of the book', timeout: 3600000, interval: 1000 });
  return t.exec(() => window.__read.drawn);
}

/** Back at the top with nothing left to draw. */
async function backToTop(t) {
  await t.execAsync(async () => {
    goto(0);
    await new Promise((r) => setTimeout(r, 1500));
  });
  await settle(t);
}

/** Times how long the pages on screen stay blank after a move; answers that time and how many
 *  pages were drawn meanwhile. "jump": the End key, as a reader jumps to the last page, timed from
 *  the key. "fling": 40 screens, one per frame, timed from the arrival. */
async function timeToPaint(t, move) {
  return t.execAsync(async (which) => {
    const stage = document.getElementById('stage');
    const start = renderCount;
    let t0 = performance.now();
    if (which === 'jump') {
      stage.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', code: 'End', bubbles: true }));
    } else {
      for (let left = 40; left > 0; left--) {
        stage.scrollTop += stage.clientHeight;
        await new Promise((r) => requestAnimationFrame(r));
      }
      t0 = performance.now();
    }
    const onScreen = () => {
      const sr = stage.getBoundingClientRect();
      return state.pages.filter((r) => {
        const b = r.frame.getBoundingClientRect();
        return b.bottom > sr.top && b.top < sr.bottom;
      });
    };
    await new Promise((r) => requestAnimationFrame(r));
    // A jump has arrived when the last page is on screen.
    const arrived = (shown) => which !== 'jump' || shown.includes(state.pages[state.numPages - 1]);
    for (;;) {
      const shown = onScreen();
      if (shown.length && arrived(shown) && shown.every((r) => r.rendered && r.canvas.width > 0)) break;
      if (performance.now() - t0 > 30000) return { ms: Infinity, drawn: renderCount - start };
      await new Promise((r) => requestAnimationFrame(r));
    }
    return { ms: performance.now() - t0, drawn: renderCount - start };
  }, move);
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
          const drawn = await readEndToEnd(t);
          await settle(t);
          const scrolled = webProcessMiB(t.pid);
          await sleep(3000);
          const later = webProcessMiB(t.pid);
          await backToTop(t);
          const jump = await timeToPaint(t, 'jump');
          await backToTop(t);
          const flung = await timeToPaint(t, 'fling');
          runs.push({ open, scrolled, later, drawn, jump, flung });
        } finally {
          await t.close();
        }
      }
      console.log(`  web process memory with the book open: median ${median(runs.map((x) => x.open)).toFixed(0)} MiB`);
      console.log(`  after reading it end to end: median ${median(runs.map((x) => x.scrolled)).toFixed(0)} MiB, ` +
        `3 s later ${median(runs.map((x) => x.later)).toFixed(0)} MiB (pages drawn on the way: ${runs.map((x) => x.drawn).join(', ')})`);
      report({ what: `${pages}-page book read end to end, web process memory after`, value: median(runs.map((x) => x.scrolled)) * 1.048576, unit: 'MB', goal: '< 600 MB' });
      for (const [what, key] of [['a jump to the last page (End)', 'jump'], ['the pages reached by a fling over 40 screens', 'flung']]) {
        console.log(`  ${what}, painted after: median ${median(runs.map((x) => x[key].ms)).toFixed(0)} ms ` +
          `(runs: ${runs.map((x) => x[key].ms.toFixed(0)).join(', ')}; pages drawn meanwhile: ${runs.map((x) => x[key].drawn).join(', ')})`);
      }
      report({ what: `${pages}-page book, a jump to the last page painted after`, value: median(runs.map((x) => x.jump.ms)), unit: 'ms', goal: '≤ 300 ms' });
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[1] && process.argv[1].endsWith("long-books.mjs")) await main();
