// Changes written as incremental updates, the versions sharing one buffer, and which pages a
// change moved or redrew: judged by qpdf and pdfinfo, and by the bytes of earlier versions.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { PDFArray, PDFDocument, PDFName, PDFNumber, StandardFonts, degrees } from 'pdf-lib';
import { changesSince, lastSection, noteWritten, reserveNumbers, trackChanges, updateSection } from '../../web/src/pdf/increment.js';
import { lookContext, pageChange, reversedChange } from '../../web/src/pdf/page-changes.js';
import { parsePdf } from '../../web/src/pdf/pdf-io.js';
import { readParsed, writeParsed } from '../../web/src/document/working.js';
import { withScratchFile } from '../scratch.mjs';
import { appendBytes, growable, liveEndOf } from '../../web/src/pdf/shared-bytes.js';
import { deletePages, movePage, rotatePages } from '../../web/src/pdf/pagetransforms.js';

/** What an outside tool prints for `bytes`; `args(file)` names the file where the tool wants it. */
const tool = (name, bytes, args) => withScratchFile(bytes, 'f.pdf', (file) => execFileSync(name, args(file), { encoding: 'utf8' }));
const qpdf = (bytes, ...args) => tool('qpdf', bytes, (file) => [...args, file]);
const pdfinfo = (bytes) => tool('pdfinfo', bytes, (file) => ['-f', '1', '-l', '999', file]);
const pdftotext = (bytes) => tool('pdftotext', bytes, (file) => [file, '-']);
const rotations = (bytes) => [...pdfinfo(bytes).matchAll(/^Page\s+\d+ rot:\s+(\d+)/gm)].map((m) => Number(m[1]));

async function pagesPdf(count, { objectStreams = true } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 1; k <= count; k++) doc.addPage([300, 400]).drawText('Page ' + k, { x: 30, y: 340, size: 20, font });
  doc.setAuthor('Ada');
  return doc.save({ useObjectStreams: objectStreams });
}

/** The reference of a page's (first) content stream. */
function contentRef(page) {
  const contents = page.node.get(PDFName.of('Contents'));
  return contents instanceof PDFArray ? contents.get(0) : contents;
}

/** One change made the way the workbench makes it: read, change, append an update. */
async function changed(bytes, change, parsed) {
  const p = parsed || { doc: await parsePdf(bytes, { shareStreams: true, updateMetadata: false }) };
  if (!parsed) {
    p.section = lastSection(bytes);
    reserveNumbers(p.doc, p.section);
    p.tracker = trackChanges(p.doc);
  }
  const look = lookContext(p.doc);
  change(p.doc);
  p.doc.pageCache.invalidate();
  const { changed: list, added, removed } = changesSince(p.doc, p.tracker);
  const section = lastSection(bytes);
  const out = appendBytes(bytes, updateSection(bytes, section, p.doc.context, list));
  noteWritten(p.tracker, list);
  return { bytes: out, parsed: p, list, added, removed, view: pageChange(p.doc, look, list, added) };
}

test('a change is appended as an update that readers take, after an xref stream and after a table', async () => {
  for (const objectStreams of [true, false]) {
    const original = await pagesPdf(4, { objectStreams });
    assert.equal(lastSection(original).kind, objectStreams ? 'stream' : 'table');
    const first = await changed(original, (doc) => rotatePages(doc, [1], 90));
    assert.equal(first.list.length, 1, 'only the turned page is written');
    assert.equal(first.list[0][1], first.parsed.doc.getPage(1).node);
    // The earlier version is untouched: the new bytes begin with it.
    assert.deepEqual(first.bytes.subarray(0, original.length), original);
    assert.match(qpdf(first.bytes, '--check'), /No syntax or stream encoding errors/);
    assert.deepEqual(rotations(first.bytes), [0, 90, 0, 0]);
    // A second update on top of the first, adding and removing pages, keeps the author and reads right.
    const second = await changed(first.bytes, (doc) => {
      deletePages(doc, [0]);
      doc.addPage([100, 100]);
    }, first.parsed);
    assert.match(qpdf(second.bytes, '--check'), /No syntax or stream encoding errors/);
    assert.deepEqual(rotations(second.bytes), [90, 0, 0, 0]);
    assert.match(pdfinfo(second.bytes), /^Author:\s+Ada$/m);
    assert.match(pdfinfo(second.bytes), /^Pages:\s+4$/m);
  }
});

