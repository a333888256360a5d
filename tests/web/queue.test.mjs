// Operations on the working document that overlap: each runs on the result of the one before,
// a save waits for the change asked for before it, an open is not overtaken, and comments drawn
// while a change runs land after it. Judged in the saved file (pdfinfo, pdftotext, qpdf --json)
// and by the dirty flag.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  documentPage, fakeBridge, textPdf, openBytes, qpdfCheck, pdfInfo, pageLabels, annotationCounts,
} from './document-context.mjs';

const NOTE = (text) => `{ type: "note", x: 10, y: 20, color: "#ffd84d", text: ${JSON.stringify(text)} }`;

async function opened(count = 3, bridge = fakeBridge()) {
  const page = documentPage({ bridge });
  await openBytes(page, await textPdf(count), 'a.pdf');
  page.toasts.length = 0;
  return page;
}

/** The file the last save wrote, as bytes. */
const lastSaved = (page) => page.bridge.saved.at(-1);

test('three rotations asked for in one go all count, in the file and in the undo history', async () => {
  const page = await opened(2);
  page.run('state.current = 0; state.selected = new Set()');
  await page.run('Promise.all([rotate(90), rotate(90), rotate(90)])');
  assert.equal(page.run('state.history.length'), 3);
  assert.equal(page.run('state.edits'), 3);
  await page.run('writeDoc("a.pdf")');
  const saved = lastSaved(page);
  qpdfCheck(saved.data);
  assert.deepEqual(pdfInfo(saved.data).boxes.map((b) => b.rot), [270, 0]);
  assert.equal(page.run('isDirty()'), false);
});

test('a rotation followed at once by a blank page keeps the rotation', async () => {
  const page = await opened(2);
  page.run('state.current = 0; state.selected = new Set()');
  await page.run('Promise.all([rotate(90), insertBlank()])');
  const info = pdfInfo(page.run('state.bytes'));
  assert.equal(info.pages, 3);
  assert.deepEqual(info.boxes.map((b) => b.rot), [90, 0, 0]);
  assert.deepEqual(info.boxes[1].size, [400, 300], 'the blank page takes the turned page’s shown size');
});

test('a save asked for during a change writes the file with the change and only then reads clean', async () => {
  const page = await opened(3);
  page.run('state.current = 1; state.selected = new Set()');
  const both = page.run('[rotate(90), writeDoc("a.pdf")]');
  assert.equal(page.run('isDirty()'), true, 'dirty while the change runs');
  await Promise.all(both);
  const saved = lastSaved(page);
  assert.deepEqual(pdfInfo(saved.data).boxes.map((b) => b.rot), [0, 90, 0]);
  assert.equal(page.run('isDirty()'), false);
  assert.deepEqual(page.toasts.at(-1), ['Saved /saved/a.pdf', false]);
});

test('comments added while the save writes count as unsaved changes', async () => {
  const bridge = fakeBridge();
  const save = bridge.save.bind(bridge);
  bridge.save = async (...args) => {
    page.run(`addComment(0, ${NOTE('late')})`); // drawn while the native dialog is open
    return save(...args);
  };
  const page = await opened(2, bridge);
  await page.run('writeDoc("a.pdf")');
  assert.equal(page.run('state.annos[0].length'), 1);
  assert.equal(page.run('isDirty()'), true);
  assert.deepEqual(annotationCounts(lastSaved(page).data), [0, 0], 'the saved file is the one from before the comment');
});

test('an open asked for during a change is not overtaken, and a Save after it writes the new document', async () => {
  const page = await opened(3);
  page.ctx.otherBytes = await textPdf(5);
  const jobs = page.run(`[rotate(90), openFiles([new File([otherBytes], 'b.pdf')]), saveDoc(false)]`);
  page.run('state.savedEdits = state.edits'); // no unsaved-changes question for the rotated a.pdf
  await Promise.all(jobs);
  assert.equal(page.run('state.name'), 'b.pdf');
  assert.equal(page.run('state.numPages'), 5);
  const saved = lastSaved(page);
  assert.equal(saved.filename, 'b.pdf');
  assert.deepEqual(pageLabels(saved.data), [1, 2, 3, 4, 5], 'the file written is the document the page shows');
  assert.equal(page.run('isDirty()'), false);
});

