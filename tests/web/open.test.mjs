// The open dispatcher: PDFs and pictures into one document, files that can't be read here,
// bad input that must leave the open document as it was.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { documentPage, textPdf, openBytes, qpdfCheck, pdfInfo, pageLabels, workingBytes, FIXTURES } from './document-context.mjs';
import { makePng } from '../fixtures/make-open-fixtures.mjs';

const fixture = (name) => new File([fs.readFileSync(path.join(FIXTURES, name))], name);
const png = (name, w, h) => new File([makePng(w, h, () => [200, 40, 40, 255])], name);

function stateOf(page) {
  return {
    bytes: workingBytes(page),
    name: page.run('state.name'),
    annos: page.run('JSON.stringify(state.annos)'),
    form: page.run('JSON.stringify(state.form)'),
    history: page.run('state.history.length'),
    edits: page.run('state.edits'),
    numPages: page.run('state.numPages'),
  };
}

test('a picture, a PDF and a picture: the pictures become pages, the PDF is appended', async () => {
  const page = documentPage();
  const files = [png('first.png', 400, 300), new File([await textPdf(2)], 'middle.pdf'), png('last.png', 300, 400)];
  await page.run('openFiles')(files);
  const bytes = workingBytes(page);
  qpdfCheck(bytes);
  const info = pdfInfo(bytes);
  assert.deepEqual(info.boxes.map((b) => b.size), [[842, 631.5], [631.5, 842], [300, 400], [300, 400]]);
  assert.deepEqual(pageLabels(bytes), [1, 2]);
  assert.equal(page.run('state.name'), 'first.pdf');
  assert.equal(page.run('isDirty()'), true);
  assert.deepEqual(page.toasts.at(-1), ['Appended 1 file', false]);
});

test('an opened PDF starts clean with a fresh history', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(2), 'a.pdf');
  page.run('pushHistory(); state.annos = { 0: [{ id: 1, type: "note", x: 0, y: 0, text: "x" }] }');
  page.run('state.savedEdits = state.edits'); // saved: clean, no question on the next open
  await openBytes(page, await textPdf(3), 'b.pdf');
  assert.equal(page.run('state.name'), 'b.pdf');
  assert.equal(page.run('state.history.length'), 0);
  assert.equal(page.run('isDirty()'), false);
  assert.equal(page.run('JSON.stringify(state.annos)'), '{}');
});

test('opening over a changed document asks first; Cancel keeps it, Discard opens', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(2), 'work.pdf');
  await page.run('structural((doc) => { doc.removePage(0); })');
  const before = stateOf(page);
  const opening = page.run('openFiles')([new File([await textPdf(3)], 'other.pdf')]);
  await new Promise((r) => setTimeout(r, 50));
  assert.match(page.run('$("scrim").textContent'), /work\.pdf has unsaved changes/);
  page.run('$("scrim").querySelector(\'[data-act="no"]\').onclick()');
  await opening;
  assert.deepEqual(stateOf(page), before);

  const again = page.run('openFiles')([new File([await textPdf(3)], 'other.pdf')]);
  await new Promise((r) => setTimeout(r, 50));
  page.run('$("scrim").querySelector(\'[data-act="yes"]\').onclick()');
  await again;
  assert.equal(page.run('state.name'), 'other.pdf');
  assert.equal(page.run('state.numPages'), 3);
});

