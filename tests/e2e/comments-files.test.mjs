// Comments written by other programs, in the real program: a file is opened, saved through the
// native Save dialog unchanged, and again after its page was turned; qpdf reads the saved files
// back. The files are made by tests/fixtures/make-comment-fixtures.mjs.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { annotationFace, qpdfAnnotations, qpdfText } from '../web/comments-support.mjs';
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

test('a file of another program saved unchanged and with its page turned keeps its comments as written', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-comment-files-'));
  const kept = path.join(FIXTURES, 'kept-native.pdf');
  const s = await startWithScriptedDialogs({ args: [kept] });
  try {
    // Of this file only the purple text box becomes a comment; the rest stays as written.
    await waitFor(() => s.t.exec(() => state.name === 'kept-native.pdf' && (state.annos[0] || []).length === 1 && !operationRunning()),
      { what: 'the file and its one comment', timeout: 30000 });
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
    await s.t.execAsync(async () => {
      state.selected = new Set([0]);
      await rotate(90);
      await reloadQueue;
    });
    assert.deepEqual(await s.t.exec(() => (state.annos[0] || []).length), 0);
    const turned = path.join(dir, 'turned.pdf');
    await saveAs(s, turned);
    const rotated = byName(turned);
    for (const [nm, a] of after) assert.deepEqual(annotationFace(rotated.get(nm)), annotationFace(a), `${nm} after the turn`);
    assert.deepEqual(rotated.get('purple'), purple, 'the text box is as it was written before the turn');
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('underlines and strike-outs of another program turn with their page on screen and in the saved file', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-comment-marks-'));
  const marks = path.join(FIXTURES, 'marks.pdf');
  const s = await startWithScriptedDialogs({ args: [marks] });
  try {
    await waitFor(() => s.t.exec(() => state.name === 'marks.pdf' && (state.annos[0] || []).length === 3 && !operationRunning()),
      { what: 'the file and its marks', timeout: 30000 });
    await s.t.execAsync(async () => {
      state.selected = new Set([0]);
      await rotate(90);
      await reloadQueue;
    });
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
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