test('objects a later change adds never take the number of an earlier update\'s cross-reference stream', async () => {
  let bytes = await pagesPdf(2);
  let parsed = null;
  for (let k = 0; k < 3; k++) {
    const step = await changed(bytes, (doc) => doc.addPage([200, 200]), parsed);
    bytes = step.bytes;
    parsed = step.parsed;
  }
  const json = JSON.parse(qpdf(bytes, '--json', '--json-key=pages'));
  assert.equal(json.pages.length, 5);
  assert.match(qpdf(bytes, '--check'), /No syntax or stream encoding errors/);
});

test('what changed is found however the change was made, and nothing else is written', async () => {
  const bytes = await pagesPdf(3);
  const cases = [
    ['a value set in a page', (doc) => doc.getPage(2).node.set(PDFName.of('Rotate'), PDFNumber.of(180)), 1],
    ['an array inside a page changed in place', (doc) => doc.getPage(0).node.lookup(PDFName.of('MediaBox')).set(2, PDFNumber.of(301)), 1],
    ['nothing', () => {}, 0],
  ];
  for (const [what, change, count] of cases) {
    const doc = await parsePdf(bytes, { shareStreams: true, updateMetadata: false });
    const tracker = trackChanges(doc);
    change(doc);
    const { changed: list, added, removed } = changesSince(doc, tracker);
    assert.equal(list.length, count, what);
    assert.equal(added.size + removed.length, 0, what);
  }
  const doc = await parsePdf(bytes, { shareStreams: true, updateMetadata: false });
  const tracker = trackChanges(doc);
  const contents = contentRef(doc.getPage(1));
  doc.context.assign(contents, doc.context.stream('0 0 m 10 10 l S'));
  doc.context.delete(contentRef(doc.getPage(2)));
  const found = changesSince(doc, tracker);
  assert.deepEqual(found.changed.map(([ref]) => ref.tag), [contents.tag], 'a stream replaced');
  assert.equal(found.removed.length, 1, 'an object taken out');
});

test('a file whose last cross-reference section cannot be found takes no update', async () => {
  const bytes = await pagesPdf(1);
  const text = Buffer.from(bytes).toString('latin1');
  const broken = (s) => new Uint8Array(Buffer.from(s, 'latin1'));
  assert.ok(lastSection(bytes));
  assert.equal(lastSection(broken(text.replace(/startxref\s+\d+/, 'startxref\n999999999'))), null);
  assert.equal(lastSection(broken(text.replace(/startxref/, 'nothing'))), null);
  const at = Number(/startxref\s+(\d+)/.exec(text)[1]);
  assert.equal(lastSection(broken(text.slice(0, at) + 'junk' + text.slice(at + 4))), null, 'startxref points at no section');
});

test('versions share one buffer while no version after the base is still needed', () => {
  const base = growable(new Uint8Array([1, 2, 3]));
  assert.equal(growable(base), base, 'already room to grow');
  const v1 = appendBytes(base, new Uint8Array([4]));
  assert.equal(v1.buffer, base.buffer);
  const v2 = appendBytes(v1, new Uint8Array([5]));
  assert.deepEqual([...v2], [1, 2, 3, 4, 5]);
  // Undone back to v1 with v2 forgotten: the next version is written over v2's byte.
  const v2b = appendBytes(v1, new Uint8Array([9]), liveEndOf(v1, [base]));
  assert.equal(v2b.buffer, base.buffer);
  assert.deepEqual([...v2b], [1, 2, 3, 4, 9]);
  // While a longer version is still needed, it is left alone and the new one is a copy.
  const v3 = appendBytes(v1, new Uint8Array([7]), liveEndOf(v1, [v2b]));
  assert.notEqual(v3.buffer, base.buffer);
  assert.deepEqual([...v2b], [1, 2, 3, 4, 9]);
  assert.deepEqual([...v3], [1, 2, 3, 4, 7]);
  // A buffer made elsewhere is never written into.
  const foreign = new Uint8Array(new ArrayBuffer(16), 0, 2);
  const grown = appendBytes(foreign, new Uint8Array([1]));
  assert.notEqual(grown.buffer, foreign.buffer);
  assert.deepEqual([...new Uint8Array(foreign.buffer)], new Array(16).fill(0));
});

