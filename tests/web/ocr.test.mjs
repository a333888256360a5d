// OCR without a display: the progress strip shared by long jobs.
import test from 'node:test';
import assert from 'node:assert/strict';
import { pageContext, evalIn } from './page-context.mjs';

test('the progress strip: one at a time, its text and fill, Cancel only once a job offers it', () => {
  const ctx = pageContext();
  const run = (expr) => evalIn(ctx, expr);
  const bar = run("ocrProgress('Comparing with <b>x</b>.pdf…', 0.1)");
  assert.equal(run("document.querySelectorAll('.progressbar').length"), 1);
  assert.equal(bar.querySelector('.pbtext').textContent, 'Comparing with <b>x</b>.pdf…');
  assert.equal(bar.querySelectorAll('b').length, 0, 'a file name is text');
  assert.equal(bar.querySelector('.pbtrack > i').style.width, '10%');
  assert.equal(bar.querySelector('button').hidden, true);
  let cancelled = 0;
  ctx.onCancel = () => { cancelled += 1; };
  const again = run("ocrProgress('Recognising page 1 of 3…', 0.456, onCancel)");
  assert.equal(again, bar, 'the same strip is reused');
  assert.equal(bar.querySelector('.pbtrack > i').style.width, '46%');
  run("ocrProgress('Recognising page 2 of 3…', 7)");
  assert.equal(bar.querySelector('.pbtrack > i').style.width, '100%');
  const cancel = bar.querySelector('button');
  assert.equal(cancel.hidden, false, 'a later update without a handler keeps Cancel');
  cancel.onclick();
  assert.equal(cancelled, 1);
  run('closeOcrProgress(); closeOcrProgress()');
  assert.equal(run("document.querySelectorAll('.progressbar').length"), 0);
});

// ---- Recognised words -------------------------------------------------------------------------

import fs from 'node:fs';
import path from 'node:path';
import { createHash } from 'node:crypto';
import { root } from './page-context.mjs';

const ctx = pageContext();
const fn = (name) => evalIn(ctx, name);
const plain = (v) => JSON.parse(JSON.stringify(v));

test('the render scale: 300 dpi, the longer side at most 3300 pixels', () => {
  assert.ok(Math.abs(fn('ocrScale')(612, 792) - 300 / 72) < 1e-12, 'US Letter at 300 dpi, 3300 pixels tall');
  assert.ok(Math.abs(fn('ocrScale')(595, 842) - 3300 / 842) < 1e-12, 'A4 is 3300 pixels tall, a little under 300 dpi');
  assert.ok(Math.abs(fn('ocrScale')(300, 200) - 300 / 72) < 1e-12);
  assert.ok(Math.abs(fn('ocrScale')(2000, 1000) - 1.65) < 1e-12);
});

test('recognised words: confidence above 15 and non-blank; boxes and baselines in points', () => {
  const word = (text, confidence, bbox, baseline) => ({ text, confidence, bbox, baseline });
  const got = plain(fn('recognisedWords')([
    word('kept', 16, { x0: 100, y0: 40, x1: 200, y1: 80 }, { x0: 100, y0: 72, x1: 200, y1: 70 }),
    word('noise', 15, { x0: 0, y0: 0, x1: 10, y1: 10 }, null),
    word('  ', 90, { x0: 0, y0: 0, x1: 10, y1: 10 }, null),
    word(' no baseline ', 90, { x0: 0, y0: 100, x1: 40, y1: 150 }, null),
    word('baseline above', 90, { x0: 0, y0: 100, x1: 40, y1: 150 }, { x0: 0, y0: 90, x1: 40, y1: 95 }),
  ], 2));
  assert.deepEqual(got, [
    { t: 'kept', x0: 50, y0: 20, x1: 100, y1: 40, base: 36 },
    { t: 'no baseline', x0: 0, y0: 50, x1: 20, y1: 75, base: 70 },
    { t: 'baseline above', x0: 0, y0: 50, x1: 20, y1: 75, base: 70 },
  ]);
});

