#!/usr/bin/env node
// Signing and verification figures, run by hand: `node bench/sign.mjs`.
//
// The page's own signing code (web/src/pdf/sign/) runs in Node on a generated PDF of about
// IMAGE_MB megabytes (50 pages, each a large uncompressed picture): signing invisibly (full
// save + placeholder + CMS), signing visibly twice (fields + two incremental updates), and
// verifying the visibly signed file. Each run is its own process, so its peak memory (maximum
// resident set) is its own. poppler's pdfsig on the same files is the baseline: verifying, and
// signing once through NSS with the test key of tests/fixtures/sign/.
// Environment: IMAGE_MB (default 100), RUNS (default 3; the median is shown).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument, PDFName } from 'pdf-lib';

const here = fileURLToPath(import.meta.url);
const root = path.resolve(path.dirname(here), '..');
const fixtures = path.join(root, 'tests/fixtures/sign');
const IMAGE_MB = Number(process.env.IMAGE_MB || 100);
const RUNS = Number(process.env.RUNS || 3);
const PAGES = 50;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// ---- one measured run (child process) -------------------------------------------------------

async function measureOnce(op, input, output) {
  const sign = await import(path.join(root, 'web/src/pdf/sign/index.js'));
  const bytes = new Uint8Array(fs.readFileSync(input));
  const signer = sign.loadP12(fs.readFileSync(path.join(fixtures, 'signer.p12')), 'tarvo-test');
  const t0 = performance.now();
  let out = null;
  if (op === 'invisible') {
    const placed = await sign.addSignaturePlaceholder(bytes, { reason: 'bench' });
    out = await sign.signPlaceholder(placed.bytes, signer, null, sign.objectOffset(placed.bytes, placed.sigRef));
  } else if (op === 'visible') {
    const marks = [0, 1].map((k) => ({ pageIndex: k, x: 40, y: 40, w: 160, h: 50, name: 'Signature' + (k + 1), reason: 'bench' }));
    out = await sign.multiSign(bytes, marks, signer);
  } else {
    const results = await sign.verifySignatures(bytes);
    if (!results.length || !results.every((r) => r.ok)) throw new Error('verification failed');
  }
  const ms = performance.now() - t0;
  if (out && output) fs.writeFileSync(output, out);
  process.stdout.write(JSON.stringify({ ms, rssMB: process.resourceUsage().maxRSS / 1024 }));
}

// ---- the driver -------------------------------------------------------------------------------

async function makeInput(file) {
  const doc = await PDFDocument.create();
  const side = Math.floor(Math.sqrt((IMAGE_MB * 1024 * 1024) / PAGES / 3));
  for (let p = 0; p < PAGES; p++) {
    const page = doc.addPage([600, 800]);
    const pixels = new Uint8Array(side * side * 3).map((_, i) => (i * 7 + p * 13) & 0xff);
    const ref = doc.context.register(doc.context.stream(pixels, {
      Type: 'XObject', Subtype: 'Image', Width: side, Height: side, ColorSpace: 'DeviceRGB', BitsPerComponent: 8,
    }));
    const name = page.node.newXObject('Im', ref);
    page.node.set(PDFName.of('Contents'), doc.context.register(doc.context.stream(`q 600 0 0 800 0 0 cm ${name} Do Q`)));
  }
  doc.setTitle('Signing benchmark');
  fs.writeFileSync(file, await doc.save({ useObjectStreams: false }));
}

function runChild(op, input, output) {
  const r = spawnSync(process.execPath, ['--max-old-space-size=8192', here, '--measure', op, input, output || ''], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${op}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

function timeTool(cmd, args) {
  const t0 = performance.now();
  const r = spawnSync('/usr/bin/time', ['-f', '%M', cmd, ...args], { encoding: 'utf8' });
  const ms = performance.now() - t0;
  const rss = Number((r.stderr.trim().split('\n').pop() || '0')) / 1024;
  return { ms, rssMB: rss, status: r.status, out: r.stdout };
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
    await makeInput(input);
    const sizeMB = fs.statSync(input).size / 1048576;
    const visible = path.join(dir, 'visible.pdf');
    const rows = [];
    for (const op of ['invisible', 'visible', 'verify']) {
      const runs = [];
      for (let k = 0; k < RUNS; k++) runs.push(runChild(op, op === 'verify' ? visible : input, op === 'visible' ? visible : ''));
      rows.push({ op, ms: median(runs.map((r) => r.ms)), rssMB: median(runs.map((r) => r.rssMB)) });
    }
    const db = nssDatabase(dir);
    const base = { sign: [], verify: [] };
    for (let k = 0; k < RUNS; k++) {
      const out = path.join(dir, `nss-${k}.pdf`);
      base.sign.push(timeTool('pdfsig', [input, out, '-add-signature', '-nssdir', `sql:${db}`, '-nick', 'Test Signer']));
      base.verify.push(timeTool('pdfsig', ['-nocert', visible]));
    }
    const pdfsig = {
      invisible: { ms: median(base.sign.map((r) => r.ms)), rssMB: median(base.sign.map((r) => r.rssMB)) },
      verify: { ms: median(base.verify.map((r) => r.ms)), rssMB: median(base.verify.map((r) => r.rssMB)) },
    };
    console.log(`input: ${PAGES} pages, ${sizeMB.toFixed(0)} MB; medians of ${RUNS}`);
    console.log('| operation | time | peak memory | pdfsig time | pdfsig memory | ratio |');
    for (const r of rows) {
      const b = pdfsig[r.op];
      console.log(`| ${r.op} | ${(r.ms / 1000).toFixed(2)} s | ${r.rssMB.toFixed(0)} MB | ${b ? (b.ms / 1000).toFixed(2) + ' s' : '—'} | `
        + `${b ? b.rssMB.toFixed(0) + ' MB' : '—'} | ${b ? (r.ms / b.ms).toFixed(1) : '—'} |`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[2] === '--measure') await measureOnce(process.argv[3], process.argv[4], process.argv[5]);
else await main();