// [fixture, the error toast]
const BAD_FILES = [
  ['truncated.pdf', /^Couldn't open: /],
  ['not-a-pdf.pdf', /^Couldn't open: /],
  ['zero-pages.pdf', /^Couldn't open: zero-pages\.pdf has no pages$/],
  ['absurd.png', /^Couldn't open: The picture absurd\.png is too large \(100000 × 100000 pixels\)$/],
];

test('bad files are refused with a message and the open document stays as it was', async () => {
  for (const [name, message] of BAD_FILES) {
    const page = documentPage();
    await openBytes(page, await textPdf(2), 'keep.pdf');
    await page.run('structural((doc) => { doc.removePage(1); })');
    page.run('state.annos = { 0: [{ id: 5, type: "note", x: 1, y: 1, text: "kept" }] }; state.form = { a: "b" }');
    const before = stateOf(page);
    page.run('state.savedEdits = state.edits'); // no unsaved-changes question in the way
    before.edits = page.run('state.edits');
    await page.run('openFiles')([fixture(name)]);
    const errors = page.toasts.filter(([, e]) => e).map(([m]) => m);
    assert.match(errors.at(-1), message, name);
    assert.deepEqual(stateOf(page), before, name);
    assert.equal(page.run('state.sample'), false, name);
  }
});

test('a page tree that lies about its page count opens with the pages it has', async () => {
  const page = documentPage();
  await page.run('openFiles')([fixture('huge-count.pdf')]);
  assert.equal(page.run('state.numPages'), 1);
});

test('a locked file anywhere in the list stops the whole open', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(1), 'keep.pdf');
  const oldHangul = new File([Buffer.from('HWP Document File V1.20 ' + '\0'.repeat(16), 'latin1')], 'old.hwp');
  await page.run('openFiles')([new File([await textPdf(2)], 'a.pdf'), oldHangul, png('p.png', 10, 10)]);
  assert.match(page.run('$("scrim").textContent'), /Old Hangul file \(Hangul 1\.20\)/);
  assert.equal(page.run('state.name'), 'keep.pdf');
});

test('HWP, Office, old Hangul and protected files go to their own features', async () => {
  const hwp = new File(['x'], 'a.hwp');
  const docx = new File(['x'], 'b.docx');
  const mip = new File(['x'], 'c.pfile');
  const page = documentPage();
  // Not on the page yet: it says so.
  await page.run('openFiles')([docx]);
  assert.deepEqual(page.toasts.at(-1), ["Word, Excel and PowerPoint files can't be opened in this version of Tarvo yet.", true]);
  page.run('got = []; services.openMip = (f) => got.push("mip:" + f.name)');
  await page.run('openFiles')([mip]);
  assert.deepEqual([...page.run('got')], ['mip:c.pfile']);
  page.run('got = []; services.openHwp = (f) => got.push("hwp:" + f.name); services.openOffice = (f) => got.push("office:" + f.name)');
  await page.run('openFiles')([docx, hwp]);
  assert.deepEqual(page.toasts.at(-1), ['Opening a.hwp — HWP files open one at a time.', false]);
  await page.run('openFiles')([new File([await textPdf(1)], 'x.pdf'), docx]);
  assert.deepEqual([...page.run('got')], ['hwp:a.hwp', 'office:b.docx']);
  await page.run('openFiles')([new File(['x'], 'notes.txt')]);
  assert.deepEqual(page.toasts.at(-1), ['Open a PDF, pictures, an HWP/HWPX or a Word/Excel/PowerPoint file.', true]);
});

test('two photos ask the photo question; "as they are" opens them without asking again', async () => {
  const page = documentPage();
  page.run('slides = []; services.slidesAvailable = () => true; services.openSlides = (f) => slides.push(f.length)');
  const photos = [png('a.png', 20, 10), png('b.png', 10, 20)];
  await page.run('openFiles')(photos);
  assert.match(page.run('$("scrim").textContent'), /2 photos/);
  page.run('$("scrim").querySelector(\'[data-act="plain"]\').onclick()');
  await new Promise((r) => setTimeout(r, 200));
  await page.run('reloadQueue');
  assert.equal(page.run('$("scrim").classList.contains("show")'), false);
  assert.equal(page.run('state.numPages'), 2);
  assert.equal(page.run('state.name'), 'a.pdf');
});

test('a PDF restricted by its author opens with a notice of what is denied', async () => {
  const page = documentPage();
  page.run(`services.openableBytes = async (bytes, name, info) => {
    if (info) Object.assign(info, { sec: { R: 6 }, key: [1], owner: false, perms: { print: false, copy: false, modify: true } });
    return bytes;
  }`);
  await openBytes(page, await textPdf(1), 'locked.pdf');
  assert.deepEqual(page.toasts.at(-1), ['Opened with restrictions from the author: no printing, copying its text and pictures', false]);
  assert.equal(page.run('state.crypt.owner'), false);
  assert.equal(page.run('state.perms.print'), false);
});

test('an insert whose password prompt is cancelled shows nothing and changes nothing', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(2), 'doc.pdf');
  page.run('state.annos = { 1: [{ id: 3, type: "note", x: 1, y: 1, text: "kept" }] }');
  const before = stateOf(page);
  page.toasts.length = 0;
  page.run('services.openableBytes = async () => { throw new Error("cancelled"); }');
  await page.run('insertFiles')([new File([await textPdf(1)], 'protected.pdf')], 1);
  assert.deepEqual(page.toasts, []);
  assert.deepEqual(stateOf(page), before);
});
