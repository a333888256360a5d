// Answering "may this file hold comments / signatures?" from a look through its objects, without
// parsing it: a "no" lets the page skip the parse of a long book it only shows, so a "no" must
// never be wrong. Cases built with pdf-lib (plain and in object streams) and hostile spellings,
// then every file of the corpus against what a full parse finds.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PDFDocument, PDFName, PDFString } from 'pdf-lib';
import { fileMayHoldComments, collectComments } from '../../web/src/comments/annot-import.js';
import { fileMayHoldSignatures, findSigDicts } from '../../web/src/pdf/sign/fields.js';
import { valuesOfKeys } from '../../web/src/pdf/object-scan.js';
import { parsePdf } from '../../web/src/pdf/pdf-io.js';

const root = path.resolve(import.meta.dirname, '../..');
const CORPUS = path.join(root, '../shared/corpus/pdf');
const ascii = (text) => new TextEncoder().encode(text);

/** A two-page PDF with text (its resources naming /Text as a procedure set, as many files' do),
 *  whose first page lists an annotation dictionary of `annot` and whose form is `acroForm`,
 *  written with or without object streams. */
async function pdfWith({ annot = null, acroForm = null, objectStreams = false } = {}) {
  const doc = await PDFDocument.create();
  const page = doc.addPage([300, 300]);
  doc.addPage([300, 300]);
  page.drawText('plain text in a standard font');
  page.node.Resources().set(PDFName.of('ProcSet'), doc.context.obj(['PDF', 'Text']));
  if (annot) page.node.set(PDFName.of('Annots'), doc.context.obj([doc.context.register(doc.context.obj(annot))]));
  if (acroForm) doc.catalog.set(PDFName.of('AcroForm'), doc.context.obj(acroForm));
  return doc.save({ useObjectStreams: objectStreams });
}

/** `bytes` with the first `from` after `after` replaced by `to` (only looked through, never
 *  parsed: the offsets need not hold). */
function spliced(bytes, from, to, after = '') {
  const text = Buffer.from(bytes).toString('latin1');
  const at = text.indexOf(from, after ? text.lastIndexOf(' obj', text.indexOf(after)) : 0);
  assert.ok(at >= 0, from + ' is in the file');
  return new Uint8Array(Buffer.from(text.slice(0, at) + to + text.slice(at + from.length), 'latin1'));
}

test('comments and signature fields are found in the bytes and inside object streams, however written', async () => {
  const highlight = { Type: 'Annot', Subtype: 'Highlight', Rect: [10, 10, 50, 20], Contents: PDFString.of('a note') };
  const link = { Type: 'Annot', Subtype: 'Link', Rect: [10, 10, 50, 20] };
  const sigField = { Fields: [{ FT: 'Sig', T: PDFString.of('Signature1'), V: { Type: 'Sig', ByteRange: [0, 1, 2, 3] } }] };
  const textField = { Fields: [{ FT: 'Tx', T: PDFString.of('Name') }] };
  const plainHighlight = await pdfWith({ annot: highlight });
  const plainText = await pdfWith({ annot: { ...highlight, Subtype: 'Text' } });
  const cases = [
    // what, file, may hold comments, may hold signatures
    ['no annotation (the page names /Text all the same)', await pdfWith(), false, false],
    ['no annotation, object streams', await pdfWith({ objectStreams: true }), false, false],
    ['a link only', await pdfWith({ annot: link, objectStreams: true }), false, false],
    ['a highlight', plainHighlight, true, false],
    ['a highlight inside an object stream', await pdfWith({ annot: highlight, objectStreams: true }), true, false],
    ['a note (Text) inside an object stream', await pdfWith({ annot: { ...highlight, Subtype: 'Text' }, objectStreams: true }), true, false],
    ['a subtype spelt with escapes', spliced(plainHighlight, '/Highlight', '/H#69ghlight'), true, false],
    ['a key spelt with escapes', spliced(plainText, '/Subtype /Text', '/Subt#79pe /Text'), true, false],
    ['a subtype after a comment', spliced(plainText, '/Subtype /Text', '/Subtype % a remark\n/Text'), true, false],
    ['a subtype given by reference', spliced(plainText, '/Subtype /Text', '/Subtype 1 0 R'), true, false],
    ['a signature field', await pdfWith({ acroForm: sigField }), false, true],
    ['a signature field inside an object stream', await pdfWith({ acroForm: sigField, objectStreams: true }), false, true],
    ['a text field only', await pdfWith({ acroForm: textField, objectStreams: true }), false, false],
  ];
  for (const [what, bytes, comments, signatures] of cases) {
    assert.equal(await fileMayHoldComments(bytes), comments, what + ': comments');
    assert.equal(await fileMayHoldSignatures(bytes), signatures, what + ': signatures');
  }
});

test('an object stream that cannot be read by a look leaves the answer to a parse', async () => {
  const streams = await pdfWith({ objectStreams: true });
  const damaged = streams.slice();
  damaged[streamDataAt(damaged)] ^= 0xff;
  const cases = [
    ['a filter other than Flate', spliced(streams, '/Filter /FlateDecode', '/Filter /LZWDecode', '/ObjStm')],
    ['Flate after another filter', spliced(streams, '/Filter /FlateDecode', '/Filter [/AHx /Fl]', '/ObjStm')],
    ['decoding parameters', spliced(streams, '/Filter /FlateDecode', '/Filter /FlateDecode /DecodeParms << >>', '/ObjStm')],
    ['damaged compressed data', damaged],
  ];
  for (const [what, bytes] of cases) {
    assert.equal(await valuesOfKeys(bytes, ['Subtype']), null, what);
    assert.equal(await fileMayHoldComments(bytes), true, what);
  }
});

/** The offset of the first byte of data of the first object stream. */
function streamDataAt(bytes) {
  const text = Buffer.from(bytes).toString('latin1');
  const at = text.indexOf('stream', text.indexOf('/ObjStm'));
  return at + 'stream'.length + (text[at + 6] === '\r' ? 2 : 1);
}

const corpus = fs.existsSync(CORPUS) ? fs.readdirSync(CORPUS).filter((n) => n.endsWith('.pdf')).sort() : [];

test('corpus: no file whose parse holds comments or signatures is said to hold none', { skip: !corpus.length && 'no corpus' }, async (t) => {
  const wrong = [];
  let withComments = 0;
  let skipped = 0;
  for (const name of corpus) {
    const bytes = new Uint8Array(fs.readFileSync(path.join(CORPUS, name)));
    let doc;
    try {
      doc = await parsePdf(bytes, { updateMetadata: false });
    } catch {
      continue; // what pdf-lib cannot parse has no comments taken either way
    }
    let comments = false;
    try {
      comments = Object.keys(collectComments(doc).byPage).length > 0;
    } catch {
      comments = false;
    }
    const signatures = findSigDicts(doc).length > 0;
    withComments += comments ? 1 : 0;
    if (comments && !(await fileMayHoldComments(bytes))) wrong.push(name + ': comments');
    if (signatures && !(await fileMayHoldSignatures(bytes))) wrong.push(name + ': signatures');
    if (!comments && !signatures && (await fileMayHoldComments(bytes))) skipped++;
  }
  assert.deepEqual(wrong, []);
  assert.ok(withComments > 0, 'the corpus holds commented files');
  // How often a file without comments is still parsed (not a correctness matter).
  t.diagnostic(`files without comments or signatures that are still parsed: ${skipped} of ${corpus.length}`);
});
