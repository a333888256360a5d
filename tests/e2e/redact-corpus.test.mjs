// The shared corpus of real and malformed PDFs through redaction, the archive copy and size
// reduction in the real program, one file after another in one window. Each file that opens has
// a block of its first page marked and redacted: the result has no text left under the mark
// (pdftotext of that area) and passes qpdf --check whenever the input did; a file the PDF
// library cannot read fails with a message and leaves the document, its marks and its undo
// history as they were. Its archive copy has every font embedded (pdffonts) and passes qpdf
// --check; size reduction leaves a file that passes it too. Skipped without the corpus.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { scratchFile } from '../scratch.mjs';
import { root, startTarvo, waitFor } from './harness.mjs';

const CORPUS = path.join(root, '../shared/corpus/pdf');
const files = fs.existsSync(CORPUS) ? fs.readdirSync(CORPUS).filter((f) => f.toLowerCase().endsWith('.pdf')).sort() : [];
// The mark on the first page (displayed space, points) and the area inside it that pdftotext
// must find empty (kept a little inside the mark, so that a neighbour's edge does not count).
const MARK = { x: 10, y: 10, w: 300, h: 200 };
const INSIDE = { x: 25, y: 25, w: 270, h: 170 };

const qpdfPasses = (file) => spawnSync('qpdf', ['--check', file]).status === 0;
const textInside = (file) => execFileSync('pdftotext', ['-f', '1', '-l', '1', '-r', '72', '-x', String(INSIDE.x), '-y', String(INSIDE.y),
  '-W', String(INSIDE.w), '-H', String(INSIDE.h), file, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');

/** pdffonts' fonts that are not embedded: their names. */
function looseFonts(file) {
  const rows = execFileSync('pdffonts', [file], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
  return rows.filter((row) => /\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$/.exec(row)[1] !== 'yes').map((row) => row.split(/\s+/)[0]);
}

/** In the page: opens `b64` as `name`, marks and redacts page 1, builds the archive copy and
 *  reduces the size. Bytes come back as base64. */
function runInPage(t, b64, name, mark) {
  return t.execAsync(async (data, file, box) => {
    const toB64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const out = {};
    try {
      await loadBytes(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)), file);
    } catch (err) {
      return { notOpened: String((err && err.message) || err) };
    }
    if (!state.numPages || state.crypt) return { notOpened: 'no pages or protected' };
    pageAnnoList(0).push({ id: nextUid(), type: 'redact', ...box });
    const before = { bytes: state.bytes, steps: state.history.length };
    try {
      out.redacted = (await applyRedactions(true)) && toB64(state.bytes);
      out.marksLeft = redactMarks().length;
    } catch (err) {
      out.redactFailed = String((err && err.message) || err);
      out.keptAsItWas = state.bytes === before.bytes && state.history.length === before.steps && redactMarks().length === 1;
      state.annos = {};
    }
    try {
      const copy = await buildPdfA(true);
      out.archiveProblems = copy.problems;
      if (copy.bytes) out.archive = toB64(copy.bytes);
    } catch (err) {
      out.archiveFailed = String((err && err.message) || err);
    }
    const beforeReduce = { bytes: state.bytes, steps: state.history.length };
    try {
      if (await compressDoc(1000, 0.6)) out.reduced = toB64(state.bytes);
    } catch (err) {
      out.reduceFailed = String((err && err.message) || err);
      out.reduceKept = state.bytes === beforeReduce.bytes && state.history.length === beforeReduce.steps;
    }
    return out;
  }, b64, name, mark);
}

test('corpus files are redacted, archived and reduced, or fail with a message and stay as they were', { skip: files.length ? false : 'shared corpus not present' }, async (t) => {
  const tarvo = await startTarvo();
  let redacted = 0;
  try {
    await tarvo.client.setTimeouts(undefined, undefined, 120000);
    await waitFor(() => tarvo.exec(() => typeof state === 'object' && state.sample === true), { what: 'the page', timeout: 60000 });
    for (const name of files) {
      await t.test(name, async () => {
        const input = path.join(CORPUS, name);
        const inputPasses = qpdfPasses(input);
        const r = await runInPage(tarvo, fs.readFileSync(input).toString('base64'), name, MARK);
        if (r.notOpened) return; // opening is the opening tests' business
        const saved = (b64, kind) => scratchFile(Buffer.from(b64, 'base64'), kind + '.pdf', 'tarvo-redact-corpus-');

        if (r.redactFailed) {
          assert.ok(r.redactFailed.length > 0);
          assert.ok(r.keptAsItWas, 'a failed redaction leaves the document, its mark and its history: ' + r.redactFailed);
        } else {
          assert.ok(r.redacted, 'the redaction ran');
          assert.equal(r.marksLeft, 0);
          const file = saved(r.redacted, 'redacted');
          assert.equal(textInside(file), '', 'no text under the mark');
          if (inputPasses) assert.ok(qpdfPasses(file), 'qpdf --check of the redacted file');
          redacted += 1;
        }

        if (r.archive) {
          const file = saved(r.archive, 'archive');
          assert.deepEqual(looseFonts(file), [], 'every font of the archive copy is embedded');
          if (inputPasses) assert.ok(qpdfPasses(file), 'qpdf --check of the archive copy');
        } else if (!r.archiveFailed) {
          assert.ok(r.archiveProblems.length > 0, 'a refused copy says why');
        }

        if (r.reduceFailed) assert.ok(r.reduceKept, 'a failed reduction leaves the document as it was: ' + r.reduceFailed);
        else if (r.reduced && inputPasses) assert.ok(qpdfPasses(saved(r.reduced, 'reduced')), 'qpdf --check of the reduced file');
      });
    }
  } finally {
    await tarvo.close();
  }
  assert.ok(redacted > files.length / 2, `most corpus files are redacted (${redacted} of ${files.length})`);
});
