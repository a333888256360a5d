#!/usr/bin/env node
// Password protection figures, run by hand: `node bench/security.mjs`.
//
// Opening an encrypted file (reading its setup, checking the password, decrypting every object
// into the plain copy the workbench edits) and saving it encrypted again with the same setup,
// each timed in a process of its own in Node, against qpdf doing the same on the same file
// (`qpdf --decrypt`, `qpdf --encrypt`). The files are generated at run time and deleted:
//   - a 1,000-page text PDF with object streams, encrypted with AES-256 (revision 6) and with
//     RC4 128-bit (revision 3);
//   - a PDF of about 200 MB of pictures, encrypted with AES-256.
// Environment: PAGES (default 1000), IMAGE_MB (default 200), RUNS (default 3; the median is shown).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument } from 'pdf-lib';
import { authenticate, decryptPdf, encryptPdf, readSecurity } from '../web/src/pdf/security/index.js';
import { childResult, imagePdf, median, row, runBenchmark, textPdf, timed } from './bench-pdfs.mjs';
import { report } from './report.mjs';

const here = fileURLToPath(import.meta.url);
const PAGES = Number(process.env.PAGES || 1000);
const IMAGE_MB = Number(process.env.IMAGE_MB || 200);
const RUNS = Number(process.env.RUNS || 3);
const PASSWORD = 'bench-user';

// ---- one measured run (child process) -------------------------------------------------------

async function measureOnce(file, op) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const t0 = performance.now();
  const doc = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });
  const sec = readSecurity(doc);
  const { key } = authenticate(sec, PASSWORD);
  const t1 = performance.now();
  const plain = await decryptPdf(bytes, sec, key);
  const t2 = performance.now();
  if (op === 'decrypt') return { ms: t2 - t0, authMs: t1 - t0 };
  const again = await encryptPdf(plain, sec, key);
  const t3 = performance.now();
  if (!again.length) throw new Error('nothing written');
  return { ms: t3 - t2, authMs: t1 - t0 };
}

// ---- the run ------------------------------------------------------------------------------

function qpdfArgs(op, encrypted, plain, out, bits) {
  if (op === 'decrypt') return [`--password=${PASSWORD}`, '--decrypt', encrypted, out];
  const weak = bits < 256 ? ['--allow-weak-crypto'] : [];
  return [...weak, '--encrypt', PASSWORD, 'bench-owner', String(bits), ...(bits === 128 ? ['--use-aes=n'] : []), '--', plain, out];
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-bench-security-'));
  try {
    const text = path.join(dir, 'text.pdf');
    const pictures = path.join(dir, 'pictures.pdf');
    await textPdf(PAGES, text);
    await imagePdf(IMAGE_MB, 50, pictures);
    const inputs = [
      [`${PAGES}-page text, AES-256`, text, 256],
      [`${PAGES}-page text, RC4-128`, text, 128],
      [`${IMAGE_MB} MB pictures, AES-256`, pictures, 256],
    ];
    const widths = [28, 8, 10, 9, 9, 9, 9, 7];
    console.log(`Node ${process.version}; medians of ${RUNS} runs, each in a process of its own`);
    console.log(row(['file', 'op', 'password', 'ms', 'peak MB', 'qpdf ms', 'qpdf MB', 'ratio'], widths));
    for (const [label, plain, bits] of inputs) {
      const encrypted = path.join(dir, 'encrypted.pdf');
      const weak = bits < 256 ? ['--allow-weak-crypto'] : [];
      execFileSync('qpdf', [...weak, '--object-streams=generate', '--encrypt', PASSWORD, 'bench-owner', String(bits),
        ...(bits === 128 ? ['--use-aes=n'] : []), '--', plain, encrypted]);
      for (const op of ['decrypt', 'encrypt']) {
        const ours = [];
        const theirs = [];
        for (let r = 0; r < RUNS; r++) {
          const child = timed(process.execPath, [here, '--run', encrypted, op]);
          ours.push({ ...childResult(child.stdout), peakMB: child.peakMB });
          theirs.push(timed('qpdf', qpdfArgs(op, encrypted, plain, path.join(dir, 'qpdf-out.pdf'), bits)));
        }
        const ms = median(ours.map((x) => x.ms));
        const qms = median(theirs.map((q) => q.seconds)) * 1000;
        const size = (fs.statSync(encrypted).size / 1e6).toFixed(1);
        console.log(row([`${label} (${size} MB)`, op, median(ours.map((x) => x.authMs)).toFixed(0), ms.toFixed(0),
          median(ours.map((x) => x.peakMB)).toFixed(0), qms.toFixed(0), median(theirs.map((q) => q.peakMB)).toFixed(0),
          (ms / Math.max(qms, 1)).toFixed(1)], widths));
        report({ what: `${label} (${size} MB): ${op === 'decrypt' ? 'open' : 'encrypt'} (in Node)`, value: ms, unit: 'ms',
          outside: { tool: `qpdf --${op}`, value: qms } });
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

runBenchmark(measureOnce, main);
