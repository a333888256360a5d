#!/usr/bin/env node
// Command bridge figures of the real program, run by hand: `bash tools/with-display.sh node bench/ipc.mjs`.
// Prints the round-trip time of a small JSON command (test_report) and the throughput of a
// 64 MiB body sent to the shell (stage_file) and fetched back (read_open_file), as the page's
// bridge sends them.
import { startTarvo, waitFor } from '../tests/e2e/harness.mjs';
import { report } from './report.mjs';

const CALLS = Number(process.env.CALLS || 500);
const RUNS = Number(process.env.RUNS || 5);
const MIB = 1024 * 1024;
const SIZE = 64 * MIB;

const t = await startTarvo();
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
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const rate = (ms) => (SIZE / MIB) / (ms / 1000);
  const up = median(big.map((r) => r.up));
  const down = median(big.map((r) => r.down));
  console.log(`64 MiB to the shell (stage_file): median ${up.toFixed(0)} ms, ${rate(up).toFixed(0)} MiB/s over ${RUNS} runs`);
  console.log(`64 MiB back to the page (read_open_file): median ${down.toFixed(0)} ms, ${rate(down).toFixed(0)} MiB/s`);
  console.log(`64 MiB round trip: median ${median(big.map((r) => r.up + r.down)).toFixed(0)} ms`);
  report({ what: 'small JSON command, page to shell and back', value: small.median, unit: 'ms' });
  report({ what: '64 MiB bytes command, page to shell', value: up, unit: 'ms' });
  report({ what: '64 MiB bytes command, shell to page', value: down, unit: 'ms' });
} finally {
  await t.close();
}
