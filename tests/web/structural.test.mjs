// The structural change's all-or-nothing rule, output bytes and saving.
import test from 'node:test';
import assert from 'node:assert/strict';
import { documentPage, fakeBridge, textPdf, openBytes, qpdfCheck, pageLabels, workingBytes } from './document-context.mjs';

const NOTE = '{ id: 9, type: "note", x: 10, y: 20, color: "#ffd84d", text: "mine" }';

async function editedPage(bridge) {
  const page = documentPage(bridge ? { bridge } : {});
  await openBytes(page, await textPdf(3), 'R&D.pdf');
  page.run(`state.annos = { 1: [${NOTE}] }; state.selAnno = 9; state.form = { name: "Ada" }`);
  page.toasts.length = 0;
  return page;
}

function snapshotOf(page) {
  return {
    bytes: workingBytes(page),
    annos: page.run('JSON.stringify(state.annos)'),
    selAnno: page.run('state.selAnno'),
    form: page.run('JSON.stringify(state.form)'),
    history: page.run('state.history.length'),
    edits: page.run('state.edits'),
  };
}

// Ways a change can fail: [what, how the page is set up to fail, the transform, toast shown]
const FAILURES = [
  ['the transform throws', '', '() => { throw new Error("boom"); }', 'Operation failed: boom'],
  ['the transform rejects with a plain text', '', '() => Promise.reject("plain")', 'Operation failed: plain'],
  ['a password prompt is cancelled', '', '() => { throw new Error("cancelled"); }', null],
  ['the result can not be shown', 'services.pdfjsOpen = () => Promise.reject(new Error("renderer down"))', '(doc) => { doc.removePage(0); }', 'Operation failed: renderer down'],
  ['writing the comments fails', 'services.bake = async () => { throw new Error("bake broke"); }', '(doc) => { doc.removePage(0); }', 'Operation failed: bake broke'],
];

test('a failed structural change leaves bytes, comments and form values exactly as they were', async () => {
  for (const [what, setup, transform, message] of FAILURES) {
    const page = await editedPage();
    // Comment import brings annotations back on reload; make it add one so a late failure
    // would show if the restore were missing.
    page.run('services.importAnnots = async (b) => { (state.annos[0] = state.annos[0] || []).push({ id: 99, type: "note", x: 0, y: 0, text: "imported" }); return b; }');
    if (setup) page.run(setup);
    const before = snapshotOf(page);
    const done = await page.run(`structural(${transform}, "never shown")`);
    assert.equal(done, false, what);
    assert.deepEqual(snapshotOf(page), before, what);
    const errors = page.toasts.filter(([, err]) => err).map(([m]) => m);
    if (message) assert.equal(errors.at(-1), message, what);
    else assert.deepEqual(page.toasts, [], what + ': nothing is shown');
    assert.ok(!page.toasts.some(([m]) => m === 'never shown'), what);
  }
});

test('a structural change writes form values and comments first, as one undo step', async () => {
  const page = await editedPage();
  page.run(`calls = [];
    services.applyForm = async (b, flatten) => { calls.push("form:" + flatten + ":" + JSON.stringify(state.form)); return b; };
    services.bake = async (b, flatten) => { calls.push("bake:" + flatten + ":" + Object.keys(state.annos)); return b; };`);
  const done = await page.run('structural((doc) => { doc.removePage(2); }, "Done")');
  assert.equal(done, true);
  assert.deepEqual([...page.run('calls')], ['form:false:{"name":"Ada"}', 'bake:false:1']);
  assert.equal(page.run('JSON.stringify(state.form)'), '{}');
  assert.equal(page.run('state.selAnno'), null);
  assert.equal(page.run('state.history.length'), 1);
  assert.equal(page.run('isDirty()'), true);
  assert.deepEqual(page.toasts.at(-1), ['Done', false]);
  qpdfCheck(workingBytes(page));
  await page.run('undo()');
  assert.equal(page.run('state.numPages'), 3);
  assert.equal(page.run('state.annos[1][0].text'), 'mine');
  assert.equal(page.run('state.form.name'), 'Ada');
});