test('Korean syllables split by recognition are glued; English words never are', () => {
  const w = (t, x0, x1, base = 100, y0 = 88, y1 = 102) => ({ t, x0, x1, y0, y1, base });
  const joined = plain(fn('joinHangul')([
    w('한', 10, 22), w('국', 23, 35, 100.5, 86, 103), w('어', 36, 48),
    w('문서', 60, 84), // 12 pt apart: a word space
    w('Hello', 100, 130), w('world', 131, 160),
    w('줄', 10, 22, 130, 118, 132), // another line
  ]));
  assert.deepEqual(joined.map((x) => x.t), ['한국어', '문서', 'Hello', 'world', '줄']);
  assert.deepEqual(joined[0], { t: '한국어', x0: 10, x1: 48, y0: 86, y1: 103, base: 100 });
});

test('progress texts: pages while recognising, loading steps, other statuses once', () => {
  const of = (m, p, count, last) => plain(fn('progressOf')(m, p, count, last));
  assert.deepEqual(of({ status: 'recognizing text', progress: 0.5 }, 1, 4, ''), { text: 'Recognising page 2 of 4…', fraction: 0.375 });
  assert.deepEqual(of({ status: 'loading language traineddata', progress: 0.5 }, 0, 4, ''), { text: 'Loading the OCR engine and language data…', fraction: 0 });
  assert.deepEqual(of({ status: 'Initializing API' }, 0, 4, ''), { text: 'Loading the OCR engine and language data…', fraction: 0 });
  assert.deepEqual(of({ status: 'downloading' }, 0, 1, ''), { text: 'Loading the OCR engine and language data…', fraction: 0 });
  assert.deepEqual(of({ status: 'something else' }, 0, 1, ''), { text: 'something else', fraction: 0 });
  assert.equal(fn('progressOf')({ status: 'something else' }, 0, 1, 'something else'), null);
  assert.equal(fn('inkCharacters')(' a b\nc d e f g '), 7);
});

// ---- The engine's files -----------------------------------------------------------------------

test('the pinned digests are those of the files the build serves', () => {
  const sources = {
    library: 'tesseract.js/dist/tesseract.min.js', worker: 'tesseract.js/dist/worker.min.js',
    core: 'tesseract.js-core/tesseract-core-lstm.wasm.js', coreSimd: 'tesseract.js-core/tesseract-core-simd-lstm.wasm.js',
    eng: '@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz', kor: '@tesseract.js-data/kor/4.0.0_best_int/kor.traineddata.gz',
  };
  const assets = plain(fn('OCR_ASSETS'));
  assert.deepEqual(Object.keys(assets).sort(), Object.keys(sources).sort());
  for (const [key, file] of Object.entries(sources)) {
    const digest = 'sha256-' + createHash('sha256').update(fs.readFileSync(path.join(root, 'node_modules', file))).digest('base64');
    assert.equal(assets[key].digest, digest, key);
  }
  const build = fs.readFileSync(path.join(root, 'tools/build-web.mjs'), 'utf8');
  for (const [key, file] of Object.entries(sources)) assert.ok(build.includes(`'tesseract/${assets[key].file}'`) && build.includes(`'${file}'`), key + ' is copied');
});

/** A page whose fetch answers from `files` (path → bytes) and records what was asked. */
function pageWithFiles(files) {
  const asked = [];
  const page = pageContext({
    globals: {
      fetch: async (url) => {
        asked.push(String(url));
        const bytes = files[String(url)];
        return bytes ? new Response(bytes) : new Response('', { status: 404 });
      },
      crypto: globalThis.crypto,
    },
  });
  return { page, asked };
}

