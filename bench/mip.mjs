#!/usr/bin/env node
// Protected-document figures of the real program with the test helper standing in for the
// protection helper, run by hand after a build:
//   bash tools/with-display.sh node bench/mip.mjs
// Prints the median time of opening a 64 MiB protected file (mipOpen: staged, opened by the
// helper, decrypted copy read back to the page) and of saving it protected (mipSave through the
// scripted Save dialog), against the bridge's plain round trip of the same bytes (stage_file then
// read_open_file), which is the least any path through the shell can cost.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startWithScriptedDialogs, tarvoBinary, waitFor } from '../tests/e2e/harness.mjs';
import { report } from './report.mjs';

const RUNS = Number(process.env.RUNS || 5);
const MIB = 1024 * 1024;
const SIZE = 64 * MIB;
const HEAD = '%PDF-1.7\n% /EncryptedPayload wrapper\n%%TARVO-FAKE-PAYLOAD%%\n';

const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-mip-bench-'));
const s = await startWithScriptedDialogs({
  env: { TARVO_MIP_HELPER: path.join(path.dirname(tarvoBinary), 'fake_mip_helper'), TARVO_MIP_CLIENT_ID: 'bench' },
});
const { t } = s;
try {
  await waitFor(() => t.exec(() => !!window.tarvo), { what: 'the bridge' });
  for (let r = 0; r < RUNS; r++) s.answer({ save: path.join(out, `saved-${r}.pdf`) });
  const runs = await t.execAsync(async (size, runs, head) => {
    const plain = new Uint8Array(size);
    for (let i = 0; i < size; i += 4096) plain[i] = i & 0xff;
    const wrapped = new Uint8Array(head.length + size);
    wrapped.set(new TextEncoder().encode(head));
    wrapped.set(plain, head.length);
    const post = (command, init) => fetch('tarvo-ipc://localhost/' + command, { method: 'POST', ...init });
    const results = [];
    for (let r = 0; r < runs; r++) {
      const t0 = performance.now();
      const token = await (await post('stage_file', { headers: { 'content-type': 'application/octet-stream' }, body: wrapped })).json();
      const back = await (await post('read_open_file', { headers: { 'content-type': 'application/json' }, body: JSON.stringify({ token }) })).arrayBuffer();
      const t1 = performance.now();
      const opened = await window.tarvo.mipOpen('big.pdf.ppdf', wrapped);
      const t2 = performance.now();
      const saved = await window.tarvo.mipSave(opened.token, 'big.pdf', plain);
      const t3 = performance.now();
      await window.tarvo.mipClose(opened.token);
      if (back.byteLength !== wrapped.length || !opened.ok || opened.data.length !== size || !saved.ok) {
        throw new Error('a run failed: ' + JSON.stringify({ back: back.byteLength, opened: opened.ok, saved }));
      }
      results.push({ plain: t1 - t0, open: t2 - t1, save: t3 - t2 });
    }
    return results;
  }, SIZE, RUNS, HEAD);
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const plain = median(runs.map((r) => r.plain));
  const open = median(runs.map((r) => r.open));
  const save = median(runs.map((r) => r.save));
  console.log(`64 MiB plain round trip (stage_file + read_open_file): median ${plain.toFixed(0)} ms over ${RUNS} runs`);
  console.log(`64 MiB protected open (mipOpen): median ${open.toFixed(0)} ms, ratio ${(open / plain).toFixed(2)}`);
  console.log(`64 MiB protected save (mipSave): median ${save.toFixed(0)} ms, ratio ${(save / plain).toFixed(2)}`);
  const roundTrip = { tool: 'plain round trip of the bytes', value: plain };
  report({ what: '64 MiB protected file: open through the test helper', value: open, unit: 'ms', outside: roundTrip });
  report({ what: '64 MiB protected file: save through the test helper', value: save, unit: 'ms', outside: roundTrip });
} finally {
  await s.close();
  fs.rmSync(out, { recursive: true, force: true });
}
