#!/usr/bin/env node
// Page rendering figures of the real program, run by hand:
//   bash tools/with-display.sh node bench/page-render.mjs
// On a generated 1,000-page PDF (mixed page sizes and rotations) it prints the time from
// `loadBytes` to the first page painted, how many pages were drawn after opening and after one
// screen of scrolling, the web process's memory before and after opening, and the time pdftoppm
// takes for the first page at 96 dpi on the same file.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument, StandardFonts, degrees, rgb } from 'pdf-lib';
import { startTarvo, waitFor, sleep } from '../tests/e2e/harness.mjs';

const PAGES = Number(process.env.PAGES || 1000);
const RUNS = Number(process.env.RUNS || 5);
// Letter, A4, A5 landscape, a tall receipt and a wide banner, each turned in a cycle of rotations.
const SIZES = [[612, 792], [595.28, 841.89], [595.28, 419.53], [226, 900], [1200, 400]];
const ROTATIONS = [0, 90, 180, 270, 0, 0, 90];

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Resident memory (MiB) of the program's web processes, the ones that hold the page. */
function webProcessMiB(pid) {
  let kib = 0;
  const children = (p) => fs.readdirSync('/proc').filter((e) => /^\d+$/.test(e)).filter((e) => {
    try {
      const stat = fs.readFileSync(`/proc/${e}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === p;
    } catch { return false; }
  }).map(Number);
  const walk = (p) => {
    for (const c of children(p)) {
      try {
        const status = fs.readFileSync(`/proc/${c}/status`, 'utf8');
        if (/^Name:\s*WebKitWebProces/m.test(status)) kib += Number(status.match(/^VmRSS:\s*(\d+)/m)[1]);
      } catch { /* gone */ }
      walk(c);
    }
  };
  walk(pid);
  return kib / 1024;
}

export async function makeLongPdf(count) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 0; i < count; i++) {
    const [w, h] = SIZES[i % SIZES.length];
    const page = doc.addPage([w, h]);
    page.setRotation(degrees(ROTATIONS[i % ROTATIONS.length]));
    page.drawRectangle({ x: 20, y: 20, width: w - 40, height: h - 40, borderColor: rgb(0.2, 0.3, 0.8), borderWidth: 2 });
    for (let line = 0; line < 30 && h - 60 - line * 14 > 30; line++) {
      page.drawText(`Page ${i + 1}, line ${line + 1}: the quick brown fox jumps over the lazy dog`, {
        x: 30, y: h - 60 - line * 14, size: 10, font, color: rgb(0.1, 0.1, 0.1),
      });
    }
  }
  return doc.save();
}

function pdftoppmFirstPageMs(file, out) {
  const t0 = process.hrtime.bigint();
  execFileSync('pdftoppm', ['-r', '96', '-f', '1', '-l', '1', '-png', file, out]);
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

/** In the page: load the bytes, time the first page painted, count drawn pages. */
async function measureInPage(t, base64) {
  return t.execAsync(async (b64) => {
    const bin = atob(b64);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    const settle = async () => {
      await new Promise((r) => setTimeout(r, 600));
      while (state.pages.some((r) => r._task)) await new Promise((r) => setTimeout(r, 50));
    };
    await settle();
    const before = renderCount;
    const t0 = performance.now();
    let painted = 0;
    const watch = (async () => {
      while (!(state.numPages > 10 && state.pages[state.current] && state.pages[state.current].rendered)) {
        await new Promise((r) => setTimeout(r, 1));
      }
      painted = performance.now() - t0;
    })();
    await loadBytes(bytes, 'long.pdf');
    await watch;
    const loaded = performance.now() - t0;
    await settle();
    const afterOpen = renderCount - before;
    const stage = document.getElementById('stage');
    stage.scrollTop += stage.clientHeight;
    await settle();
    const afterScroll = renderCount - before - afterOpen;
    const drawnNow = state.pages.filter((r) => r.rendered && r.canvas.width > 0).length;
    return { painted, loaded, afterOpen, afterScroll, drawnNow };
  }, base64);
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-bench-'));
  try {
    const bytes = await makeLongPdf(PAGES);
    const file = path.join(dir, 'long.pdf');
    fs.writeFileSync(file, bytes);
    console.log(`document: ${PAGES} pages, ${(bytes.length / 1048576).toFixed(1)} MiB`);

    const poppler = [];
    for (let i = 0; i < RUNS; i++) poppler.push(pdftoppmFirstPageMs(file, path.join(dir, 'p')));

    const runs = [];
    const base64 = Buffer.from(bytes).toString('base64');
    for (let i = 0; i < RUNS; i++) {
      const t = await startTarvo();
      try {
        await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true), { what: 'the sample', timeout: 30000 });
        const before = webProcessMiB(t.pid);
        const run = await measureInPage(t, base64);
        run.webBeforeMiB = before;
        run.webMiB = webProcessMiB(t.pid);
        runs.push(run);
      } finally {
        await t.close();
      }
      await sleep(200);
    }
    const painted = median(runs.map((r) => r.painted));
    const popplerMs = median(poppler);
    console.log(`loadBytes to first page painted: median ${painted.toFixed(0)} ms over ${RUNS} runs (whole reload ${median(runs.map((r) => r.loaded)).toFixed(0)} ms)`);
    console.log(`pdftoppm -r 96, first page: median ${popplerMs.toFixed(0)} ms; ratio page/pdftoppm ${(painted / popplerMs).toFixed(2)}`);
    console.log(`web process memory with the sample: median ${median(runs.map((r) => r.webBeforeMiB)).toFixed(0)} MiB; after opening: median ${median(runs.map((r) => r.webMiB)).toFixed(0)} MiB`);
    console.log(`pages drawn after opening: ${runs.map((r) => r.afterOpen).join(', ')}`);
    console.log(`pages drawn after one screen of scrolling: ${runs.map((r) => r.afterScroll).join(', ')}`);
    console.log(`pages holding a bitmap at the end: ${runs.map((r) => r.drawnNow).join(', ')}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
