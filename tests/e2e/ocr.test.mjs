// Text recognition in the real program, offline: a scan of English and Korean lines gets an
// invisible text layer whose words pdftotext finds in the saved file, the page looks as before,
// and the engine is refused when its library or worker does not match its pinned digest.
// Cancelling mid-run leaves the document as it was and no worker running.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { PDFDocument, PDFDict, PDFName } from 'pdf-lib';
import { startWithScriptedDialogs, waitFor } from './harness.mjs';

const SCAN = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/export/scan.pdf');

const dialogTitle = (t) => t.exec(() => {
  const h = document.querySelector('#scrim.show h3');
  return h ? h.textContent : null;
});
const lastToast = (t) => t.exec(() => document.getElementById('toast').textContent);

/** The names of the font resources of the first page of a PDF. */
async function fontResources(bytes) {
  const doc = await PDFDocument.load(bytes);
  const fonts = doc.getPage(0).node.Resources().lookup(PDFName.of('Font'), PDFDict);
  return fonts ? fonts.keys().map((k) => k.decodeText()) : [];
}

/** Gray pixels of page 1 rendered by pdftoppm at 50 dpi. */
function pixels(file) {
  return execFileSync('pdftoppm', ['-r', '50', '-f', '1', '-l', '1', '-gray', file]);
}

test('a scanned page gets a text layer of English and Korean words; a tampered engine is refused', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-ocr-'));
  const s = await startWithScriptedDialogs({ args: [SCAN] });
  try {
    const { t } = s;
    await waitFor(() => t.exec(() => typeof state === 'object' && state.name === 'scan.pdf' && !!state.bytes && state.numPages === 1 && typeof MODEL !== 'undefined'),
      { what: 'the scan', timeout: 30000 });

    // The library script is run only with its pinned digest: the web engine refuses it otherwise.
    const refused = await t.execAsync(() => loadScript(OCR_DIR + OCR_ASSETS.library.file, 'sha256-' + btoa('x'.repeat(32)))
      .then(() => 'ran', (e) => e.message + (globalThis.Tesseract ? ' (but it ran)' : '')));
    assert.equal(refused, "couldn't load tesseract.min.js");

    // A tampered worker script is refused and the document stays as it was.
    await t.exec(() => {
      window.__fetch = window.fetch;
      window.fetch = async (url, init) => {
        const res = await window.__fetch(url, init);
        if (!String(url).endsWith('worker.min.js')) return res;
        const bytes = new Uint8Array(await res.arrayBuffer());
        bytes[100] ^= 1;
        return new Response(bytes);
      };
      return true;
    });
    await t.exec(() => runMenu('ocr'));
    await waitFor(async () => (await dialogTitle(t)) === 'Recognize text (OCR)', { what: 'the OCR dialog' });
    const offered = await t.exec(() => [...document.querySelectorAll('#scrim input')].map((i) => [i.value, i.checked, i.parentNode.textContent.trim()]));
    assert.deepEqual(offered, [
      ['bare', true, 'Pages without text (1)'], ['current', false, 'Current page (1)'], ['all', false, 'All pages (1)'],
      ['kor+eng', true, 'Korean + English'], ['eng', false, 'English'],
    ]);
    await t.exec(() => document.querySelector('#scrim [data-act="ocr"]').click());
    await waitFor(async () => (await lastToast(t)) === "OCR failed: couldn't load worker.min.js", { what: 'the refusal', timeout: 60000 });
    assert.deepEqual(await t.exec(() => [state.edits, !!document.getElementById('ocrBar')]), [0, false]);
    await t.exec(() => { window.fetch = window.__fetch; return true; });

    // Cancelled while it recognises: no change, every worker ended.
    await t.exec(() => {
      window.__workers = { made: 0, ended: 0 };
      const Made = window.Worker;
      window.Worker = function (...args) {
        const w = new Made(...args);
        window.__workers.made += 1;
        const end = w.terminate.bind(w);
        w.terminate = () => { window.__workers.ended += 1; end(); };
        return w;
      };
      window.__run = runOcr([0], ['kor', 'eng']).then(() => 'done', (e) => e.message);
      return true;
    });
    await waitFor(() => t.exec(() => /^Recognising page 1 of 1/.test((document.querySelector('#ocrBar .pbtext') || {}).textContent || '')),
      { what: 'recognition under way', timeout: 60000, interval: 20 });
    await t.exec(() => document.querySelector('#ocrBar button').click());
    assert.equal(await t.execAsync(() => window.__run), 'cancelled');
    assert.deepEqual(await t.exec(() => [state.edits, !!document.getElementById('ocrBar'), document.getElementById('toast').textContent, window.__workers]),
      [0, false, 'OCR cancelled', { made: 1, ended: 1 }]);

    // Recognised through the dialog, with the defaults.
    await t.exec(() => runMenu('ocr'));
    await waitFor(async () => (await dialogTitle(t)) === 'Recognize text (OCR)', { what: 'the OCR dialog' });
    await t.exec(() => document.querySelector('#scrim [data-act="ocr"]').click());
    await waitFor(async () => /^Recognised \d+ words on 1 page$/.test(await lastToast(t)), { what: 'the text layer', timeout: 120000 });
    assert.deepEqual(await t.exec(() => [state.edits, !!document.getElementById('ocrBar'), window.__workers.made, window.__workers.ended]), [1, false, 2, 2]);
    const local = await t.exec(() => performance.getEntriesByType('resource').map((e) => e.name).filter((n) => !/^(https?:\/\/(localhost|127\.0\.0\.1)[:/]|blob:|data:)/.test(n)));
    assert.deepEqual(local, [], 'nothing fetched from outside the program');

    const out = path.join(dir, 'scan-ocr.pdf');
    s.answer({ save: out });
    await t.exec(() => { writeDoc('scan-ocr.pdf'); return true; });
    await waitFor(() => fs.existsSync(out), { what: 'the saved file', timeout: 30000 });
    const text = execFileSync('pdftotext', [out, '-'], { encoding: 'utf8' });
    for (const word of ['Scanned', 'invoice', 'Total', 'amount', 'due', '한국어', '문서']) assert.ok(text.includes(word), word + ' in ' + JSON.stringify(text));
    assert.ok((await fontResources(fs.readFileSync(out))).some((name) => /^TarvoOCR-\d+$/.test(name)));
    assert.ok(pixels(out).equals(pixels(SCAN)), 'the text layer is invisible');

    // Recognising a page with text again adds a second copy: its words are found twice.
    await t.execAsync(() => runOcr([0], ['eng']));
    const count = await t.execAsync(async () => ((await pageTextIndex(0)).str.match(/invoice/g) || []).length);
    assert.equal(count, 2);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
