#!/usr/bin/env node
// Undo memory of the real program, run by hand:
//   bash tools/with-display.sh node bench/history-memory.mjs
// Opens a generated PDF of about 200 MB (50 pages, each one large uncompressed picture) as the
// program's launch file, rotates the first page ten times, one change after the other, and prints
// the peak resident memory of the web process (the page's undo steps live there), how many steps
// can still be undone and whether the page said that older ones were let go.
// Environment: IMAGE_MB (default 200), ROTATIONS (default 10).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startTarvo, waitFor, sleep } from '../tests/e2e/harness.mjs';
import { imagePdf } from './bench-pdfs.mjs';

const IMAGE_MB = Number(process.env.IMAGE_MB || 200);
const ROTATIONS = Number(process.env.ROTATIONS || 10);

/** The web processes of the program (the ones that hold the page). */
function webProcesses(pid) {
  const out = [];
  const all = fs.readdirSync('/proc').filter((e) => /^\d+$/.test(e));
  const parentOf = (p) => {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch { return -1; }
  };
  const walk = (p) => {
    for (const c of all.filter((e) => parentOf(e) === p).map(Number)) {
      try {
        if (/^Name:\s*WebKitWebProces/m.test(fs.readFileSync(`/proc/${c}/status`, 'utf8'))) out.push(c);
      } catch { /* gone */ }
      walk(c);
    }
  };
  walk(pid);
  return out;
}

/** Peak resident memory (MiB) of the web processes so far (the kernel's high-water mark). */
function peakMiB(pids) {
  let kib = 0;
  for (const p of pids) {
    try {
      kib += Number(fs.readFileSync(`/proc/${p}/status`, 'utf8').match(/^VmHWM:\s*(\d+)/m)[1]);
    } catch { /* gone */ }
  }
  return kib / 1024;
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-history-'));
  const file = path.join(dir, 'pictures.pdf');
  await imagePdf(IMAGE_MB, 50, file);
  const sizeMB = fs.statSync(file).size / 1e6;
  const t = await startTarvo({ args: [file] });
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.name === 'pictures.pdf' && state.numPages === 50),
      { what: 'the file', timeout: 120000 });
    await sleep(1000);
    const pids = webProcesses(t.pid);
    const before = peakMiB(pids);
    const t0 = Date.now();
    const result = await t.execAsync(async (n) => {
      let told = false;
      bus.on('toast', (message) => { if (message.startsWith('Older changes')) told = true; });
      state.current = 0;
      state.selected = new Set();
      for (let k = 0; k < n; k++) await rotate(90);
      return { steps: state.history.length, told, edits: state.edits };
    }, ROTATIONS);
    const seconds = (Date.now() - t0) / 1000;
    console.log(`${sizeMB.toFixed(0)} MB PDF, ${ROTATIONS} rotations one after the other in ${seconds.toFixed(1)} s`);
    console.log(`web process peak memory: ${before.toFixed(0)} MiB after opening, ${peakMiB(pids).toFixed(0)} MiB after the rotations`);
    console.log(`undo steps kept: ${result.steps} of ${result.edits}; the page said older ones went: ${result.told}`);
  } finally {
    await t.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
