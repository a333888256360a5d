#!/usr/bin/env node
// Size-reduction figures of the real program, run by hand (the file is large: hold the heavy lock):
//   flock /work/notes/.heavy.lock bash tools/with-display.sh node bench/compress.mjs
// On a generated 100-page scanned PDF (each page one colour JPEG of a scan at SCAN_DPI, default
// 300: text on speckled paper) it times "Reduce file size" at Medium (pictures to at most 1600 px, JPEG 75 %)
// in the page, from the call to the reloaded document, and the size it gives; beside it
// Ghostscript's pdfwrite with -dPDFSETTINGS=/ebook on the same file. Prints medians of RUNS
// (default 3), the ratios Tarvo ÷ Ghostscript, and the first page's picture in pixels as stored
// before and as each tool left it.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { PDFDocument, PDFName, StandardFonts, concatTransformationMatrix, drawObject, popGraphicsState, pushGraphicsState, rgb } from 'pdf-lib';
import { startTarvo, waitFor } from '../tests/e2e/harness.mjs';
import { median, timed } from './bench-pdfs.mjs';
import { report } from './report.mjs';

const PAGES = Number(process.env.PAGES || 100);
const RUNS = Number(process.env.RUNS || 3);
const SCAN_DPI = Number(process.env.SCAN_DPI || 300);
const A4 = [595.28, 841.89];

/** A page of text on speckled, slightly tinted paper, as a scanner sees it: a source PDF that
 *  pdftoppm turns into the scan's JPEG. */
async function scanSource(k, file) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.TimesRoman);
  const page = doc.addPage(A4);
  const w = Math.round((A4[0] * SCAN_DPI) / 72 / 2);
  const h = Math.round((A4[1] * SCAN_DPI) / 72 / 2);
  const speckle = crypto.randomBytes(w * h).map((v) => 226 + (v % 30));
  const ref = doc.context.register(doc.context.flateStream(speckle, {
    Type: 'XObject', Subtype: 'Image', Width: w, Height: h, ColorSpace: 'DeviceGray', BitsPerComponent: 8,
  }));
  page.node.setXObject(PDFName.of('Paper'), ref);
  page.pushOperators(pushGraphicsState(), concatTransformationMatrix(A4[0], 0, 0, A4[1], 0, 0), drawObject('Paper'), popGraphicsState());
  for (let line = 0; line < 44; line++) {
    page.drawText(`Scan ${k + 1}, line ${line + 1}: minutes of the meeting, figures checked and signed by the board.`, {
      x: 56, y: 780 - line * 16.5, size: 10.5, font, color: rgb(0.12, 0.12, 0.14),
    });
  }
  page.drawRectangle({ x: 330, y: 90, width: 200, height: 120, color: rgb(0.75, 0.2, 0.15), opacity: 0.6 });
  fs.writeFileSync(file, await doc.save());
}

/** The scanned PDF: PAGES pages, each one JPEG of a scan of its own drawn over the page. Every
 *  scan differs (as a real scanner's pages do), since Ghostscript stores identical pictures once
 *  and repeated scans would flatter it. */
async function scannedPdf(dir, file) {
  const doc = await PDFDocument.create();
  for (let k = 0; k < PAGES; k++) {
    const source = path.join(dir, 'source.pdf');
    await scanSource(k, source);
    const base = path.join(dir, 'scan');
    execFileSync('pdftoppm', ['-jpeg', '-jpegopt', 'quality=85', '-r', String(SCAN_DPI), '-singlefile', source, base]);
    const image = await doc.embedJpg(new Uint8Array(fs.readFileSync(base + '.jpg')));
    doc.addPage(A4).drawImage(image, { x: 0, y: 0, width: A4[0], height: A4[1] });
  }
  fs.writeFileSync(file, await doc.save());
}

/** One run of Reduce file size at Medium in the page: {seconds, size, picture (the first
 *  picture's "W × H" after the run)}; undone afterwards. */
