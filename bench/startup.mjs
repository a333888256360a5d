#!/usr/bin/env node
// Start-up of the real program, beside Evince: `bash tools/with-display.sh node bench/startup.mjs`.
//
// Both programs are started from the command line with the same generated 1,000-page PDF whose
// first page carries a square of pure magenta; the time runs from starting the process until
// that square is on the screen, as the display's own pixels show it (polled with xwd, the same
// way for both). Runs alternate between the two programs; medians of RUNS (default 7). Also
// printed: the time from start to the page's load event, and the program's resident memory with
// one window and the sample (its own process and its web processes).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { display, freePort, sleep, tarvoBinary } from '../tests/e2e/harness.mjs';
import { longPdf } from './bench-pdfs.mjs';
import { memoryMiB, startTarvo, waitFor } from './in-page.mjs';
import { median, report } from './report.mjs';

const RUNS = Number(process.env.RUNS || 7);
// Pixels of the square that must be on the screen (sampled every other pixel each way).
const SHOWN_PIXELS = 2000;
const TIMEOUT_MS = 60000;
const TICKS_PER_SECOND = 100;

/** Pure magenta pixels on the screen, every other pixel of every other row (xwd's dump). */
export function magentaPixels(dump) {
  const dv = new DataView(dump.buffer, dump.byteOffset, dump.byteLength);
  const field = (k) => dv.getUint32(k * 4, false);
  const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine] = [field(0), field(4), field(5), field(7), field(11), field(12)];
  const masks = [field(14), field(15), field(16)];
  const shifts = masks.map((m) => 31 - Math.clz32(m & -m));
  const start = headerSize + field(19) * 12;
  const step = bitsPerPixel / 8;
  let n = 0;
  for (let y = 0; y < height; y += 2) {
    for (let x = 0; x < width; x += 2) {
      const at = start + y * bytesPerLine + x * step;
      const px = byteOrder === 0 ? dump.readUInt32LE(at) : dump.readUInt32BE(at);
      const [r, g, b] = masks.map((m, k) => (px & m) >>> shifts[k]);
      if (r > 220 && g < 40 && b > 220) n++;
    }
  }
  return n;
}

function screenDump() {
  return execFileSync('xwd', ['-root', '-silent', '-display', display], { maxBuffer: 1 << 27 });
}

/** Milliseconds from starting `command` until the magenta square is on the screen. */
async function untilShown(command, args, env) {
  const t0 = performance.now();
  const child = spawn(command, args, { env: { ...process.env, DISPLAY: display, ...env }, stdio: 'ignore', detached: true });
  try {
    for (;;) {
      if (magentaPixels(screenDump()) >= SHOWN_PIXELS) return performance.now() - t0;
      if (performance.now() - t0 > TIMEOUT_MS) throw new Error(`${command} did not show the page`);
      await sleep(5);
    }
  } finally {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // gone
    }
    await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
    // The screen shows nothing of it any more before the next run starts.
    await waitFor(() => magentaPixels(screenDump()) < SHOWN_PIXELS, { what: 'the window to go', timeout: 10000 });
  }
}

function privateHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-startup-'));
  return {
    home,
    env: { HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config'), XDG_CACHE_HOME: path.join(home, 'cache') },
  };
}

async function tarvoShown(file) {
  const { home, env } = privateHome();
  try {
    return await untilShown(tarvoBinary, [file], { ...env, TARVO_PORT: String(await freePort()) });
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

async function evinceShown(file) {
  const { home, env } = privateHome();
  try {
    return await untilShown('evince', [file], env);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

function processStartEpochMs(pid) {
  const bootSeconds = Number(fs.readFileSync('/proc/stat', 'utf8').match(/^btime (\d+)/m)[1]);
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  return bootSeconds * 1000 + (startTicks * 1000) / TICKS_PER_SECOND;
}

function descendants(pid) {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid) out.push(Number(entry), ...descendants(Number(entry)));
    } catch {
      // gone
    }
  }
  return out;
}

/** Start to load event and memory with the sample, in a program driven by automation. */
async function loadEventAndMemory() {
  const t = await startTarvo();
  try {
    const loadEnd = await waitFor(() => t.exec(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      return nav && nav.loadEventEnd > 0 ? performance.timeOrigin + nav.loadEventEnd : 0;
    }), { what: 'the load event' });
    await sleep(1500);
    return { loadMs: loadEnd - processStartEpochMs(t.pid), rssMiB: memoryMiB([t.pid, ...descendants(t.pid)]).rss };
  } finally {
    await t.close();
  }
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-startup-file-'));
  try {
    const file = path.join(dir, 'book.pdf');
    fs.writeFileSync(file, await longPdf(1000, { mark: true }));
    const ours = [];
    const evince = [];
    // A first run of each warms the disk cache and the font caches; it is not counted.
    await tarvoShown(file);
    await evinceShown(file);
    for (let k = 0; k < RUNS; k++) {
      ours.push(await tarvoShown(file));
      evince.push(await evinceShown(file));
    }
    report({ what: '1,000-page PDF: start to page 1 on screen', value: median(ours), unit: 'ms',
      outside: { tool: 'evince', value: median(evince) }, goal: 'ratio ≤ 3' });
    const plain = [];
    for (let k = 0; k < Math.min(RUNS, 5); k++) plain.push(await loadEventAndMemory());
    report({ what: 'start to the page\'s load event (no file)', value: median(plain.map((r) => r.loadMs)), unit: 'ms' });
    report({ what: 'resident memory with one window and the sample (program and web processes)',
      value: median(plain.map((r) => r.rssMiB)), unit: 'MiB' });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (err) => {
  console.error(err);
  process.exit(1);
});
