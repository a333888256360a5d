// Our signatures, judged by other tools: pdfsig, `openssl cms -verify` on the signed ranges,
// pdfinfo (the Title survives) and `qpdf --check`.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PDFDocument, PDFName, StandardFonts, degrees } from 'pdf-lib';
import { loadP12 } from '../../web/src/pdf/sign/p12.js';
import {
  addSignaturePlaceholder, objectOffset, signPlaceholder, slotBytes,
} from '../../web/src/pdf/sign/placeholder.js';
import { multiSign, prepareFields } from '../../web/src/pdf/sign/incremental.js';
import { verifySignatures } from '../../web/src/pdf/sign/verify.js';
import { freeSignatureNames } from '../../web/src/pdf/sign/fields.js';
import { drawCaptions } from '../../web/src/pdf/sign/captions.js';
import { signBytes } from '../../web/src/pdf/sign/sign.js';
import {
  fixture, fixtures, hasTool, P12_PASSWORD, pdfsigVerdicts, runTool, signatureParts, tempDir,
} from './sign-support.mjs';

const dir = tempDir();
const signer = loadP12(fixture('signer.p12'), P12_PASSWORD);
const base = () => new Uint8Array(fixture('base.pdf'));
const tools = { pdfsig: hasTool('pdfsig'), openssl: hasTool('openssl'), qpdf: hasTool('qpdf'), pdfinfo: hasTool('pdfinfo') };
let fileNumber = 0;

function save(bytes) {
  const file = path.join(dir, `signed-${++fileNumber}.pdf`);
  fs.writeFileSync(file, bytes);
  return file;
}

/** The invisible path as the dialog runs it. */
async function signInvisibly(bytes, opts = {}, tsa = undefined) {
  const placed = await addSignaturePlaceholder(bytes, { ...opts, slot: slotBytes(!!tsa) });
  return signPlaceholder(placed.bytes, signer, tsa, objectOffset(placed.bytes, placed.sigRef));
}

/** What every signed file must satisfy outside: each signature valid in pdfsig and in openssl
 *  over its own ranges, only the last covering the whole file; the Title kept; qpdf content. */
function assertValidOutside(file, count) {
  const bytes = fs.readFileSync(file);
  if (tools.pdfsig) {
    const verdicts = pdfsigVerdicts(file);
    assert.equal(verdicts.length, count);
    verdicts.forEach((v, k) => {
      assert.ok(v.valid, `pdfsig: signature ${k + 1} valid`);
      assert.equal(v.whole, k === count - 1, `pdfsig: only the last covers the whole file (${k + 1})`);
    });
  }
  if (tools.openssl) {
    for (let k = 0; k < count; k++) {
      const { der, data } = signatureParts(bytes, k);
      fs.writeFileSync(path.join(dir, 'sig.der'), der);
      fs.writeFileSync(path.join(dir, 'data.bin'), data);
      const r = runTool('openssl', ['cms', '-verify', '-binary', '-inform', 'DER', '-in', path.join(dir, 'sig.der'), '-content',
        path.join(dir, 'data.bin'), '-CAfile', path.join(fixtures, 'ca.pem'), '-purpose', 'any', '-out', '/dev/null']);
      assert.equal(r.status, 0, `openssl cms -verify, signature ${k + 1}: ${r.out}`);
    }
  }
  if (tools.pdfinfo) assert.match(runTool('pdfinfo', [file]).out, /^Title:\s+Signing fixture$/m);
  if (tools.qpdf) {
    const r = runTool('qpdf', ['--check', file]);
    assert.equal(r.status, 0, r.out);
    assert.match(r.out, /No syntax or stream encoding errors/);
  }
}

test('PKCS#12 files: current and legacy encryption, several certificates, and what is refused', () => {
  const rows = [
    ['signer.p12', P12_PASSWORD, { cert: 'Test Signer', chain: [] }],
    ['signer-legacy.p12', P12_PASSWORD, { cert: 'Test Signer', chain: [] }],
    ['chain.p12', P12_PASSWORD, { cert: 'Test Signer', chain: ['Tarvo Test CA'] }],
    ['signer.p12', 'wrong', /mac could not|invalid password|integrity/i],
    ['signer-legacy.p12', '', /mac could not|invalid password|integrity/i],
    ['certs-only.p12', P12_PASSWORD, /^No private key in the certificate file\.$/],
    ['key-only.p12', P12_PASSWORD, /^No certificate in the file\.$/],
    ['ec-signer.p12', P12_PASSWORD, /^Only RSA keys can sign here/],
  ];
  for (const [file, pass, want] of rows) {
    if (want instanceof RegExp) {
      assert.throws(() => loadP12(fixture(file), pass), { message: want }, `${file} / ${pass}`);
      continue;
    }
    const s = loadP12(fixture(file), pass);
    assert.equal(s.certificate.subject.getField('CN').value, want.cert, file);
    assert.deepEqual(s.chain.map((c) => c.subject.getField('CN').value), want.chain, file);
  }
});