test('an undo asked for during a change takes that change back', async () => {
  const page = await opened(2);
  page.run('state.current = 0; state.selected = new Set()');
  await page.run('Promise.all([rotate(90), undo()])');
  assert.deepEqual(pdfInfo(page.run('state.bytes')).boxes.map((b) => b.rot), [0, 0]);
  assert.equal(page.run('state.history.length'), 0);
  assert.equal(page.run('isDirty()'), false);
});

test('a comment drawn during a change lands after it as its own undo step', async () => {
  const page = await opened(2);
  page.run('state.current = 1; state.selected = new Set()');
  const rotating = page.run('rotate(90)');
  const added = page.run(`addComment(0, ${NOTE('drawn meanwhile')})`);
  assert.equal(page.run('hasAnnos()'), false, 'not yet: the change runs');
  await rotating;
  await added;
  assert.equal(page.run('state.annos[0].length'), 1);
  assert.equal(page.run('state.annos[0][0].text'), 'drawn meanwhile');
  assert.equal(page.run('state.history.length'), 2);
  await page.run('undo()');
  assert.equal(page.run('hasAnnos()'), false, 'the comment is the last step');
  assert.deepEqual(pdfInfo(page.run('state.bytes')).boxes.map((b) => b.rot), [0, 90]);
});

test('two quick changes on a document with comments keep each comment once', async () => {
  const page = await opened(2);
  page.run(`addComment(0, ${NOTE('one')}); addComment(1, ${NOTE('two')})`);
  page.run('state.current = 0; state.selected = new Set()');
  await page.run('Promise.all([rotate(90), rotate(90)])');
  assert.deepEqual([0, 1].map((i) => page.run(`state.annos[${i}].length`)), [1, 1]);
  await page.run('writeDoc("a.pdf")');
  assert.deepEqual(annotationCounts(lastSaved(page).data), [1, 1]);
});

test('an existing comment is not changed while a change runs; the user is told to wait', async () => {
  const page = await opened(2);
  page.run(`addComment(0, ${NOTE('kept')})`);
  const id = page.run('state.annos[0][0].id');
  const rotating = page.run('rotate(90)');
  page.run(`removeAnno(0, ${id})`);
  assert.deepEqual(page.toasts.at(-1), ['Wait until the change to the document has finished.', false]);
  await rotating;
  assert.equal(page.run('state.annos[0].length'), 1);
});

test('a change asked for while a save runs counts as unsaved at once: closing then asks', async () => {
  const tick = () => new Promise((resolve) => setImmediate(resolve));
  for (const change of ['rotate(90)', `addComment(0, ${NOTE('meanwhile')})`]) {
    const bridge = fakeBridge();
    const reports = [];
    bridge.docState = (st) => { reports.push({ ...st }); return Promise.resolve(null); };
    const page = await opened(2, bridge);
    const save = bridge.save.bind(bridge);
    let answer = null;
    bridge.save = (...args) => new Promise((resolve) => { answer = () => resolve(save(...args)); });
    const saving = page.run('writeDoc("a.pdf")');
    while (!answer) await tick(); // the save dialog is open
    await tick();
    assert.equal(reports.at(-1).dirty, false, `${change}: clean before`);
    page.run('state.current = 0; state.selected = new Set()');
    const changing = page.run(change);
    await tick();
    assert.equal(page.run('isDirty()'), false, `${change}: not made yet`);
    assert.equal(reports.at(-1).dirty, true, `${change}: the shell hears of it while it waits`);
    answer();
    await saving;
    await changing;
    await tick();
    assert.equal(page.run('isDirty()'), true, `${change}: made after the save`);
    assert.equal(reports.at(-1).dirty, true, change);
    assert.deepEqual(annotationCounts(lastSaved(page).data), [0, 0], `${change}: not in the saved file`);
  }
});
