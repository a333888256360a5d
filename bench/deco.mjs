#!/usr/bin/env node
// Decoration figures, run by hand (`node bench/deco.mjs`) or with the others by `make bench` (the 200 MB file needs about 2 GB:
// run it under `flock /work/notes/.heavy.lock` on a shared machine).
//
// The page's own decoration code (web/src/pdf/deco-*.js, imported as it is, with pdf-lib) in
// Node, timed as the workbench runs it:
//   - add: page numbers "{n} / {N}" on every page (parse, draw, write);
//   - delete: one page deleted from a document without decorations (parse, change, write);
//   - delete+renumber: the same on a numbered document, whose numbers are then redrawn on a
//     fresh parse of the result as every structural change does (parse, change, write, parse,
//     redraw, write);
//   - finalize: decorations made permanent, the extra step of every save, print and export of a
//     numbered document; finalize-none: the same step on a document without decorations.
// Each run is its own process so its peak memory is its own. Baselines from qpdf on the same
// files: `qpdf --overlay` of a one-page stamp onto every page (for add) and a plain rewrite (for
// finalize). Environment: PAGES (default 1000), IMAGE_MB (default 200), RUNS (default 3).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { drawNumbers } from '../web/src/pdf/deco-draw.js';
import { finalizeDeco, getDecoMeta, setDecoMeta, stripDeco } from '../web/src/pdf/deco-streams.js';
import { deletePages } from '../web/src/pdf/pagetransforms.js';
import { childResult, imagePdf, median, row, runBenchmark, textPdf, timed } from './bench-pdfs.mjs';
import { report } from './report.mjs';

const here = fileURLToPath(import.meta.url);
const PAGES = Number(process.env.PAGES || 1000);
const IMAGE_MB = Number(process.env.IMAGE_MB || 200);
const IMAGE_PAGES = 50;
const RUNS = Number(process.env.RUNS || 3);
const NUMBERS = { fmt: '{n} / {N}', pos: 'bottom-center', start: 1, size: 11 };

async function numbered(bytes) {
  const doc = await PDFDocument.load(bytes, { ignoreEncryption: true });
  drawNumbers(doc, await doc.embedFont(StandardFonts.Helvetica), NUMBERS);
  setDecoMeta(doc, { num: NUMBERS });
  return doc.save();
}

async function renumbered(bytes) {
  const doc = await PDFDocument.load(bytes, { ignoreEncryption: true });
  const meta = getDecoMeta(doc);
  stripDeco(doc, 'num');
  drawNumbers(doc, await doc.embedFont(StandardFonts.Helvetica), meta.num);
  return doc.save();
}

async function deleted(bytes) {
  const doc = await PDFDocument.load(bytes, { ignoreEncryption: true });
  deletePages(doc, [0]);
  return doc.save();
}

const OPS = {
  add: (plain) => numbered(plain),
  delete: (plain) => deleted(plain),
  'delete+renumber': (plain, withNumbers) => deleted(withNumbers).then(renumbered),
  finalize: (plain, withNumbers) => finalizeDeco(withNumbers),
  'finalize-none': (plain) => finalizeDeco(plain),
};

// ---- one measured run (child process) -------------------------------------------------------

async function measureOnce(file, op) {
  const plain = new Uint8Array(fs.readFileSync(file));
  const withNumbers = op === 'delete+renumber' || op === 'finalize' ? new Uint8Array(fs.readFileSync(file + '.num.pdf')) : null;
  const t0 = performance.now();
  const out = await OPS[op](plain, withNumbers);
  return { ms: performance.now() - t0, outMB: out.length / 1e6 };
}

// ---- the run ------------------------------------------------------------------------------

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-bench-deco-'));
  try {
    const stamp = path.join(dir, 'stamp.pdf');
    const one = await PDFDocument.create();
    one.addPage([595.28, 841.89]).drawText('1 / 1', { x: 280, y: 24, size: 11, font: await one.embedFont(StandardFonts.Helvetica) });
    fs.writeFileSync(stamp, await one.save());
    const inputs = [
      [`${PAGES}-page text PDF`, path.join(dir, 'long.pdf'), (f) => textPdf(PAGES, f)],
      [`${IMAGE_MB} MB picture PDF`, path.join(dir, 'big.pdf'), (f) => imagePdf(IMAGE_MB, IMAGE_PAGES, f)],
    ];
    const widths = [24, 16, 9, 8, 9, 8];
    console.log('Node ' + process.version + ', decorations with pdf-lib in Node; medians of ' + RUNS + ' runs');
    console.log(row(['file', 'operation', 'ms', 'peak MB', 'qpdf ms', 'ratio'], widths));
    for (const [label, file, make] of inputs) {
      await make(file);
      fs.writeFileSync(file + '.num.pdf', await numbered(new Uint8Array(fs.readFileSync(file))));
      const sizeMB = (fs.statSync(file).size / 1e6).toFixed(1);
      for (const op of Object.keys(OPS)) {
        const runs = [];
        const outside = [];
        for (let r = 0; r < RUNS; r++) {
          const child = timed(process.execPath, [here, '--run', file, op]);
          runs.push({ ...childResult(child.stdout), peakMB: child.peakMB });
          if (op === 'add') outside.push(timed('qpdf', [file, '--overlay', stamp, '--repeat=1', '--', path.join(dir, 'q.pdf')]).seconds);
          if (op === 'finalize') outside.push(timed('qpdf', [file + '.num.pdf', path.join(dir, 'q.pdf')]).seconds);
        }
        const ms = median(runs.map((x) => x.ms));
        const q = outside.length ? median(outside) * 1000 : null;
        console.log(row([`${label} (${sizeMB} MB)`, op, ms.toFixed(0), median(runs.map((x) => x.peakMB)).toFixed(0),
          q === null ? '' : q.toFixed(0), q === null ? '' : (ms / q).toFixed(1)], widths));
        const tool = op === 'add' ? 'qpdf --overlay' : 'qpdf rewrite';
        report({ what: `decorations: ${op}, ${label} (in Node)`, value: ms, unit: 'ms', ...(q === null ? {} : { outside: { tool, value: q } }) });
      }
      fs.rmSync(file, { force: true });
      fs.rmSync(file + '.num.pdf', { force: true });
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

runBenchmark(measureOnce, main);
