// The PDF side of redaction, on a file whose pages share one resource dictionary: what a rebuilt
// page keeps and loses, judged by the leak oracle, qpdf, pdftotext, pdfdetach and pdftoppm.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { PDFArray, PDFDict, PDFDocument, PDFName, PDFString, StandardFonts } from 'pdf-lib';
import { gcDoc } from '../../web/src/pdf/redact/gc.js';
import { stripHiddenInfo } from '../../web/src/pdf/redact/hidden-info.js';
import { dropOrphanedResources, usedResources } from '../../web/src/pdf/redact/orphans.js';
import { dropMarkedAnnots, pruneFieldTree, pruneStructure, rewritePage } from '../../web/src/pdf/redact/page-rewrite.js';
import { REDACT_PATTERNS, redactPattern } from '../../web/src/redact/patterns.js';
import { qpdfCheck, pdfInfo } from './document-context.mjs';
import { root } from './page-context.mjs';
import { attachmentCount, greyPage, leakedWords, meanGrey, pdfText, pdfWords, tmpFile } from './redact-support.mjs';

const SECRET = path.join(root, 'tests/fixtures/redact/secret.pdf');
const N = (name) => PDFName.of(name);
const load = async () => PDFDocument.load(fs.readFileSync(SECRET), { updateMetadata: false });

// Marks in displayed space (top-left origin) over page 1 of secret.pdf: SECRETWORD, the acct
// field, and the first half of HIDDENHALF.
const SECRET_MARK = { x: 148, y: 842 - 775, w: 96, h: 20 };
const FIELD_MARK = { x: 60, y: 842 - 590, w: 230, h: 36 };

const annotNames = (doc, page) => {
  const annots = page.node.lookup(N('Annots'));
  if (!(annots instanceof PDFArray)) return [];
  return annots.asArray().map((v) => {
    const a = doc.context.lookup(v);
    const subtype = a.lookup(N('Subtype')).decodeText();
    const contents = a.lookup(N('Contents'));
    return subtype + (contents instanceof PDFString ? ':' + contents.decodeText() : '');
  });
};

const fieldNames = (doc) => doc.catalog.lookup(N('AcroForm')).lookup(N('Fields')).asArray()
  .map((v) => doc.context.lookup(v).lookup(N('T')).decodeText());

test('gcDoc deletes exactly the objects that the trailer does not reach, cycles included', async () => {
  const doc = await load();
  const { context } = doc;
  const before = context.enumerateIndirectObjects().length;
  const a = context.nextRef();
  const b = context.register(context.obj({ Back: a }));
  context.assign(a, context.obj({ Next: b }));
  context.register(context.stream('orphan stream', { Owner: a }));
  // Reachable only through a stream's dictionary.
  const viaStream = context.register(context.obj({ Kind: 'kept' }));
  const picture = doc.getPages()[0].node.lookup(N('Thumb'));
  picture.dict.set(N('Extra'), viaStream);
  assert.equal(gcDoc(doc), 3);
  assert.equal(context.enumerateIndirectObjects().length, before + 1);
  assert.ok(context.lookup(viaStream));
  assert.equal(gcDoc(doc), 0, 'a second run finds nothing more');
  qpdfCheck(await doc.save());
});

test('stripHiddenInfo removes the information, metadata, attachments and scripts, and the pages\' hidden entries', async () => {
  const doc = await load();
  assert.equal(attachmentCount(await doc.save()), 1);
  stripHiddenInfo(doc);
  gcDoc(doc);
  const bytes = await doc.save();
  qpdfCheck(bytes);
  assert.equal(attachmentCount(bytes), 0);
  assert.doesNotMatch(pdfInfo(bytes).text, /^Title:/m);
  assert.deepEqual(leakedWords(bytes, ['greeting', 'app.alert', 'ThumbOfSecret', 'piece about']), []);
  for (const key of ['Metadata', 'Names', 'OpenAction']) assert.equal(doc.catalog.get(N(key)), undefined, key);
});

test('annotations under a mark leave the page with their pop-ups and fields; the rest stays', async () => {
  const doc = await load();
  const page = doc.getPages()[0];
  const removed = dropMarkedAnnots(page, [SECRET_MARK, FIELD_MARK]);
  assert.equal(removed.size, 3, 'the highlight, its pop-up and the acct widget');
  assert.deepEqual(annotNames(doc, page), ['Highlight:keep me', 'Popup', 'Widget', 'Link']);
  pruneFieldTree(doc, removed);
  assert.deepEqual(fieldNames(doc), ['other'], 'the acct field, left without widgets, leaves the form');
  // A touching edge is no overlap: a mark that ends where the Call highlight starts keeps it.
  const callEdge = { x: 30, y: 842 - 743, w: 72 - 30, h: 20 };
  assert.equal(dropMarkedAnnots(page, [callEdge]).size, 0);
});

test('the structure elements of a rebuilt page go; those of other pages stay', async () => {
  const doc = await load();
  const [p1, , p3] = doc.getPages();
  pruneStructure(doc, new Set([p1.ref]), new Set());
  const rootDict = doc.catalog.lookup(N('StructTreeRoot'));
  const docElem = rootDict.lookup(N('K'));
  const kids = docElem.lookup(N('K'));
  const kept = (kids instanceof PDFArray ? kids.asArray() : [kids]).map((v) => doc.context.lookup(v));
  assert.deepEqual(kept.map((e) => e.get(N('Pg'))), [p3.ref]);
  assert.deepEqual(rootDict.lookup(N('ParentTree')).lookup(N('Nums')).asArray().map(String).slice(0, 1), ['1']);
  assert.equal(p1.node.get(N('StructParents')), undefined);
  gcDoc(doc);
  assert.deepEqual(leakedWords(await doc.save(), ['SECRETWORD']).length, 1, 'still on the page itself until it is rebuilt');
});

