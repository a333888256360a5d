#!/usr/bin/env node
// Page operations and undo in the real program, beside qpdf making the same change with
// `--compress-streams=n` (so that it writes the pictures as they are instead of compressing
// them): `bash tools/with-display.sh node bench/pageops.mjs`.
//
// The program is started on each file as a user opens it; each operation is timed in the page
// from the command until its result is on the screen (the change made, the view brought up to
// date, the current page drawn and painted), then undone and the undo timed the same way. Files
// (generated, deleted afterwards): 1,000 pages of text; 10, 100, 1,000 and 5,000 pages of text
// for the scale; 200 MB of pictures (50 pages, uncompressed). Medians of RUNS (default 3).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { imagePdf, textPdf } from './bench-pdfs.mjs';
import { commandMs, startOn, timedInPage, whenIdle } from './in-page.mjs';
import { median, report } from './report.mjs';

const RUNS = Number(process.env.RUNS || 3);
// Page counts of the scale, besides the 1,000 pages measured in full.
const SCALE = (process.env.SCALE || '10,100,5000').split(',').map(Number);
const IMAGE_MB = Number(process.env.IMAGE_MB || 200);

// The operations as the page runs them once the user asked (the delete question answered), and
// qpdf's arguments for the same change of page 1.
const OPS = {
  rotate: {
    page: '() => { state.current = 0; state.selected = new Set(); return rotate(90); }',
    qpdf: (src, out) => [src, out, '--rotate=+90:1'],
  },
  delete: {
    page: '() => { state.current = 0; state.selected = new Set([0]); return structural((doc) => deletePages(doc, [0]), "Deleted"); }',
    qpdf: (src, out) => [src, '--pages', '.', '2-z', '--', out],
  },
  move: {
    page: '() => reorderMove(0, 1)',
    qpdf: (src, out) => [src, '--pages', '.', '2,1,3-z', '--', out],
  },
};
const UNDO = '() => undo()';

/** Median times (ms) of each operation and its undo on `file`, in the page. */
async function inPage(file, ops) {
  const times = Object.fromEntries(ops.flatMap((op) => [[op, []], [op + ' undo', []]]));
  const t = await startOn(file);
  try {
    for (let run = 0; run < RUNS; run++) {
      for (const op of ops) {
        times[op].push(await timedInPage(t, OPS[op].page));
        await whenIdle(t);
        times[op + ' undo'].push(await timedInPage(t, UNDO));
        await whenIdle(t);
      }
    }
  } finally {
    await t.close();
  }
  return Object.fromEntries(Object.entries(times).map(([k, v]) => [k, median(v)]));
}

function qpdfMs(file, op, dir) {
  const out = path.join(dir, 'qpdf-out.pdf');
  return commandMs('qpdf', ['--compress-streams=n', ...OPS[op].qpdf(file, out)], RUNS);
}

function reportOps(label, file, times, ops, dir, undoGoal) {
  for (const op of ops) {
    report({ what: `${label}: ${op} page 1, until redrawn`, value: times[op], unit: 'ms',
      outside: { tool: `qpdf --compress-streams=n`, value: qpdfMs(file, op, dir) }, goal: 'ratio ≤ 3' });
    report({ what: `${label}: undo of the ${op}`, value: times[op + ' undo'], unit: 'ms', goal: undoGoal });
  }
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-pageops-'));
  try {
    const text = path.join(dir, 'text-1000.pdf');
    await textPdf(1000, text);
    reportOps('1,000 text pages', text, await inPage(text, Object.keys(OPS)), Object.keys(OPS), dir, '≤ 500 ms');

    for (const pages of SCALE) {
      const file = path.join(dir, `text-${pages}.pdf`);
      await textPdf(pages, file);
      const times = await inPage(file, ['rotate']);
      reportOps(`${pages.toLocaleString('en')} text pages`, file, times, ['rotate'], dir, pages > 1000 ? '≤ 1 s' : '≤ 500 ms');
      fs.rmSync(file);
    }

    const pictures = path.join(dir, 'pictures.pdf');
    await imagePdf(IMAGE_MB, 50, pictures);
    const mb = Math.round(fs.statSync(pictures).size / 1e6);
    reportOps(`${mb} MB of pictures`, pictures, await inPage(pictures, Object.keys(OPS)), Object.keys(OPS), dir, '≤ 500 ms');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (err) => {
  console.error(err);
  process.exit(1);
});
