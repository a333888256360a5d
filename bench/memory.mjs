#!/usr/bin/env node
// Memory of the real program with a 200 MB file:
//   bash tools/with-display.sh node bench/memory.mjs
// A generated PDF of about 200 MB (50 pages, each one large uncompressed picture) is the
// program's launch file. The web process's resident memory (the page, its renderer and undo
// steps live there) is read once the file is shown, after four rotations of the first page and
// one undo, and after twenty rotations; each figure is the memory beyond that of a program
// showing its sample, set beside the file's size. Environment: IMAGE_MB (default 200).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { imagePdf } from './bench-pdfs.mjs';
import { memoryMiB, sleep, startOn, startTarvo, timedInPage, waitFor, webProcesses, whenIdle } from './in-page.mjs';
import { report } from './report.mjs';

const IMAGE_MB = Number(process.env.IMAGE_MB || 200);
// Time for the engine to collect what the last operation let go.
const SETTLE_MS = 3000;

const ROTATE = '() => { state.current = 0; state.selected = new Set(); return rotate(90); }';

async function sampleMiB() {
  const t = await startTarvo();
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true && !operationRunning()), { what: 'the sample', timeout: 60000 });
    await sleep(SETTLE_MS);
    return memoryMiB(webProcesses(t.pid)).rss;
  } finally {
    await t.close();
  }
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-memory-'));
  try {
    const file = path.join(dir, 'pictures.pdf');
    await imagePdf(IMAGE_MB, 50, file);
    const fileMiB = fs.statSync(file).size / 1048576;
    const base = await sampleMiB();
    const t = await startOn(file);
    try {
      const pids = webProcesses(t.pid);
      await sleep(SETTLE_MS);
      const opened = memoryMiB(pids);
      for (let k = 0; k < 4; k++) {
        await timedInPage(t, ROTATE);
        await whenIdle(t);
      }
      await timedInPage(t, '() => undo()');
      await whenIdle(t);
      await sleep(SETTLE_MS);
      const edited = memoryMiB(pids);
      for (let k = 0; k < 17; k++) {
        await timedInPage(t, ROTATE);
        await whenIdle(t);
      }
      await sleep(SETTLE_MS);
      const long = memoryMiB(pids);
      const steps = await t.exec(() => state.history.length);
      const label = `${Math.round(fileMiB * 1.048576)} MB of pictures`;
      const beside = (value) => ({ value: value - base, unit: 'MiB', outside: { tool: 'the file\'s size', value: fileMiB } });
      report({ what: `${label}: web process memory once shown, beyond the sample's`, ...beside(opened.rss), goal: 'ratio ≤ 2.5' });
      report({ what: `${label}: the same after four rotations and one undo`, ...beside(edited.rss), goal: 'ratio ≤ 2.5' });
      report({ what: `${label}: the same after twenty rotations (${steps} undo steps kept)`, ...beside(long.rss), goal: 'ratio ≤ 2.5' });
      report({ what: `${label}: highest memory on the way, beyond the sample's`, ...beside(long.peak) });
    } finally {
      await t.close();
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (err) => {
  console.error(err);
  process.exit(1);
});