test('invisible signature: valid outside, Korean reason kept, only the slot left out', async () => {
  const reason = '이 문서를 승인합니다';
  const signed = await signInvisibly(base(), { reason, location: '서울', name: '김서명' });
  const file = save(signed);
  assertValidOutside(file, 1);
  const [r] = await verifySignatures(signed);
  assert.equal(r.ok, true);
  assert.equal(r.name, 'Signature1');
  assert.deepEqual([r.reason, r.location, r.claimedName], [reason, '서울', '김서명']);
  assert.equal(r.digest, 'SHA256');
  assert.ok(r.signingTime instanceof Date);
  const { range } = signatureParts(signed);
  const text = Buffer.from(signed).toString('latin1');
  assert.equal(text[range[1]], '<');
  assert.equal(text[range[2] - 1], '>');
  assert.equal(range[2] - range[1] - 2, 2 * 16384, 'the slot holds 16384 bytes');
  assert.equal(range[2] + range[3], signed.length);
});

test('invisible signature on a document that already has a field named Signature1 takes the next name', async () => {
  const once = await signInvisibly(base());
  const twice = await signInvisibly(once);
  const results = await verifySignatures(twice);
  assert.deepEqual(results.map((r) => r.name), ['Signature1', 'Signature2']);
  // The full save rewrote the file: the first signature no longer matches, the new one does.
  assert.deepEqual(results.map((r) => r.ok), [false, true]);
});

test('an older unfilled placeholder is left alone: only the update being written is signed', async () => {
  const stale = (await addSignaturePlaceholder(base())).bytes;
  const signed = await signInvisibly(stale);
  const text = Buffer.from(signed).toString('latin1');
  assert.equal((text.match(/9999999999 9999999999 9999999999/g) || []).length, 1, 'the old placeholder is still unfilled');
  const results = await verifySignatures(signed);
  assert.equal(results.length, 2);
  assert.equal(results[1].ok, true);
  assert.match(results[0].problems[0], /byte range is not valid/);

  const visible = await multiSign(stale, [{ pageIndex: 0, x: 40, y: 40, w: 120, h: 40, name: 'Signature2', reason: 'r' }], signer);
  const vtext = Buffer.from(visible).toString('latin1');
  assert.equal((vtext.match(/9999999999 9999999999 9999999999/g) || []).length, 1);
  const vres = await verifySignatures(visible);
  assert.deepEqual(vres.map((r) => r.ok), [false, true]);
});

test('visible signatures: one update each, the Title and ID kept, Name and Location written', async () => {
  const doc = await PDFDocument.load(base());
  doc.getPage(1).setRotation(degrees(90));
  const rotated = await doc.save({ useObjectStreams: false });
  const marks = [
    { pageIndex: 0, x: 40, y: 60, w: 150, h: 50, name: 'Signature1', reason: 'Approved', location: 'Seoul', signerName: 'Kim' },
    { pageIndex: 1, x: 30, y: 20, w: 100, h: 40, name: 'Signature2', reason: '승인', location: '부산', signerName: '이' },
  ];
  const signed = await multiSign(rotated, marks, signer);
  const file = save(signed);
  assertValidOutside(file, 2);
  const results = await verifySignatures(signed);
  assert.deepEqual(results.map((r) => [r.name, r.ok, r.coversAll]), [['Signature1', true, false], ['Signature2', true, true]]);
  assert.deepEqual(results.map((r) => [r.reason, r.location, r.claimedName]), [['Approved', 'Seoul', 'Kim'], ['승인', '부산', '이']]);
  // Every update's trailer repeats the first one's Info and ID.
  const text = Buffer.from(signed).toString('latin1');
  const trailers = [...text.matchAll(/trailer\s*<<([\s\S]*?)>>\s*startxref/g)].map((m) => m[1]);
  assert.equal(trailers.length, 3);
  const info = /\/Info (\d+ \d+ R)/.exec(trailers[0])[1];
  const id = /\/ID\s*(\[[^\]]*\])/.exec(trailers[0])[1];
  for (const t of trailers.slice(1)) {
    assert.equal(/\/Info (\d+ \d+ R)/.exec(t)[1], info);
    assert.equal(/\/ID\s*(\[[^\]]*\])/.exec(t)[1].replace(/\s+/g, ' '), id.replace(/\s+/g, ' '));
    assert.match(t, /\/Prev \d+/);
  }
  // The widget on the page turned by 90° covers the displayed box mapped into PDF space.
  const after = await PDFDocument.load(signed);
  const widget = after.getPage(1).node.Annots().lookup(0);
  assert.deepEqual(widget.lookup(PDFName.of('Rect')).asArray().map((n) => n.asNumber()), [20, 30, 60, 130]);
});