test('an engine file is used only when it matches its digest; a tampered or missing one is refused by name', async () => {
  const dir = path.join(root, 'node_modules/tesseract.js/dist');
  const worker = fs.readFileSync(path.join(dir, 'worker.min.js'));
  const tampered = Buffer.concat([worker, Buffer.from('\nself.postMessage("owned");')]);
  const { page, asked } = pageWithFiles({ 'vendor/tesseract/worker.min.js': tampered });
  const load = (key) => evalIn(page, `verifiedBytes(OCR_ASSETS.${key})`);
  await assert.rejects(load('worker'), { message: "couldn't load worker.min.js" });
  await assert.rejects(load('kor'), { message: "couldn't load kor.traineddata.gz" });
  assert.deepEqual(asked, ['vendor/tesseract/worker.min.js', 'vendor/tesseract/lang/kor.traineddata.gz'], 'only the program\'s own assets are asked for');
  const good = pageWithFiles({ 'vendor/tesseract/worker.min.js': worker });
  const bytes = await evalIn(good.page, 'verifiedBytes(OCR_ASSETS.worker)');
  assert.equal(Buffer.compare(Buffer.from(bytes), worker), 0);
  // Without the web crypto interface the digest is computed by the page's own SHA-256.
  const noSubtle = pageContext({ globals: { crypto: undefined } });
  assert.equal(await evalIn(noSubtle, 'integrityOf')(new Uint8Array(worker)), plain(fn('OCR_ASSETS')).worker.digest);
});

test('the worker prelude hands the library language codes where it would take the data', () => {
  const listeners = [];
  const self = { addEventListener: (type, handler) => listeners.push([type, handler]) };
  new Function('self', fn('WORKER_PRELUDE'))(self);
  const seen = [];
  self.addEventListener('message', (event) => seen.push(event.data));
  const [[type, wrapped]] = listeners;
  assert.equal(type, 'message');
  const data = new Uint8Array([31, 139]);
  wrapped({ data: { action: 'initialize', jobId: 1, payload: { langs: [{ code: 'kor', data }, 'eng'], oem: 1 } } });
  wrapped({ data: { action: 'loadLanguage', payload: { langs: [{ code: 'kor', data }] } } });
  assert.deepEqual(seen[0].payload.langs, ['kor', 'eng']);
  assert.equal(seen[0].payload.oem, 1);
  assert.equal(seen[1].payload.langs[0].data, data, 'the data still reaches the language load');
});

// ---- The text layer ---------------------------------------------------------------------------

import { execFileSync } from 'node:child_process';
import os from 'node:os';
import { documentPage, openBytes, workingBytes } from './document-context.mjs';

