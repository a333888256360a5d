// Page operations run through the page (its structural change, reload and save), judged by the
// outside tools: qpdf --check, pdfinfo and pdftotext.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import JSZip from 'jszip';
import { PDFDocument, PDFName, PDFArray, PDFRef } from 'pdf-lib';
import {
  documentPage, textPdf, openBytes, qpdfCheck, pdfInfo, pageLabels, workingBytes, FIXTURES,
} from './document-context.mjs';

async function opened(count = 4, opts = {}) {
  const page = documentPage();
  await openBytes(page, await textPdf(count, opts), 'report.pdf');
  assert.equal(page.run('state.numPages'), count);
  page.toasts.length = 0;
  return page;
}

function select(page, indices, current = indices[0]) {
  page.run(`state.selected = new Set(${JSON.stringify(indices)}); state.current = ${current}`);
}

/** Clicks a button of the open dialog by its data-act. */
function clickAct(page, act) {
  const button = page.run(`$("scrim").querySelector('[data-act="${act}"]')`);
  assert.ok(button, `the dialog has a "${act}" button`);
  button.onclick();
}

const checked = (page) => {
  const bytes = workingBytes(page);
  qpdfCheck(bytes);
  return pdfInfo(bytes);
};

// [rotation the pages start with, rotate by, rotation after]
const ROTATE_CASES = [[0, 90, 90], [0, -90, 270], [270, 90, 0], [90, -90, 0], [180, 90, 270]];

test('rotate turns the target pages and keeps the others', async () => {
  for (const [start, by, want] of ROTATE_CASES) {
    const page = documentPage();
    await openBytes(page, await textPdf(3, { rotate: start }));
    select(page, [0, 2]);
    await page.run(`rotate(${by})`);
    assert.deepEqual(checked(page).boxes.map((b) => b.rot), [want, start, want], `${start} by ${by}`);
    assert.equal(page.run('state.history.length'), 1);
    assert.deepEqual(page.toasts.at(-1), ['Rotated 2 page(s)', false]);
    assert.deepEqual([...page.run('state.selected')], [0, 2], 'rotate keeps the selection');
  }
});

test('rotate without a selection turns the current page only', async () => {
  const page = await opened(3);
  page.run('state.current = 1');
  await page.run('rotate(90)');
  assert.deepEqual(checked(page).boxes.map((b) => b.rot), [0, 90, 0]);
});

test('delete asks, says comments are kept, removes the pages and clears the selection', async () => {
  const page = await opened(5);
  select(page, [1, 3]);
  page.run('del()');
  const text = page.run('$("scrim").textContent');
  assert.match(text, /Removes 2 pages\. Comments are kept and stay editable; you can undo\./);
  assert.doesNotMatch(text, /flattened/);
  clickAct(page, 'yes');
  await page.run('reloadQueue');
  await new Promise((r) => setTimeout(r, 50));
  const info = checked(page);
  assert.equal(info.pages, 3);
  assert.deepEqual(pageLabels(workingBytes(page)), [1, 3, 5]);
  assert.equal(page.run('state.selected.size'), 0);
  assert.deepEqual(page.toasts.at(-1), ['Deleted 2 page(s)', false]);
});

test('in Korean the delete question is written whole in Korean and left alone by the translation', async () => {
  const page = await opened(3);
  page.run('localStorage.setItem("tarvo-lang", "ko"); initLang()');
  select(page, [0]);
  page.run('del()');
  const dlg = page.run('$("scrim").firstElementChild');
  assert.ok(dlg.classList.contains('notr'));
  assert.equal(dlg.querySelector('h3').textContent, '쪽을 지울까요?');
  assert.match(dlg.textContent, /1쪽을 지웁니다\. 주석은 고칠 수 있는 그대로 남습니다\. 되돌릴 수 있습니다\./);
  assert.deepEqual([...dlg.querySelectorAll('button')].map((b) => b.textContent), ['취소', '지우기']);
});

test('delete refuses to remove every page, and Cancel changes nothing', async () => {
  const page = await opened(2);
  select(page, [0, 1]);
  page.run('del()');
  assert.deepEqual(page.toasts.at(-1), ["Can't delete every page.", true]);
  assert.equal(page.run('$("scrim").classList.contains("show")'), false);
  select(page, [0]);
  const before = workingBytes(page);
  page.run('del()');
  clickAct(page, 'no');
  assert.deepEqual(workingBytes(page), before);
  assert.equal(page.run('state.history.length'), 0);
});

test('move: one selected page steps up or down; the first page does not go up', async () => {
  const page = await opened(4);
  select(page, [1]);
  await page.run('move(1)');
  assert.deepEqual(pageLabels(workingBytes(page)), [1, 3, 2, 4]);
  assert.deepEqual([...page.run('state.selected')], [2]);
  assert.equal(page.run('state.current'), 2);
  assert.deepEqual(page.toasts.at(-1), ['Moved page', false]);

  select(page, [0]);
  const count = page.toasts.length;
  await page.run('move(-1)');
  assert.equal(page.toasts.length, count, 'moving the first page up shows nothing');
  assert.equal(page.run('state.history.length'), 1);

  select(page, [0, 1]);
  await page.run('move(1)');
  assert.deepEqual(page.toasts.at(-1), ['Select exactly one page to move.', true]);
  qpdfCheck(workingBytes(page));
});

