// The shared corpus of real HWP and HWPX files in the real program: each opens in the editor
// pane, saved as HWPX and as HWP it opens again with the same text on every page, and its PDF
// passes qpdf --check, has every font embedded (pdffonts) and holds the engine's page text.
//
// The engine's page text leaves out what is not body text (tables, text boxes, inline objects),
// so the check is what both give: every line of the engine's text, whitespace aside, is found in
// the PDF page's text (pdftotext -raw, in drawing order), each after the one before.
//
// CI runs every fourth file; TARVO_HWP_CORPUS=all runs them all. Skipped without the corpus.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, startTarvo, waitFor } from './harness.mjs';

const CORPUS = path.join(root, '../shared/corpus');
const SAMPLE_EVERY = 4;

function corpusFiles() {
  const files = [];
  for (const kind of ['hwp', 'hwpx']) {
    const dir = path.join(CORPUS, kind);
    if (!fs.existsSync(dir)) continue;
    for (const name of fs.readdirSync(dir).sort()) if (name.toLowerCase().endsWith('.' + kind)) files.push(path.join(dir, name));
  }
  return process.env.TARVO_HWP_CORPUS === 'all' ? files : files.filter((_, i) => i % SAMPLE_EVERY === 0);
}

const squeeze = (text) => text.replace(/\s+/g, '');

/** The engine's page text lines that the PDF page's text lacks (in order), or []. */
export function missingLines(engineText, pdfText) {
  const pdf = squeeze(pdfText);
  let at = 0;
  for (const line of engineText.split('\n').map(squeeze).filter(Boolean)) {
    const found = pdf.indexOf(line, at);
    if (found < 0) return [line];
    at = found + line.length;
  }
  return [];
}

/** In the page: opens the file, saves it as HWPX and HWP and opens each again, makes its PDF. */
function roundTrip(t, file) {
  return t.execAsync(async (data, name) => {
    const toBytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const toB64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const texts = async () => {
      const out = [];
      for (let i = 0; i < state.hwp.pages; i++) out.push(await state._hwpEd.getPageText(i));
      return out;
    };
    const open = async (bytes, as) => {
      await openFiles([new File([bytes], as)], { here: true }); // in this page, one file after another
      if (state.hwp && state.hwp.name === as) return;
      // Failed: once more straight to the editor, for the engine's own words.
      let again = 'opened at the second try';
      try {
        await state._hwpEd.loadFile(bytes.slice(), as, { skipUnsavedGuard: true });
      } catch (err) {
        again = `${err.code}: ${err.detail || err.message}`;
      }
      throw new Error(`${state._lastErr || as + ' did not open'} [${again}]`);
    };
    await open(toBytes(data), name);
    const original = await texts();
    const stem = name.replace(/\.hwpx?$/i, '');
    const pdf = await hwpPdfBytes(null, { useLocal: false });
    const reopened = {};
    for (const [kind, exportAs] of [['hwpx', 'exportHwpx'], ['hwp', 'exportHwp']]) {
      await open(await state._hwpEd[exportAs](), `${stem}-saved.${kind}`);
      reopened[kind] = await texts();
    }
    return { original, reopened, pdf: toB64(pdf) };
  }, fs.readFileSync(file).toString('base64'), path.basename(file));
}

const files = corpusFiles();

test('corpus HWP and HWPX files open, save as HWPX and HWP with the same text, and make sound PDFs', {
  skip: files.length ? false : 'corpus absent', timeout: 15 * 60 * 1000,
}, async () => {
  const t = await startTarvo();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-hwp-corpus-'));
  const problems = [];
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true), { what: 'the page', timeout: 30000 });
    for (const file of files) {
      const name = path.basename(file);
      let r;
      try {
        r = await roundTrip(t, file);
      } catch (err) {
        problems.push(`${name}: ${err.message}`);
        continue;
      }
      for (const kind of ['hwpx', 'hwp']) {
        if (JSON.stringify(r.reopened[kind]) !== JSON.stringify(r.original)) problems.push(`${name}: text changed when saved as ${kind}`);
      }
      const pdf = path.join(work, 'out.pdf');
      fs.writeFileSync(pdf, Buffer.from(r.pdf, 'base64'));
      const check = spawnSync('qpdf', ['--check', pdf], { encoding: 'utf8' });
      if (check.status !== 0) problems.push(`${name}: qpdf --check: ${check.stdout.slice(-200)}`);
      const fonts = execFileSync('pdffonts', [pdf], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
      const loose = fonts.filter((l) => !/\byes\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$/.test(l));
      if (loose.length) problems.push(`${name}: fonts not embedded: ${loose.join('; ')}`);
      r.original.forEach((text, p) => {
        const pageText = execFileSync('pdftotext', ['-raw', '-enc', 'UTF-8', '-f', String(p + 1), '-l', String(p + 1), pdf, '-'],
          { encoding: 'utf8' });
        const missing = missingLines(text, pageText);
        if (missing.length) problems.push(`${name} page ${p + 1}: the PDF lacks ${JSON.stringify(missing[0].slice(0, 60))}`);
      });
    }
  } finally {
    await t.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  assert.deepEqual(problems, [], `${files.length} files`);
});
