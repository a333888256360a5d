// Comments written by other programs, in the real program: a file is opened, saved through the
// native Save dialog unchanged, and again after its page was turned; qpdf reads the saved files
// back. The files are made by tests/fixtures/make-comment-fixtures.mjs.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { annotationFace, qpdfAnnotations, qpdfText } from '../web/comments-support.mjs';
import { scratchDir } from '../scratch.mjs';
import { startWithScriptedDialogs, waitFor } from './harness.mjs';

const FIXTURES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/comments');

const byName = (file) => new Map(qpdfAnnotations(file)[0].map((a) => [qpdfText(a['/NM']), a]));

/** Saves the open document through the Save dialog (a new name when it was changed) to `out`. */
async function saveAs(s, out) {
  s.answer({ save: out });
  await s.t.exec((name) => {
    saveDoc(false);
    const field = document.getElementById('svName');
    if (field) {
      field.value = name;
      document.querySelector('#scrim [data-act="new"]').click();
    }
  }, path.basename(out, '.pdf'));
  await waitFor(() => fs.existsSync(out) && fs.statSync(out).size > 0 && s.t.exec(() => !operationRunning()), { what: `${path.basename(out)} saved`, timeout: 30000 });
}

/**
 * Starts the program on fixture `name` and waits until its `comments` comments are read; runs
 * `body(s, file, dir)` with a scratch folder for saved files; closes and cleans up.
 */
async function withFixture(name, comments, body) {
  const dir = scratchDir('tarvo-comment-files-');
  const file = path.join(FIXTURES, name);
  const s = await startWithScriptedDialogs({ args: [file] });
  try {
    await waitFor(() => s.t.exec((n, want) => state.name === n && (state.annos[0] || []).length === want && !operationRunning(), name, comments),
      { what: `${name} and its comments`, timeout: 30000 });
    await body(s, file, dir);
  } finally {
    await s.close();
  }
}

/** Turns the first page a quarter with the Rotate command. */
function turnFirstPage(s) {
  return s.t.execAsync(async () => {
    state.selected = new Set([0]);
    await rotate(90);
    await reloadQueue;
  });
}

test('a file of another program saved unchanged and with its page turned keeps its comments as written', async () => {
  // Of this file only the purple text box becomes a comment; the rest stays as written.
  await withFixture('kept-native.pdf', 1, async (s, kept, dir) => {
    const unchanged = path.join(dir, 'unchanged.pdf');
    await saveAs(s, unchanged);
    const [before, after] = [byName(kept), byName(unchanged)];
    assert.deepEqual([...after.keys()].sort(), [...before.keys()].sort());
    for (const [nm, a] of before) {
      if (nm === 'purple') continue;
      assert.deepEqual(after.get(nm), a, `${nm} untouched`);
    }
    const purple = after.get('purple');
    assert.deepEqual(annotationFace(purple), annotationFace(before.get('purple')));
    assert.equal(purple['/C'], undefined);
    assert.match(qpdfText(purple['/DA']), /^\/Helv 14 Tf 0\.502 0 0\.502 rg$/);

    // The page turned: the rectangles in page space stay; the text box turns with the page.
    await turnFirstPage(s);
    assert.deepEqual(await s.t.exec(() => (state.annos[0] || []).length), 0);
    const turned = path.join(dir, 'turned.pdf');
    await saveAs(s, turned);
    const rotated = byName(turned);
    for (const [nm, a] of after) assert.deepEqual(annotationFace(rotated.get(nm)), annotationFace(a), `${nm} after the turn`);
    // What the save wrote, but for its dates: the turn wrote it once more, and a comment whose
    // file gave it no creation date is dated at each write, as its modification date is.
    const undated = ({ '/M': m, '/CreationDate': c, ...rest }) => rest;
    assert.deepEqual(undated(rotated.get('purple')), undated(purple), 'the text box is as it was written before the turn');
  });
});

test('underlines and strike-outs of another program turn with their page on screen and in the saved file', async () => {
  await withFixture('marks.pdf', 3, async (s, marks, dir) => {
    await turnFirstPage(s);
    await waitFor(() => s.t.exec(() => (state.annos[0] || []).length === 3 && state.pages[0].rendered), { what: 'the marks read back' });
    // On screen: lines down the turned page, as thin as the text makes them.
    const lines = await s.t.exec(() => [...state.pages[0].ink.querySelectorAll('line')].map((l) => ({
      dx: Math.abs(l.x1.baseVal.value - l.x2.baseVal.value), dy: Math.abs(l.y1.baseVal.value - l.y2.baseVal.value),
      width: Number(l.getAttribute('stroke-width')) / state.scale,
    })));
    assert.equal(lines.length, 2);
    for (const l of lines) assert.ok(l.dx < 0.5 && l.dy > 100 && l.width < 1.5, `a turned mark line: ${JSON.stringify(l)}`);
    const turned = path.join(dir, 'turned.pdf');
    await saveAs(s, turned);
    const [before, after] = [byName(marks), byName(turned)];
    for (const nm of ['underline', 'strike-out', 'highlight']) assert.deepEqual(annotationFace(after.get(nm)), annotationFace(before.get(nm)), nm);
  });
});