/** A PDF of `count` pages whose one bookmark points at page `target` (0-based). */
async function bookmarkedPdf(count, target) {
  const doc = await PDFDocument.load(await textPdf(count));
  const ctx = doc.context;
  const outlinesRef = ctx.nextRef();
  const itemRef = ctx.nextRef();
  ctx.assign(itemRef, ctx.obj({ Title: PDFName.of('Target'), Parent: outlinesRef, Dest: [doc.getPage(target).ref, PDFName.of('Fit')] }));
  ctx.assign(outlinesRef, ctx.obj({ Type: 'Outlines', First: itemRef, Last: itemRef, Count: 1 }));
  doc.catalog.set(PDFName.of('Outlines'), outlinesRef);
  return doc.save();
}

test('a moved page is the same page object: its bookmark follows it', async () => {
  const page = documentPage();
  await openBytes(page, await bookmarkedPdf(4, 0));
  await page.run('reorderMove(0, 3)');
  const bytes = workingBytes(page);
  qpdfCheck(bytes);
  assert.deepEqual(pageLabels(bytes), [2, 3, 4, 1]);
  const doc = await PDFDocument.load(bytes);
  const outlines = doc.catalog.lookup(PDFName.of('Outlines'));
  const item = outlines.lookup(PDFName.of('First'));
  const dest = item.lookup(PDFName.of('Dest'), PDFArray);
  const ref = dest.get(0);
  assert.ok(ref instanceof PDFRef);
  assert.equal(doc.getPages().findIndex((p) => p.ref === ref), 3, 'the bookmark still points at page "1", now last');
});

test('a blank page after a page shown turned has the displayed size, unrotated', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(2, { size: [842, 595], rotate: 90 }));
  page.run('state.current = 0');
  await page.run('insertBlank()');
  const info = checked(page);
  assert.equal(info.pages, 3);
  assert.deepEqual(info.boxes[1].size, [595, 842]);
  assert.equal(info.boxes[1].rot, 0);
  assert.equal(page.run('state.current'), 1);
  assert.deepEqual([...page.run('state.selected')], [1]);
});

test('insert files puts every page of each PDF and one page per picture after the page', async () => {
  const page = await opened(3);
  const other = await textPdf(2, { size: [200, 200] });
  const png = fs.readFileSync(path.join(FIXTURES, 'dot.png'));
  const files = [new File([other], 'other.pdf'), new File([png], 'dot.png')];
  await page.run('insertFiles')(files, 1);
  const info = checked(page);
  assert.equal(info.pages, 6);
  assert.deepEqual(info.boxes.map((b) => b.size), [[300, 400], [200, 200], [200, 200], [842, 421], [300, 400], [300, 400]]);
  assert.deepEqual(pageLabels(workingBytes(page)), [1, 1, 2, 2, 3]);
  assert.deepEqual(page.toasts.at(-1), ['Inserted 2 files', false]);
  assert.equal(page.run('state.current'), 1);
  assert.equal(page.run('state.history.length'), 1, 'one undo step');
  await page.run('undo()');
  assert.equal(page.run('state.numPages'), 3);
});

test('append names the file; files that are neither PDF nor picture are refused', async () => {
  const page = await opened(1);
  await page.run('mergeFiles')([new File([await textPdf(1)], 'tail.pdf')]);
  assert.deepEqual(page.toasts.at(-1), ['Appended tail.pdf', false]);
  assert.equal(page.run('state.numPages'), 2);
  await page.run('insertFiles')([new File(['x'], 'notes.txt')], 0);
  assert.deepEqual(page.toasts.at(-1), ['Choose PDF or picture files.', true]);
  await page.run('insertFiles')([new File(['x'], 'secret.pfile')], 0);
  assert.deepEqual(page.toasts.at(-1), ["Documents protected by Microsoft Purview can't be added to another PDF.", true]);
  assert.equal(page.run('state.history.length'), 1);
});

