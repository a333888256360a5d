#!/usr/bin/env node
// Signing and verification figures, run by hand: `node bench/sign.mjs`.
//
// The page's own signing code (web/src/pdf/sign/) runs in Node on a generated PDF of about
// IMAGE_MB megabytes (50 pages, each an uncompressed picture): signing invisibly (full save +
// placeholder + CMS), signing visibly twice (fields + two incremental updates), and verifying
// the visibly signed file. Each run is its own process, so its peak memory is its own. poppler's
// pdfsig on the same files is the baseline: signing once through NSS with the test key of
// tests/fixtures/sign/, and verifying.
// Environment: IMAGE_MB (default 100), RUNS (default 3; the median is shown).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  addSignaturePlaceholder, loadP12, multiSign, objectOffset, signPlaceholder, verifySignatures,
} from '../web/src/pdf/sign/index.js';
import { childResult, imagePdf, median, row, runBenchmark, timed } from './bench-pdfs.mjs';
import { report } from './report.mjs';

const here = fileURLToPath(import.meta.url);
const fixtures = path.resolve(path.dirname(here), '../tests/fixtures/sign');
const IMAGE_MB = Number(process.env.IMAGE_MB || 100);
const RUNS = Number(process.env.RUNS || 3);
const PAGES = 50;
const OPS = ['invisible', 'visible', 'verify'];
const visibleOutput = (file) => file.replace(/\.pdf$/, '-visible.pdf');

/** One measured run in a process of its own. The visible run leaves its file for verification. */
async function measureOnce(file, op) {
  const signer = loadP12(fs.readFileSync(path.join(fixtures, 'signer.p12')), 'tarvo-test');
  const bytes = new Uint8Array(fs.readFileSync(op === 'verify' ? visibleOutput(file) : file));
  const t0 = performance.now();
  if (op === 'invisible') {
    const placed = await addSignaturePlaceholder(bytes, { reason: 'bench' });
    await signPlaceholder(placed.bytes, signer, null, objectOffset(placed.bytes, placed.sigRef));
  } else if (op === 'visible') {
    const marks = [0, 1].map((pageIndex) => ({ pageIndex, x: 40, y: 40, w: 160, h: 50, reason: 'bench' }));
    const out = await multiSign(bytes, marks, signer);
    fs.writeFileSync(visibleOutput(file), out);
  } else {
    const results = await verifySignatures(bytes);
    if (results.length !== 2 || !results.every((r) => r.ok)) throw new Error('verification failed');
  }
  const seconds = (performance.now() - t0) / 1000;
  return { seconds, peakMB: process.resourceUsage().maxRSS / 1024 };
}

function runChild(file, op) {
  const r = spawnSync(process.execPath, ['--max-old-space-size=8192', here, '--run', file, op], { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (r.status !== 0) throw new Error(`${op}: ${r.stderr}`);
  return childResult(r.stdout);
}

function nssDatabase(dir) {
  const db = path.join(dir, 'nss');
  fs.mkdirSync(db);
  execFileSync('certutil', ['-N', '-d', `sql:${db}`, '--empty-password']);
  execFileSync('pk12util', ['-i', path.join(fixtures, 'signer.p12'), '-d', `sql:${db}`, '-W', 'tarvo-test'], { stdio: 'ignore' });
  return db;
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-sign-bench-'));
  try {
    const input = path.join(dir, 'input.pdf');
    await imagePdf(IMAGE_MB, PAGES, input);
    const ours = {};
    for (const op of OPS) {
      const runs = Array.from({ length: RUNS }, () => runChild(input, op));
      ours[op] = { seconds: median(runs.map((r) => r.seconds)), peakMB: median(runs.map((r) => r.peakMB)) };
    }
    const db = nssDatabase(dir);
    const theirs = { invisible: [], verify: [] };
    for (let k = 0; k < RUNS; k++) {
      theirs.invisible.push(timed('pdfsig', [input, path.join(dir, `nss-${k}.pdf`), '-add-signature', '-nssdir', `sql:${db}`, '-nick', 'Test Signer']));
      theirs.verify.push(timed('pdfsig', ['-nocert', visibleOutput(input)]));
    }
    const widths = [10, 8, 10, 12, 12, 6];
    console.log(`input: ${PAGES} pages, ${(fs.statSync(input).size / 1048576).toFixed(0)} MB; medians of ${RUNS}`);
    console.log(row(['operation', 'time', 'peak MB', 'pdfsig time', 'pdfsig MB', 'ratio'], widths));
    for (const op of OPS) {
      const base = theirs[op] && { seconds: median(theirs[op].map((r) => r.seconds)), peakMB: median(theirs[op].map((r) => r.peakMB)) };
      console.log(row([op, ours[op].seconds.toFixed(2) + ' s', ours[op].peakMB.toFixed(0), base ? base.seconds.toFixed(2) + ' s' : '—',
        base ? base.peakMB.toFixed(0) : '—', base ? (ours[op].seconds / base.seconds).toFixed(1) : '—'], widths));
      report({ what: `${(fs.statSync(input).size / 1048576).toFixed(0)} MB PDF: signing, ${op} (in Node)`, value: ours[op].seconds, unit: 's',
        outside: base ? { tool: 'pdfsig', value: base.seconds } : undefined });
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

runBenchmark(measureOnce, main);