async function reduceInPage(t) {
  return t.execAsync(async () => {
    const t0 = performance.now();
    await compressDoc(1600, 0.75);
    const seconds = (performance.now() - t0) / 1000;
    const size = state.bytes.length;
    const doc = await PDFLib.PDFDocument.load(state.bytes, { updateMetadata: false });
    const N = (name) => PDFLib.PDFName.of(name);
    const image = doc.context.enumerateIndirectObjects().map(([, o]) => o).find((o) => o instanceof PDFLib.PDFStream && o.dict.lookup(N('Subtype')) === N('Image'));
    const picture = image.dict.lookup(N('Width')).asNumber() + ' × ' + image.dict.lookup(N('Height')).asNumber();
    await undo();
    return { seconds, size, picture };
  });
}

/** The first page's first picture in pixels as pdfimages lists it: "W × H". */
function firstPicture(file) {
  const row = execFileSync('pdfimages', ['-list', '-f', '1', '-l', '1', file], { encoding: 'utf8' }).split('\n')[2].trim().split(/\s+/);
  return row[3] + ' × ' + row[4];
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-bench-compress-'));
try {
  const file = path.join(dir, 'scanned.pdf');
  await scannedPdf(dir, file);
  const inputSize = fs.statSync(file).size;
  const gs = [];
  for (let r = 0; r < RUNS; r++) {
    const out = path.join(dir, 'gs.pdf');
    const run = timed('gs', ['-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=pdfwrite', '-dPDFSETTINGS=/ebook', `-sOutputFile=${out}`, file]);
    gs.push({ seconds: run.seconds, size: fs.statSync(out).size, picture: firstPicture(out) });
  }
  const t = await startTarvo({ args: [file] });
  const ours = [];
  try {
    await waitFor(() => t.exec((n) => typeof state === 'object' && state.name === n && state.numPages > 0 && !!state.bytes && typeof compressDoc === 'function', 'scanned.pdf'),
      { what: 'the scanned PDF', timeout: 120000 });
    // A run over a hundred large scans takes longer than a script's usual allowance.
    await t.client.setTimeouts(undefined, undefined, 600000);
    for (let r = 0; r < RUNS; r++) ours.push(await reduceInPage(t));
  } finally {
    await t.close();
  }
  const mb = (bytes) => (bytes / 1048576).toFixed(1) + ' MB';
  const time = { ours: median(ours.map((o) => o.seconds)), gs: median(gs.map((o) => o.seconds)) };
  const size = { ours: median(ours.map((o) => o.size)), gs: median(gs.map((o) => o.size)) };
  console.log(`${PAGES}-page scanned PDF, ${mb(inputSize)}; medians of ${RUNS}`);
  console.log(`Tarvo, Reduce file size (Medium): ${time.ours.toFixed(2)} s, ${mb(size.ours)} (${((100 * size.ours) / inputSize).toFixed(0)} % of the input)`);
  console.log(`Ghostscript -dPDFSETTINGS=/ebook: ${time.gs.toFixed(2)} s, ${mb(size.gs)} (${((100 * size.gs) / inputSize).toFixed(0)} % of the input)`);
  console.log(`first page's picture: stored ${firstPicture(file)} px; Tarvo ${ours[0].picture}, Ghostscript ${gs[0].picture}`);
  console.log(`ratios Tarvo ÷ Ghostscript: time ${(time.ours / time.gs).toFixed(2)}, size ${(size.ours / size.gs).toFixed(2)}`);
  const outside = (value) => ({ tool: 'gs -dPDFSETTINGS=/ebook', value });
  report({ what: `${PAGES}-page scanned PDF (${SCAN_DPI} dpi, ${mb(inputSize)}): Reduce file size (Medium)`, value: time.ours, unit: 's', outside: outside(time.gs) });
  report({ what: `${PAGES}-page scanned PDF: reduced size`, value: size.ours / 1048576, unit: 'MB', outside: outside(size.gs / 1048576) });
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