test('inserting a file that is not a PDF after all fails and changes nothing', async () => {
  const page = await opened(2);
  const before = workingBytes(page);
  const bad = fs.readFileSync(path.join(FIXTURES, 'not-a-pdf.pdf'));
  await page.run('insertFiles')([new File([bad], 'not-a-pdf.pdf')], 1);
  assert.match(page.toasts.at(-1)[0], /^Operation failed: Couldn't read not-a-pdf\.pdf as a PDF/);
  assert.deepEqual(workingBytes(page), before);
  assert.equal(page.run('state.history.length'), 0);
});

test('crop sets the crop box from displayed margins, also on a turned page; remove crop drops it', async () => {
  const mm = (pt) => (pt * 25.4) / 72;
  // [rotation, expected crop box] for margins top 10, right 20, bottom 30, left 40 on 300 × 400
  const cases = [
    [0, [40, 30, 280, 390]],
    [90, [10, 40, 270, 380]],
  ];
  for (const [rot, box] of cases) {
    const page = documentPage();
    await openBytes(page, await textPdf(1, { rotate: rot }));
    await page.run(`structural((doc) => cropPages(doc, [0], { top: ${10}, right: ${20}, bottom: ${30}, left: ${40} }), 'c', 'modify')`);
    const info = checked(page);
    assert.deepEqual(info.boxes[0].crop.map(Math.round), box, `rotation ${rot}`);
    await page.run('structural((doc) => uncropPages(doc, [0]), "u", "modify")');
    assert.deepEqual(checked(page).boxes[0].crop, [0, 0, 300, 400]);
  }
  assert.equal(Math.round(mm(72) * 10) / 10, 25.4);
});

test('a crop that leaves less than 18 points of a page fails for it and changes no page', async () => {
  const page = await opened(2);
  page.run('state.annos = { 0: [{ id: 7, type: "note", x: 1, y: 2, color: "#ffd84d", text: "keep" }] }; state.form = { f: "v" }');
  const before = workingBytes(page);
  // Page 2 is left 17 points wide; page 1 alone would be fine.
  await page.run('structural((doc) => { doc.getPage(1).setMediaBox(0, 0, 117, 400); return doc; }, "", "modify")');
  const mid = workingBytes(page);
  page.run('state.annos = { 0: [{ id: 7, type: "note", x: 1, y: 2, color: "#ffd84d", text: "keep" }] }; state.form = { f: "v" }');
  const history = page.run('state.history.length');
  await page.run('structural((doc) => cropPages(doc, [0, 1], { top: 0, right: 50, bottom: 0, left: 50 }), "", "modify")');
  assert.deepEqual(page.toasts.at(-1), ['Operation failed: the margins leave nothing of page 2', true]);
  assert.deepEqual(workingBytes(page), mid);
  assert.notDeepEqual(mid, before);
  assert.equal(page.run('state.history.length'), history);
  assert.equal(page.run('state.annos[0][0].text'), 'keep');
  assert.equal(page.run('state.form.f'), 'v');
});

test('extract saves the chosen pages as stem-extract.pdf and leaves the document alone', async () => {
  const page = await opened(5, { title: 'Quarterly' });
  select(page, [3, 1]);
  await page.run('extract()');
  const saved = page.bridge.saved.at(-1);
  assert.equal(saved.filename, 'report-extract.pdf');
  qpdfCheck(saved.data);
  assert.deepEqual(pageLabels(saved.data), [2, 4]);
  assert.match(pdfInfo(saved.data).text, /Title:\s+Quarterly/);
  assert.equal(page.run('state.numPages'), 5);
  assert.equal(page.run('state.history.length'), 0);
});

test('split every 3 pages of 7 gives three named files in stem-split.zip, each sound', async () => {
  const page = await opened(7);
  await page.run('splitDoc(partsEvery(3, 7))');
  const saved = page.bridge.saved.at(-1);
  assert.equal(saved.filename, 'report-split.zip');
  const zip = await JSZip.loadAsync(saved.data);
  const names = Object.keys(zip.files).sort();
  assert.deepEqual(names, ['report-01-p1-3.pdf', 'report-02-p4-6.pdf', 'report-03-p7.pdf']);
  const labels = [];
  for (const name of names) {
    const bytes = await zip.file(name).async('uint8array');
    qpdfCheck(bytes);
    labels.push(pageLabels(bytes));
  }
  assert.deepEqual(labels, [[1, 2, 3], [4, 5, 6], [7]]);
  assert.deepEqual(page.toasts[0], ['Splitting into 3 files…', false]);
});

test('split by overlapping ranges repeats the shared pages', async () => {
  const page = await opened(5);
  await page.run('splitDoc(partsOfRanges("1-3; 2-4", 5))');
  const zip = await JSZip.loadAsync(page.bridge.saved.at(-1).data);
  const got = {};
  for (const name of Object.keys(zip.files)) got[name] = pageLabels(await zip.file(name).async('uint8array'));
  assert.deepEqual(got, { 'report-01-p1-3.pdf': [1, 2, 3], 'report-02-p2-4.pdf': [2, 3, 4] });
});

test('the Select pages dialog selects a typed range; nothing valid keeps it open', async () => {
  const page = await opened(10);
  page.run('openRange()');
  assert.equal(page.run('$("rgText").value'), '1-3');
  page.run('$("rgText").value = "0, abc"');
  clickAct(page, 'select');
  assert.deepEqual(page.toasts.at(-1), ['No valid pages.', true]);
  assert.equal(page.run('$("scrim").classList.contains("show")'), true);
  page.run('$("rgText").value = "9-7, 2"');
  clickAct(page, 'select');
  assert.deepEqual([...page.run('state.selected')].sort((a, b) => a - b), [1, 6, 7, 8]);
  assert.equal(page.run('state.current'), 1);
  assert.deepEqual(page.toasts.at(-1), ['4 page(s) selected', false]);
});