test('prepared fields: rectangles, names and the trailer values read back', async () => {
  const prepared = await prepareFields(base(), [{ pageIndex: 0, x: 10.123, y: 20, w: 30, h: 40, name: 'Signature1', reason: 'r' }]);
  assert.match(prepared.rootRef, /^\d+ \d+ R$/);
  assert.ok(prepared.size > prepared.meta[0].widget);
  assert.equal(Buffer.from(prepared.bytes).toString('latin1').slice(prepared.startxref, prepared.startxref + 4), 'xref');
  assert.deepEqual(prepared.meta[0].rect, [10.12, 240, 40.12, 280]);
  const doc = await PDFDocument.load(prepared.bytes);
  assert.deepEqual(freeSignatureNames(doc, 2), ['Signature2', 'Signature3']);
});

test('a page object of generation 1 is referenced with its own generation in the signed widget', async () => {
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 1 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>',
  ];
  let text = '%PDF-1.4\n';
  const offsets = objects.map((body, k) => {
    const at = text.length;
    text += `${k + 1} ${k === 2 ? 1 : 0} obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = text.length;
  text += `xref\n0 4\n0000000000 65535 f \n${offsets.map((o, k) => `${String(o).padStart(10, '0')} ${k === 2 ? '00001' : '00000'} n \n`).join('')}`;
  text += `trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  const signed = await multiSign(new TextEncoder().encode(text), [{ pageIndex: 0, x: 10, y: 10, w: 50, h: 20, name: 'Signature1', reason: 'r' }], signer);
  const widget = /obj\n<< \/Type \/Annot \/Subtype \/Widget[^\n]*/.exec(Buffer.from(signed).toString('latin1').split('%%EOF').at(-2));
  assert.ok(widget && / \/P 3 1 R /.test(widget[0]), widget && widget[0]);
  const [r] = await verifySignatures(signed);
  assert.equal(r.ok, true);
  if (tools.qpdf) assert.equal(runTool('qpdf', ['--check', save(signed)]).status, 0);
});

test('captions sit under each drawn signature and read upright on a turned page, inside the signed range', async (t) => {
  if (!hasTool('pdftotext')) return t.skip('pdftotext is not installed');
  const doc = await PDFDocument.load(base());
  doc.getPage(1).setRotation(degrees(90));
  const marks = [0, 1].map((pageIndex) => ({ pageIndex, x: 50, y: 100, w: 120, h: 40, name: `Signature${pageIndex + 1}`, reason: 'Approved' }));
  const info = { name: 'Kim', reason: 'Approved', date: new Date(2024, 0, 2, 3, 4, 5) };
  const captioned = await drawCaptions(await doc.save(), marks, info, (d) => d.embedFont(StandardFonts.Helvetica));
  const signed = await multiSign(captioned, marks, signer);
  const words = runTool('pdftotext', ['-bbox', save(signed), '-']).out.split('<page').slice(1).map((page) =>
    [...page.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</g)]
      .map((m) => ({ x: Number(m[1]), y0: Number(m[2]), x1: Number(m[3]), y1: Number(m[4]), text: m[5] })));
  for (const page of words) {
    const line = (text) => page.find((w) => w.text === text);
    assert.equal(page.filter((w) => ['Kim', 'Signed', '2024-01-02', '03:04:05', 'Reason:', 'Approved'].includes(w.text)).length, 6);
    // Baselines at y + h + 12, 24, 36 in displayed points; written left to right (wider than tall).
    for (const [text, baseline] of [['Kim', 152], ['Signed', 164], ['Reason:', 176]]) {
      const w = line(text);
      assert.ok(Math.abs(w.x - 50) < 0.5 && w.y1 > baseline - 3 && w.y1 < baseline + 3, `${text} at ${JSON.stringify(w)}`);
      assert.ok(w.x1 - w.x > w.y1 - w.y0, `${text} reads upright`);
    }
  }
  assert.deepEqual((await verifySignatures(signed)).map((r) => r.ok), [true, true]);
});

test('a signing run: drawn signatures get free field names and the certificate name in their captions', async (t) => {
  const helvetica = (d) => d.embedFont(StandardFonts.Helvetica);
  const once = (await signBytes(base(), signer, { reason: 'first' })).bytes;
  const marks = [0, 1].map((pageIndex) => ({ id: pageIndex + 7, pageIndex, x: 60, y: 60, w: 100, h: 30 }));
  const run = await signBytes(once, signer, { marks, reason: ' Approved ', location: 'Seoul', caption: true, embedFont: helvetica });
  assert.equal(run.level, 'B-B');
  const results = await verifySignatures(run.bytes);
  assert.deepEqual(results.map((r) => [r.name, r.reason, r.location]),
    [['Signature1', 'first', ''], ['Signature2', ' Approved ', 'Seoul'], ['Signature3', ' Approved ', 'Seoul']]);
  // The fields are made by a full save, which rewrites what the earlier signature covered: the
  // dialog warns about exactly this before signing a signed document.
  assert.deepEqual(results.map((r) => r.ok), [false, true, true]);
  if (!hasTool('pdftotext')) return t.skip('pdftotext is not installed');
  const text = runTool('pdftotext', [save(run.bytes), '-']).out;
  assert.match(text, /Test Signer\s+Signed \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\s+Reason: Approved/);
});