test('a structural change runs only with a document and with the permission', async () => {
  const page = await editedPage();
  page.run('asked = []; services.allowed = (what) => { asked.push(what); return false; }');
  assert.equal(await page.run('structural(() => {}, "x", "modify")'), false);
  assert.equal(await page.run('structural(() => {}, "x")'), false);
  assert.deepEqual([...page.run('asked')], ['modify', 'assemble']);
  assert.equal(page.run('state.history.length'), 0);
});

test('output bytes: form values, comments kept or flattened, decorations made permanent', async () => {
  const page = await editedPage();
  page.run(`calls = [];
    services.applyForm = async (b, flatten) => { calls.push("form:" + flatten); return b; };
    services.bake = async (b, flatten) => { calls.push("bake:" + flatten); return b; };
    services.finalizeDeco = async (b) => { calls.push("deco"); return b; };`);
  await page.run('exportBytes(true)');
  await page.run('exportBytes(false, true)');
  await page.run('exportBytes()');
  assert.deepEqual([...page.run('calls')], ['form:false', 'bake:false', 'deco', 'form:true', 'bake:true', 'deco', 'form:false', 'bake:true', 'deco']);
});

// [document name, Save As suggestion]
const SUGGEST_CASES = [
  ['report.pdf', 'report-edited.pdf'],
  ['report-edited.pdf', 'report-edited-2.pdf'],
  ['report-edited-2.pdf', 'report-edited-3.pdf'],
  ['report-edited-0.PDF', 'report-edited-2.pdf'],
  ['report-edited-9', 'report-edited-10.pdf'],
  ['.pdf', 'document-edited.pdf'],
  ['scan.tiff', 'scan.tiff-edited.pdf'],
];

test('save names: the document’s own name and the Save As suggestion', async () => {
  const page = documentPage();
  for (const [name, want] of SUGGEST_CASES) {
    page.run(`state.name = ${JSON.stringify(name)}`);
    assert.equal(page.run('suggestName()'), want, name);
  }
  page.run('state.name = "report.PDF"');
  assert.equal(page.run('pdfName()'), 'report.PDF');
  page.run('state.name = "scan"');
  assert.equal(page.run('pdfName()'), 'scan.pdf');
});

test('field writes its value so that it reads back unchanged', () => {
  const page = documentPage();
  for (const value of ['R&amp;D', 'say "hi"', '<b>x</b>', "it's", 'a & b']) {
    page.run(`$("scrim").innerHTML = field("Title", "fx", ${JSON.stringify(value)})`);
    assert.equal(page.run('$("fx").value'), value);
  }
});

test('Save writes under the name the native dialog wrote, and marks the document clean', async () => {
  const bridge = fakeBridge(['/home/u/Documents/final copy.pdf']);
  const page = await editedPage(bridge);
  await page.run('structural((doc) => { doc.removePage(0); })');
  page.run('saveDoc(false)');
  assert.match(page.run('$("scrim").textContent'), /Save changes/);
  assert.equal(page.run('$("svName").value'), 'R&D-edited.pdf');
  page.run('$("svName").value = "   "');
  page.run('$("scrim").querySelector(\'[data-act="new"]\').onclick()');
  assert.deepEqual(page.toasts.at(-1), ['Enter a file name.', true]);
  assert.equal(page.run('$("scrim").classList.contains("show")'), true, 'a blank name keeps the dialog');
  page.run('$("svName").value = "final"');
  page.run('$("scrim").querySelector(\'[data-act="new"]\').onclick()');
  await new Promise((r) => setTimeout(r, 100));
  const saved = bridge.saved.at(-1);
  assert.equal(saved.filename, 'final.pdf');
  qpdfCheck(saved.data);
  assert.deepEqual(pageLabels(saved.data), [2, 3]);
  assert.equal(page.run('state.name'), 'final copy.pdf');
  assert.equal(page.run('isDirty()'), false);
  assert.deepEqual(page.toasts.at(-1), ['Saved /home/u/Documents/final copy.pdf', false]);
});

test('Save of an unchanged document writes its own name at once; Save As asks', async () => {
  const bridge = fakeBridge();
  const page = documentPage({ bridge });
  await openBytes(page, await textPdf(1), 'report.PDF');
  await page.run('saveDoc(false)');
  assert.equal(bridge.saved.at(-1).filename, 'report.PDF');
  assert.equal(page.run('$("scrim").classList.contains("show")'), false);
  page.run('saveDoc(true)');
  assert.match(page.run('$("scrim").querySelector("h3").textContent'), /^Save as$/);
});

