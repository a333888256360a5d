#!/usr/bin/env node
// OCR and export figures of the real program (OCR needs about 1 GB). The baseline is Debian's
// tesseract-ocr with its English and Korean data, which `tools/setup.sh --bench` installs:
//   bash tools/with-display.sh node bench/ocr-export.mjs   (or BENCH=ocr-export make bench)
// 1. OCR of a 10-page scan (English and Korean lines rendered at 300 dpi and wrapped by img2pdf):
//    seconds per page in the page (engine loading included, as a user's run has it), beside
//    Debian's `tesseract` command on the same page pictures with the same languages, in the same
//    run; the ratio is Tarvo ÷ tesseract.
// 2. Export of a 100-page text PDF to Word ("Editable text"): seconds from the call to the file
//    written, and per page.
// RUNS (default 3) sets how many times each is measured; medians are printed.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { hollowFont } from '../web/src/pdf/font-hollow.js';
import { startWithScriptedDialogs, waitFor } from '../tests/e2e/harness.mjs';
import { median, report } from './report.mjs';

const require = createRequire(import.meta.url);
const fontkit = require('@pdf-lib/fontkit');
const RUNS = Number(process.env.RUNS || 3);
const SCAN_PAGES = 10;
const TEXT_PAGES = 100;
const NANUM = '/usr/share/fonts/truetype/nanum/NanumGothic.ttf';
const seconds = (t0) => Number(process.hrtime.bigint() - t0) / 1e9;

const ENGLISH = [
  'The quarterly results show steady growth in every region.',
  'Revenue rose by twelve percent compared with last year.',
  'Operating costs fell while the number of customers grew.',
  'The board approved the budget for the coming year.',
];
const KOREAN = ['분기 실적은 모든 지역에서 꾸준히 늘었습니다.', '매출은 작년보다 십이 퍼센트 올랐습니다.'];

/** NanumGothic with only the outlines of `texts`, embedded whole. */
function korean(doc, texts) {
  const bytes = fs.readFileSync(NANUM);
  const font = fontkit.create(bytes);
  const ids = new Set([...texts.join('')].map((ch) => font.glyphForCodePoint(ch.codePointAt(0)).id));
  return doc.embedFont(hollowFont(bytes, ids), { subset: false });
}

/** Pages of text (A4): a heading and lines in both languages. */
async function textPages(count, withKorean) {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const latin = await doc.embedFont(StandardFonts.Helvetica);
  const bold = await doc.embedFont(StandardFonts.HelveticaBold);
  const ko = withKorean ? await korean(doc, KOREAN) : null;
  for (let p = 0; p < count; p++) {
    const page = doc.addPage([595, 842]);
    page.drawText('Report section ' + (p + 1), { x: 72, y: 770, size: 18, font: bold });
    let y = 730;
    for (let k = 0; k < 36; k++) {
      const useKorean = ko && k % 6 === 5;
      const text = useKorean ? KOREAN[k % KOREAN.length] : ENGLISH[k % ENGLISH.length];
      page.drawText(text, { x: 72, y, size: 11, font: useKorean ? ko : latin });
      y -= 18;
    }
  }
  return doc.save();
}

/** The scan: each page rendered at 300 dpi in grey, and the pictures wrapped as a PDF. */
async function makeScan(dir) {
  fs.writeFileSync(path.join(dir, 'text.pdf'), await textPages(SCAN_PAGES, true));
  execFileSync('pdftoppm', ['-r', '300', '-gray', '-png', path.join(dir, 'text.pdf'), path.join(dir, 'page')]);
  const pictures = fs.readdirSync(dir).filter((f) => /^page-\d+\.png$/.test(f)).sort().map((f) => path.join(dir, f));
  execFileSync('img2pdf', ['--imgsize', '300dpi', '-o', path.join(dir, 'scan.pdf'), ...pictures]);
  return pictures;
}

/** Seconds per page of Debian's tesseract over the page pictures. */
function tesseractPerPage(pictures) {
  const t0 = process.hrtime.bigint();
  for (const picture of pictures) execFileSync('tesseract', [picture, '-', '-l', 'kor+eng'], { stdio: ['ignore', 'ignore', 'ignore'] });
  return seconds(t0) / pictures.length;
}