/** pdftotext's words of page 1 with their boxes (points, top-left origin of the shown page). */
function bboxWords(bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-ocrlayer-'));
  try {
    const file = path.join(dir, 'in.pdf');
    fs.writeFileSync(file, bytes);
    const html = execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' });
    return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
      .map((m) => ({ t: m[5], x0: +m[1], y0: +m[2], x1: +m[3], y1: +m[4] }));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('the text layer: invisible words where they were seen, stretched to their boxes, on upright and turned pages', async () => {
  const page = documentPage();
  const words = [
    { t: 'Invoice', x0: 40, y0: 30, x1: 140, y1: 55, base: 52 },
    { t: 'total', x0: 160, y0: 30, x1: 200, y1: 55, base: 52 },
  ];
  page.ctx.__words = JSON.stringify(words);
  // A 400 × 300 point page turned by `rotation`, with the words added (or none).
  const pdf = (rotation, withWords) => page.run(`(async () => {
    const doc = await PDFLib.PDFDocument.create();
    doc.addPage([400, 300]).setRotation(PDFLib.degrees(${rotation}));
    if (${withWords}) await addTextLayer(doc, [{ i: 0, words: JSON.parse(__words) }, { i: 0, words: [] }]);
    return doc.save({ useObjectStreams: false });
  })()`);
  for (const rotation of [0, 90]) {
    const bytes = Buffer.from(await pdf(rotation, true));
    const got = bboxWords(bytes);
    assert.deepEqual(got.map((w) => w.t), ['Invoice', 'total'], 'rotation ' + rotation);
    for (const [k, w] of got.entries()) {
      assert.ok(Math.abs(w.x0 - words[k].x0) < 1.5 && Math.abs(w.x1 - words[k].x1) < 1.5, `x of ${w.t} at ${rotation}°: ${w.x0}–${w.x1}`);
      assert.ok(w.y0 >= words[k].y0 - 8 && w.y1 <= words[k].y1 + 8, `y of ${w.t} at ${rotation}°: ${w.y0}–${w.y1}`);
    }
    assert.match(bytes.toString('latin1'), /\/TarvoOCR-\d+ \d+ 0 R/, 'the font resource');
    const render = (b) => execFileSync('pdftoppm', ['-r', '20', '-gray', '-'], { input: b });
    assert.ok(render(bytes).equals(render(Buffer.from(await pdf(rotation, false)))), 'nothing is drawn');
  }
  const ops = evalIn(page.ctx, 'ocrTextOperators')([{ t: 'w', x0: 1.23456, y0: 0, x1: 2, y1: 1, base: 0.98765 }],
    { widthOfTextAtSize: () => 0.01, encodeText: (t) => t }, 'F', [1, 0, 0, -1, 0, 300]).map((op) => String(op));
  assert.equal(ops.length, 10);
  assert.deepEqual([...ops], ['q', '1 0 0 -1 0 300 cm', 'BT', '3 Tr', '/F 1.8 Tf', '1000 Tz', '1 0 0 -1 1.235 0.988 Tm', 'w Tj', 'ET', 'Q'],
    'a word of height 1 is sized as one of 2; the squeeze is kept at 1000 %; numbers to 3 decimals');
});

test('a page recognised twice in one session carries both text layers, each one undoable', async () => {
  // The working document stays parsed between changes: the second layer must not go into the
  // stream the first one was written from.
  const page = documentPage();
  const blank = await page.run(`(async () => {
    const doc = await PDFLib.PDFDocument.create();
    doc.addPage([400, 300]);
    return doc.save();
  })()`);
  await openBytes(page, Buffer.from(blank), 'scan.pdf');
  page.ctx.__results = [{ i: 0, words: [{ t: 'Invoice', x0: 40, y0: 30, x1: 140, y1: 55, base: 52 }] }];
  // How often the page's own search reads the word (pdftotext drops a word printed over itself).
  const found = async () => ((await page.run('pageTextIndex(0)')).str.match(/Invoice/g) || []).length;
  const layer = () => page.run('structuralNow((doc) => addTextLayer(doc, __results), "Recognised", "modify")');
  await layer();
  assert.equal(await found(), 1);
  assert.deepEqual(bboxWords(workingBytes(page)).map((w) => w.t), ['Invoice'], 'pdftotext reads the file');
  await layer();
  assert.equal(await found(), 2, 'the second recognition is in the file');
  assert.equal(page.run('state.edits'), 2);
  await page.run('undo()');
  assert.equal(await found(), 1);
});

test('pages without text: fewer than 8 non-space characters; no pages, nothing to do', async () => {
  const page = documentPage();
  const bytes = await page.run(`(async () => {
    const doc = await PDFLib.PDFDocument.create();
    const font = await doc.embedFont(PDFLib.StandardFonts.Helvetica);
    for (const text of ['a b c d e f g', 'abcd efgh', '', 'scanned']) {
      const p = doc.addPage([200, 200]);
      if (text) p.drawText(text, { x: 20, y: 100, size: 12, font });
    }
    return doc.save();
  })()`);
  await openBytes(page, Buffer.from(bytes), 'four.pdf');
  assert.deepEqual(plain(await page.run('pagesWithoutText()')), [0, 2, 3]);
  assert.equal(await page.run('runOcr([], ["eng"])'), false);
  assert.deepEqual(page.toasts.at(-1), ['No pages to recognise.', false]);
  assert.equal(page.run('state.edits'), 0);
});