async function pageJpeg() {
  const file = tmpFile(fs.readFileSync(SECRET));
  execFileSync('pdftoppm', ['-jpeg', '-r', '20', '-f', '1', '-l', '1', '-singlefile', file, file]);
  return new Uint8Array(fs.readFileSync(file + '.jpg'));
}

test('a rewritten page holds its picture and invisible runs; what only it used leaves the file', async () => {
  const doc = await load();
  const [p1] = doc.getPages();
  const before = usedResources(doc.context, p1.node, false);
  const removed = dropMarkedAnnots(p1, [SECRET_MARK, FIELD_MARK]);
  pruneFieldTree(doc, removed);
  pruneStructure(doc, new Set([p1.ref]), removed);
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const runs = [
    { t: 'Agent Bob', x0: 72, y0: 70, x1: 140, y1: 86, base: 70 + 0.82 * 16 },
    { t: 'Carol', x0: 250, y0: 70, x1: 290, y1: 86, base: 70 + 0.82 * 16 },
    { t: 'Tab\there\u0001', x0: 72, y0: 200, x1: 150, y1: 216, base: 200 + 0.82 * 16 },
  ];
  rewritePage(doc, p1, await doc.embedJpg(await pageJpeg()), runs, font);
  assert.equal(dropOrphanedResources(doc, before), 2, 'the secret picture and the Korean font; Helvetica serves the other pages');
  stripHiddenInfo(doc);
  assert.ok(gcDoc(doc) > 5);
  const bytes = await doc.save();
  qpdfCheck(bytes);
  assert.deepEqual(leakedWords(bytes, ['SECRETWORD', 'ACCTSECRET', 'HIDDENHALF', 'SecretPicture', 'ThumbOfSecret', '홍길동', 'alice@example.com']), []);
  assert.deepEqual(leakedWords(bytes, ['KeptPicture', 'ROTSECRET', 'keep me']), ['KeptPicture', 'ROTSECRET', 'keep me'], 'page 2 and the kept highlight are untouched');
  const words = pdfWords(bytes).filter((w) => w.page === 1);
  assert.deepEqual(words.map((w) => w.word).sort(), ['Agent', 'Bob', 'Carol', 'Tab', 'here', 'stays'], 'control characters are written as spaces');
  const carol = words.find((w) => w.word === 'Carol');
  assert.ok(Math.abs(carol.x0 - 250) < 1 && Math.abs(carol.x1 - 290) < 2, 'the run spans its box: ' + JSON.stringify(carol));
  assert.match(pdfText(bytes, 3), /Page three stays/);
  // The picture fills the page: the red square of the original is where it was.
  const grey = greyPage(bytes, 1, 36);
  assert.ok(meanGrey(grey, { x: 80, y: 842 - 500, w: 80, h: 40 }) < 140, 'the picture shows the square');
});

test('the kinds of numbers are found where they stand and nowhere else', () => {
  const CASES = [
    ['rrn', 'ID 900101-1234567 and 900101 - 2234567', ['900101-1234567', '900101 - 2234567']],
    ['rrn', '900101-9234567 (no such gender digit)', []],
    ['phone', 'Call 02-123-4567, 010-1234-5678 or 031.123.4567', ['02-123-4567', '010-1234-5678', '031.123.4567']],
    ['email', 'Write to alice.b+x@mail.example.co.kr today', ['alice.b+x@mail.example.co.kr']],
    ['card', 'Card 1234-5678-9012-3456 or 1234 5678 9012 3456', ['1234-5678-9012-3456', '1234 5678 9012 3456']],
    ['acct', 'Account 110-123-456789 and 12-34', ['110-123-456789']],
  ];
  assert.deepEqual(REDACT_PATTERNS.map((p) => p.key), ['rrn', 'phone', 'email', 'card', 'acct']);
  for (const [key, text, found] of CASES) assert.deepEqual(text.match(redactPattern(key)) || [], found, key + ': ' + text);
});

test('the page dictionary of a rebuilt page has one content stream and only its picture and font', async () => {
  const doc = await load();
  const p2 = doc.getPages()[1];
  const font = await doc.embedFont(StandardFonts.Helvetica);
  rewritePage(doc, p2, await doc.embedJpg(await pageJpeg()), [{ t: 'Rotated', x0: 72, y0: 10, x1: 130, y1: 26, base: 23 }], font);
  await doc.save();
  const contents = p2.node.lookup(N('Contents'));
  assert.equal(contents.size(), 1);
  const resources = p2.node.lookup(N('Resources'));
  assert.deepEqual(resources.lookup(N('XObject')).keys().map((k) => k.decodeText().replace(/-\w+$/, '')), ['TarvoPage']);
  assert.deepEqual(resources.lookup(N('Font')).keys().map((k) => k.decodeText().replace(/-\w+$/, '')), ['TarvoText']);
  assert.ok(resources instanceof PDFDict);
});