/** Opens `file` in the page as the working document. */
async function openInPage(t, file) {
  const b64 = fs.readFileSync(file).toString('base64');
  await t.exec((data, name) => {
    const bin = atob(data);
    const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0));
    // The last run's change is dropped without asking.
    state.savedEdits = state.edits;
    window.__opened = false;
    openFiles([new File([bytes], name)]).then(() => { window.__opened = true; });
    return true;
  }, b64, path.basename(file));
  await waitFor(() => t.exec((name) => window.__opened && state.name === name && !!state.bytes, path.basename(file)), { what: 'the open', timeout: 120000 });
}

/** Stops with a plain message when Debian's tesseract or its Korean data is missing. */
function requireTesseract() {
  const langs = spawnSync('tesseract', ['--list-langs'], { encoding: 'utf8' });
  if (langs.error || !/^kor$/m.test(langs.stdout + langs.stderr) || !/^eng$/m.test(langs.stdout + langs.stderr)) {
    console.error('bench/ocr-export.mjs: needs Debian\'s tesseract-ocr, tesseract-ocr-eng and tesseract-ocr-kor');
    process.exit(2);
  }
}

async function main() {
  requireTesseract();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-bench-ocr-'));
  const s = await startWithScriptedDialogs();
  try {
    const { t } = s;
    await waitFor(() => t.exec(() => typeof state === 'object' && !!state.bytes && typeof openFiles === 'function'), { what: 'the page', timeout: 30000 });
    const pictures = await makeScan(dir);
    const ours = [];
    const theirs = [];
    for (let run = 0; run < RUNS; run++) {
      await openInPage(t, path.join(dir, 'scan.pdf'));
      const t0 = process.hrtime.bigint();
      await t.exec((n) => {
        window.__ocrDone = null;
        runOcr(Array.from({ length: n }, (_, k) => k), ['kor', 'eng'])
          .then(() => { window.__ocrDone = document.getElementById('toast').textContent; }, (e) => { window.__ocrDone = 'failed: ' + e.message; });
        return true;
      }, SCAN_PAGES);
      const words = await waitFor(() => t.exec(() => window.__ocrDone), { what: 'the recognition', timeout: 600000, interval: 100 });
      ours.push(seconds(t0) / SCAN_PAGES);
      theirs.push(tesseractPerPage(pictures));
      console.error(`run ${run + 1}: ${words}`);
    }
    const a = median(ours);
    const b = median(theirs);
    console.log(`OCR of a ${SCAN_PAGES}-page scan (kor+eng, 300 dpi): ${a.toFixed(2)} s per page; tesseract ${b.toFixed(2)} s per page; ratio ${(a / b).toFixed(2)}`);
    report({ what: `OCR of a ${SCAN_PAGES}-page scan (Korean + English, 300 dpi), per page`, value: a, unit: 's',
      outside: { tool: 'tesseract -l kor+eng', value: b } });

    fs.writeFileSync(path.join(dir, 'long.pdf'), await textPages(TEXT_PAGES, false));
    await openInPage(t, path.join(dir, 'long.pdf'));
    const times = [];
    for (let run = 0; run < RUNS; run++) {
      const out = path.join(dir, `long-${run}.docx`);
      s.answer({ save: out });
      const t0 = process.hrtime.bigint();
      await t.exec((n) => { exportOffice('docx', 'text', Array.from({ length: n }, (_, k) => k)); return true; }, TEXT_PAGES);
      await waitFor(() => fs.existsSync(out) && fs.statSync(out).size > 0, { what: 'the Word file', timeout: 600000, interval: 50 });
      times.push(seconds(t0));
    }
    const e = median(times);
    console.log(`Export of a ${TEXT_PAGES}-page text PDF to Word: ${e.toFixed(1)} s (${(1000 * e / TEXT_PAGES).toFixed(0)} ms per page)`);
    report({ what: `${TEXT_PAGES}-page text PDF exported to Word (editable text)`, value: e, unit: 's' });
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

await main();
