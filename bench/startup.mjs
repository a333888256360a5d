#!/usr/bin/env node
// Start-up figures of the real program, run by hand: `bash tools/with-display.sh node bench/startup.mjs`.
// Prints the time from process start to the first page's load event and the resident memory of
// the program with one window (its own process and its web processes), medians of several runs.
import fs from 'node:fs';
import { startTarvo, waitFor, sleep } from '../tests/e2e/harness.mjs';

const RUNS = Number(process.env.RUNS || 7);
const TICKS_PER_SECOND = 100;

function processStartEpochMs(pid) {
  const bootSeconds = Number(fs.readFileSync('/proc/stat', 'utf8').match(/^btime (\d+)/m)[1]);
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  return bootSeconds * 1000 + (startTicks * 1000) / TICKS_PER_SECOND;
}

function rssKiB(pid) {
  try {
    const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch { return 0; }
}

function descendants(pid) {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) out.push(Number(entry), ...descendants(Number(entry)));
    } catch { /* gone */ }
  }
  return out;
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function once() {
  const t = await startTarvo();
  try {
    const loadEnd = await waitFor(() => t.exec(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      return nav && nav.loadEventEnd > 0 ? performance.timeOrigin + nav.loadEventEnd : 0;
    }), { what: 'the load event' });
    await sleep(1500);
    const rss = [t.pid, ...descendants(t.pid)].reduce((sum, p) => sum + rssKiB(p), 0);
    return { ms: loadEnd - processStartEpochMs(t.pid), rssMiB: rss / 1024 };
  } finally {
    await t.close();
  }
}

const results = [];
for (let i = 0; i < RUNS; i++) results.push(await once());
console.log(`start to first page load event: median ${median(results.map((r) => r.ms)).toFixed(0)} ms over ${RUNS} runs`);
console.log(`resident memory with one window: median ${median(results.map((r) => r.rssMiB)).toFixed(0)} MiB`);
