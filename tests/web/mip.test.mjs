// Company-protected documents: recognising them, and what their rights allow.
import test from 'node:test';
import assert from 'node:assert/strict';
import { PDFDocument, PDFName, PDFString } from 'pdf-lib';
import { mipKind } from '../../web/src/mip/kind.js';
import { isClientId, mipHidesCapture, mipOpenName, mipPerms, mipSaveRoute, mipSessionOf } from '../../web/src/mip/rights.js';

const MiB = 1024 * 1024;
const ascii = (text) => new TextEncoder().encode(text);

/** `size` bytes of filler with `text` written at `at`. */
function filled(size, parts) {
  const bytes = new Uint8Array(size).fill(0x20);
  for (const [at, text] of parts) bytes.set(ascii(text), at);
  return bytes;
}

/** A real PDF, with object streams, whose catalog points at `extra` (an indirect dictionary). */
async function pdfWith(extra, { filler = 0 } = {}) {
  const doc = await PDFDocument.create();
  doc.addPage([200, 200]);
  if (extra) doc.catalog.set(PDFName.of('TarvoTest'), doc.context.register(doc.context.obj(extra)));
  // A stream of text that is never parsed as a marker: it lies in the middle of a large file.
  if (filler) doc.catalog.set(PDFName.of('Filler'), doc.context.register(doc.context.stream(filled(filler, [[filler / 2, '/EncryptedPayload']]))));
  return doc.save({ useObjectStreams: true });
}

test('a wrapper is recognised by its marker near either end, and by its dictionaries inside object streams', async () => {
  const cases = [
    ['the marker in a small file', filled(1000, [[500, '/EncryptedPayload ']]), true],
    ['the other marker', filled(1000, [[10, '/Subtype /MicrosoftIRMServices>>']]), true],
    ['a longer name is not the marker', filled(1000, [[500, '/EncryptedPayloadX']]), false],
    ['a file of exactly 4 MiB is all head', filled(4 * MiB, [[4 * MiB - 18, '/EncryptedPayload ']]), true],
    ['the marker in the tail of a large file', filled(9 * MiB, [[9 * MiB - 100, '/EncryptedPayload\n']]), true],
    ['the marker only between head and tail, no object streams', filled(9 * MiB, [[0, '%PDF-1.7'], [4.5 * MiB, '/EncryptedPayload ']]), false],
    ['the tail starts no earlier than the head ends', filled(5 * MiB, [[4 * MiB + 10, '/EncryptedPayload ']]), true],
  ];
  for (const [what, bytes, expected] of cases) assert.equal(await mipKind(bytes), expected, what);
});

test('with object streams the walk over the objects decides', async () => {
  const payload = await pdfWith({ Type: 'EncryptedPayload', Subtype: 'MicrosoftIRMServices', Version: 2 });
  assert.ok(!new TextDecoder('latin1').decode(payload).includes('/EncryptedPayload'), 'the dictionary is compressed');
  assert.equal(await mipKind(payload), true);
  assert.equal(await mipKind(await pdfWith({ EP: PDFString.of('x') })), true);
  assert.equal(await mipKind(await pdfWith({ Type: 'Catalog2' })), false);
  // A large file whose only marker text lies in its middle: the object walk finds no wrapper.
  const large = await pdfWith({ Type: 'Plain' }, { filler: 9 * MiB });
  assert.ok(large.length > 8 * MiB);
  assert.equal(await mipKind(large), false);
  assert.equal(await mipKind(await pdfWith({ Type: 'EncryptedPayload' }, { filler: 9 * MiB })), true);
  // Not a PDF at all, yet naming object streams: the failed parse says no.
  assert.equal(await mipKind(filled(2000, [[0, '/ObjStm garbage']])), false);
});

test('rights become permission gates, screen-capture protection and save routes', () => {
  const cases = [
    // rights, perms, hidden from capture, PDF save, other output
    [['PRINT'], { print: true, modify: false, copy: false, annotate: false, forms: false, assemble: false }, true,
      { refuse: 'saving changes or copies' }, { refuse: 'exporting an unprotected copy (.docx)' }],
    [['OWNER'], null, false, { via: 'protected' }, { via: 'plain' }],
    [['EDIT', 'PRINT', 'EXTRACT'], null, false, { via: 'protected' }, { refuse: 'exporting an unprotected copy (.docx)' }],
    [['EDIT', 'EXPORT'], { print: false, modify: true, copy: false, annotate: true, forms: true, assemble: true }, true,
      { via: 'protected' }, { via: 'plain' }],
    [[], { print: false, modify: false, copy: false, annotate: false, forms: false, assemble: false }, true,
      { refuse: 'saving changes or copies' }, { refuse: 'exporting an unprotected copy (.docx)' }],
  ];
  for (const [rights, perms, hidden, pdf, other] of cases) {
    const session = mipSessionOf({ ok: true, token: '1', rights });
    assert.deepEqual(mipPerms(session.rights), perms, rights.join());
    assert.equal(mipHidesCapture(session.rights), hidden, rights.join());
    assert.deepEqual(mipSaveRoute(session, 'report.pdf', 'application/pdf'), pdf, rights.join());
    assert.deepEqual(mipSaveRoute(session, 'report.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'), other, rights.join());
  }
  assert.deepEqual(mipSaveRoute(mipSessionOf({ rights: [] }), 'README', 'text/plain'), { refuse: 'exporting an unprotected copy ()' });
});

test('the session keeps the reply\'s rights once each, in order, and texts or ""', () => {
  assert.deepEqual(mipSessionOf({ ok: true, token: '42', rights: ['PRINT', 'EDIT', 'PRINT', 7], label: 'Confidential', user: 'u@x' }), {
    token: '42', rights: ['PRINT', 'EDIT'], label: 'Confidential', owner: '', user: 'u@x', edit: true, export: false,
  });
  assert.deepEqual(mipSessionOf({ ok: true, token: '1', rights: 'OWNER' }).rights, []);
});

test('names and client ids', () => {
  for (const [name, opened] of [['contract.pdf.ppdf', 'contract.pdf'], ['scan.ppdf', 'scan.pdf'], ['Report.PFILE', 'Report.pdf'],
    ['a.PDF.pfile', 'a.pdf'], ['plain.pdf', 'plain.pdf']]) assert.equal(mipOpenName(name), opened, name);
  assert.equal(isClientId('12345678-ABCD-abcd-1234-123456789ABC'), true);
  assert.equal(isClientId('{12345678-abcd-abcd-1234-123456789abc}'), false);
  assert.equal(isClientId('12345678-abcd-abcd-1234-123456789ab'), false);
  assert.equal(isClientId(' 12345678-abcd-abcd-1234-123456789abc'), false);
});