test('the pages a change moved, added, dropped or redrew', async () => {
  const bytes = await pagesPdf(5);
  const cases = [
    ['rotate page 2', (doc) => rotatePages(doc, [1], 90), [0, 1, 2, 3, 4], [1]],
    ['delete pages 1 and 4', (doc) => deletePages(doc, [0, 3]), [1, 2, 4], []],
    ['move page 1 to the end', (doc) => movePage(doc, 0, 4), [1, 2, 3, 4, 0], [4]],
    ['a page added at 2', (doc) => doc.insertPage(2, [100, 100]), [0, 1, -1, 2, 3, 4], [2]],
    ['document info only', (doc) => doc.setTitle('New'), [0, 1, 2, 3, 4], []],
    ['a content stream changed in place: every page may show it', (doc) => {
      doc.context.assign(contentRef(doc.getPage(3)), doc.context.stream('0 0 m 10 10 l S'));
    }, [0, 1, 2, 3, 4], [0, 1, 2, 3, 4]],
    ['a rotation handed down by the page tree', (doc) => doc.catalog.Pages().set(PDFName.of('Rotate'), PDFNumber.of(90)), [0, 1, 2, 3, 4], [0, 1, 2, 3, 4]],
  ];
  for (const [what, change, prev, touched] of cases) {
    const { view } = await changed(bytes, change);
    assert.deepEqual(view.prev, prev, what);
    assert.deepEqual([...view.touched].sort(), touched, what);
  }
  // Undoing a delete brings the dropped pages back as new ones, and keeps the rest.
  const { view } = await changed(bytes, (doc) => deletePages(doc, [0, 3]));
  const back = reversedChange(view, 5);
  assert.deepEqual(back.prev, [-1, 0, 1, -1, 2]);
  assert.deepEqual([...back.touched].sort(), [0, 3]);
  const moved = await changed(bytes, (doc) => movePage(doc, 0, 4));
  assert.deepEqual(reversedChange(moved.view, 5).prev, [4, 0, 1, 2, 3]);
});

test('a rotated page reads the same from its update as from a whole rewrite', async () => {
  const bytes = await pagesPdf(3);
  const { bytes: updated } = await changed(bytes, (doc) => doc.getPage(0).setRotation(degrees(270)));
  const whole = await PDFDocument.load(bytes);
  whole.getPage(0).setRotation(degrees(270));
  assert.deepEqual(rotations(updated), rotations(await whole.save()));
  assert.equal(pdftotext(updated), pdftotext(await whole.save()));
});

test('a page drawn on in two changes keeps both drawings', async () => {
  let parsed = await readParsed(await pagesPdf(2));
  const font = await parsed.doc.embedFont(StandardFonts.Helvetica);
  parsed.doc.getPage(0).drawText('FIRSTDRAWING', { x: 30, y: 200, size: 12, font });
  let { bytes } = await writeParsed(parsed);
  parsed = await readParsed(bytes);
  parsed.doc.getPage(0).drawText('SECONDDRAWING', { x: 30, y: 100, size: 12, font });
  ({ bytes } = await writeParsed(parsed));
  const words = pdftotext(bytes);
  assert.match(words, /FIRSTDRAWING/);
  assert.match(words, /SECONDDRAWING/, 'the second drawing reached the file');
  assert.doesNotMatch(qpdf(bytes, '--check'), /WARNING/);
});
