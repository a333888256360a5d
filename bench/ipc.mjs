#!/usr/bin/env node
// Command bridge figures of the real program, run by hand: `bash tools/with-display.sh node bench/ipc.mjs`.
// Prints the round-trip time of a small JSON command (test_report), the throughput of a 64 MiB
// body sent to the shell in one request (stage_file) and fetched back (read_open_file), and for
// a 256 MiB body sent through the page's bridge (in slices) to be saved or staged, the time and
// how far the program's peak memory rose.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startWithScriptedDialogs, waitFor } from '../tests/e2e/harness.mjs';
import { median, report } from './report.mjs';

const CALLS = Number(process.env.CALLS || 500);
const RUNS = Number(process.env.RUNS || 5);
const MIB = 1024 * 1024;
const SIZE = 64 * MIB;

const session = await startWithScriptedDialogs();
const { t } = session;
const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-bench-ipc-'));

// The program's resident memory now and its peak since the last reset, in MiB.
function memory(pid) {
  const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const mib = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(text)[1]) / 1024;
  return { rss: mib('VmRSS'), peak: mib('VmHWM') };
}

try {
  await waitFor(() => t.exec(() => !!window.tarvo), { what: 'the bridge' });

  const small = await t.execAsync(async (calls) => {
    const body = JSON.stringify({ json: '{"bench":1}' });
    const call = () => fetch('tarvo-ipc://localhost/test_report', {
      method: 'POST', headers: { 'content-type': 'application/json' }, body,
    }).then((r) => r.json());
    for (let i = 0; i < 20; i++) await call();  // warm up
    // The page's clock is coarse (about a millisecond), so batches of calls are timed.
    const batch = 20;
    const perCall = [];
    for (let done = 0; done < calls; done += batch) {
      const start = performance.now();
      for (let i = 0; i < batch; i++) await call();
      perCall.push((performance.now() - start) / batch);
    }
    perCall.sort((a, b) => a - b);
    return { median: perCall[Math.floor(perCall.length / 2)], worst: perCall[perCall.length - 1], batches: perCall.length };
  }, CALLS);
  console.log(`small JSON command round trip: median ${small.median.toFixed(3)} ms per call ` +
    `(${small.batches} batches of 20 sequential calls; slowest batch ${small.worst.toFixed(3)} ms per call)`);

  const big = await t.execAsync(async (size, runs) => {
    const data = new Uint8Array(size);
    for (let i = 0; i < size; i += 4096) data[i] = i & 0xff;
    const post = (command, init) => fetch('tarvo-ipc://localhost/' + command, { method: 'POST', ...init });
    const results = [];
    for (let r = 0; r < runs; r++) {
      const t0 = performance.now();
      const token = await (await post('stage_file', { headers: { 'content-type': 'application/octet-stream' }, body: data })).json();
      const t1 = performance.now();
      const back = await (await post('read_open_file', {
        headers: { 'content-type': 'application/json' }, body: JSON.stringify({ token }),
      })).arrayBuffer();
      const t2 = performance.now();
      if (back.byteLength !== size) throw new Error(`read back ${back.byteLength} bytes`);
      results.push({ up: t1 - t0, down: t2 - t1 });
    }
    return results;
  }, SIZE, RUNS);
  const rate = (ms) => (SIZE / MIB) / (ms / 1000);
  const up = median(big.map((r) => r.up));
  const down = median(big.map((r) => r.down));
  console.log(`64 MiB to the shell (stage_file): median ${up.toFixed(0)} ms, ${rate(up).toFixed(0)} MiB/s over ${RUNS} runs`);
  console.log(`64 MiB back to the page (read_open_file): median ${down.toFixed(0)} ms, ${rate(down).toFixed(0)} MiB/s`);
  console.log(`64 MiB round trip: median ${median(big.map((r) => r.up + r.down)).toFixed(0)} ms`);
  report({ what: 'small JSON command, page to shell and back', value: small.median, unit: 'ms' });
  report({ what: '64 MiB bytes command, page to shell', value: up, unit: 'ms' });
  report({ what: '64 MiB bytes command, shell to page', value: down, unit: 'ms' });

  // Through the bridge, as the page saves a document or hands one to a new tab.
  const LARGE = 256 * MIB;
  await t.execAsync((n) => { window.__large = new Uint8Array(n).fill(7); }, LARGE);
  for (const name of ['save', 'stage']) {
    const rises = [];
    const times = [];
    for (let r = 0; r < RUNS; r++) {
      if (name === 'save') session.answer({ save: path.join(out, 'large.pdf') });
      fs.writeFileSync(`/proc/${t.pid}/clear_refs`, '5');
      const before = memory(t.pid).rss;
      const ms = await t.execAsync(async (which) => {
        const start = performance.now();
        if (which === 'save') await window.tarvo.save('large.pdf', window.__large);
        else await window.tarvo.tabNew([{ name: 'large.pdf', data: window.__large }]).catch(() => null);
        return performance.now() - start;
      }, name);
      rises.push(memory(t.pid).peak - before);
      times.push(ms);
    }
    console.log(`256 MiB ${name} through the bridge: median ${median(times).toFixed(0)} ms, ` +
      `program's peak memory rose by median ${median(rises).toFixed(0)} MiB over ${RUNS} runs`);
    report({ what: `256 MiB ${name} through the bridge`, value: median(times), unit: 'ms' });
    report({ what: `256 MiB ${name} through the bridge, rise of the program's peak memory`, value: median(rises), unit: 'MiB' });
  }
} finally {
  await session.close();
  fs.rmSync(out, { recursive: true, force: true });
}