test('a cancelled or failed save changes nothing; the cancel shows nothing', async () => {
  const bridge = fakeBridge([null, new Error('disk full')]);
  const page = await editedPage(bridge);
  await page.run('structural((doc) => { doc.removePage(0); })');
  page.toasts.length = 0;
  assert.equal(await page.run('writeDoc("x")'), false);
  assert.deepEqual(page.toasts, []);
  assert.equal(await page.run('writeDoc("x")'), false);
  assert.deepEqual(page.toasts.at(-1), ['Save failed: disk full', true]);
  assert.equal(page.run('isDirty()'), true);
  assert.equal(page.run('state.name'), 'R&D.pdf');
});

test('without the desktop shell, saving says it is unavailable', async () => {
  const page = documentPage({ bridge: false });
  await openBytes(page, await textPdf(1));
  assert.equal(await page.run('download(new Uint8Array(3), "a.pdf", "application/pdf")'), false);
  assert.deepEqual(page.toasts.at(-1), ['Saving is unavailable.', true]);
});

test('document info: shows the values, and Apply writes them as one change', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(1, { title: 'R&amp;D "plan"' }));
  await page.run('openInfo()');
  assert.equal(page.run('$("inTitle").value'), 'R&amp;D "plan"');
  page.run('$("inAuthor").value = "Ada <Lovelace>"');
  page.run('$("scrim").querySelector(\'[data-act="apply"]\').onclick()');
  await new Promise((r) => setTimeout(r, 100));
  await page.run('reloadQueue');
  assert.deepEqual(page.toasts.at(-1), ['Info updated', false]);
  await page.run('openInfo()');
  assert.equal(page.run('$("inTitle").value'), 'R&amp;D "plan"');
  assert.equal(page.run('$("inAuthor").value'), 'Ada <Lovelace>');
  assert.equal(page.run('state.history.length'), 1);
});

test('comments are written before a page is deleted and come back editable on the page they moved to', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(3), 'notes.pdf');
  page.run('state.annos = { 2: [{ id: uid++, type: "note", x: 40, y: 60, color: "#ffd84d", text: "on page three" }] }');
  await page.run('structural((doc) => deletePages(doc, [0]))');
  const notes = page.run('JSON.stringify(state.annos)');
  const byPage = JSON.parse(notes);
  assert.deepEqual(Object.keys(byPage), ['1'], 'the comment follows its page, now the second');
  assert.equal(byPage[1][0].text, 'on page three');
  assert.equal(byPage[1][0].type, 'note');
  const bytes = workingBytes(page);
  qpdfCheck(bytes);
  assert.deepEqual(pageLabels(bytes), [2, 3]);
  await page.run('undo()');
  assert.equal(page.run('state.annos[2][0].text'), 'on page three');
});

test('the Save dialog starts in the document’s folder, then in the folder it was saved to', async () => {
  const bridge = fakeBridge(['/home/u/other/copy.pdf', '/home/u/other/copy.pdf']);
  const page = documentPage({ bridge });
  page.ctx.handed = [{ name: 'report.pdf', data: await textPdf(2), dir: '/home/u/docs' }];
  await page.run('openFiles(desktopFiles(handed))');
  assert.equal(page.run('state.dir'), '/home/u/docs');
  page.run('state.edits += 1'); // unsaved changes: Save asks first
  await page.run('saveDoc(false)');
  page.run('$("scrim").querySelector(\'[data-act="replace"]\').onclick()');
  await page.run('queueOperation(() => {})'); // the write that Replace original queued
  assert.equal(bridge.saved[0].dir, '/home/u/docs', 'Replace original starts beside the original');
  assert.equal(bridge.saved[0].filename, 'report.pdf');
  assert.equal(page.run('state.dir'), '/home/u/other', 'the document now lives where it was written');
  await page.run('writeDoc(state.name)');
  assert.equal(bridge.saved[1].dir, '/home/u/other');
});

test('a document without a folder leaves the Save dialog’s folder to the shell', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(1), 'picked.pdf');
  assert.equal(page.run('state.dir'), '');
  await page.run('writeDoc("picked.pdf")');
  assert.equal(page.bridge.saved[0].dir, undefined);
});
