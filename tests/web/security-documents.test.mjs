// Whole documents through the security handler, judged by qpdf and pdftotext: files that qpdf
// encrypted at every revision open with the right password and decrypt to what qpdf's own
// decryption shows; what we encrypt again opens in qpdf with the same revision and permissions.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { PDFArray, PDFDict, PDFDocument, PDFName, StandardFonts, decodePDFRawStream } from 'pdf-lib';
import {
  DamagedSecurity, PERM_NAMES, authenticate, decryptPdf, encryptPdf, newSecurityR6, permsOf, readSecurity,
} from '../../web/src/pdf/security/index.js';
import { SIGNATURE_HEX } from '../fixtures/make-security-fixtures.mjs';
import {
  fixtureBytes, loadIgnoringEncryption, openWith, qpdf, qpdfDecrypt, shownEncryption, textOf, tmpFile,
} from './security-support.mjs';

const refusedOf = (perms) => (perms ? PERM_NAMES.filter((k) => !perms[k]) : []);

// [file, password, opens as owner, revision, actions the file refuses].
const OPENS = [
  ['r2.pdf', 'user2', false, 2, ['print', 'modify', 'assemble']],
  ['r2.pdf', 'owner2', true, 2, ['print', 'modify', 'assemble']],
  ['r3.pdf', 'user3', false, 3, ['copy']],
  ['r3.pdf', 'owner3', true, 3, ['copy']],
  ['r3-open.pdf', '', false, 3, ['print', 'copy']],
  ['r3-no-owner.pdf', '', true, 3, ['print']],
  ['r3-latin1.pdf', 'é', false, 3, []],
  ['r3-korean.pdf', '암호', false, 3, []],
  ['r4-rc4.pdf', 'user4', false, 4, []],
  ['r4-rc4.pdf', 'owner4', true, 4, []],
  ['r4-aes.pdf', 'user4a', false, 4, ['annotate', 'forms']],
  ['r4-aes-objstm.pdf', 'owner4a', true, 4, []],
  ['r5.pdf', 'user5', false, 5, []],
  ['r6.pdf', 'user6', false, 6, PERM_NAMES],
  ['r6.pdf', 'owner6', true, 6, PERM_NAMES],
  ['r6-open.pdf', '', false, 6, ['print', 'copy']],
  ['r6-same.pdf', 'same', true, 6, ['modify', 'annotate', 'forms', 'assemble']],
  ['r6-latin1.pdf', 'é', false, 6, []],
  ['r6-korean.pdf', '암호', false, 6, []],
  ['no-id-r6.pdf', 'user6', false, 6, []],
];

/** The decrypted copy's document info title, the text field's value, the signature value and
 *  the start of its XMP metadata (kept plain by files that don't encrypt metadata). */
async function plainFacts(bytes) {
  const doc = await PDFDocument.load(bytes, { updateMetadata: false });
  const fields = doc.catalog.lookup(PDFName.of('AcroForm'), PDFDict).lookup(PDFName.of('Fields'), PDFArray);
  const sig = fields.asArray().map((r) => doc.context.lookup(r)).find((f) => f.get(PDFName.of('FT')) === PDFName.of('Sig'));
  return {
    title: doc.getTitle(),
    applicant: doc.getForm().getTextField('applicant').getText(),
    signature: sig.lookup(PDFName.of('V'), PDFDict).get(PDFName.of('Contents')).asString().toUpperCase(),
    metadata: Buffer.from(decodePDFRawStream(doc.catalog.lookup(PDFName.of('Metadata'))).decode()).toString('latin1').slice(0, 9),
  };
}

test('qpdf-encrypted files open with the right password, as owner or user, with their permissions', async () => {
  for (const [file, password, owner, R, refused] of OPENS) {
    const { sec, auth } = await openWith(fixtureBytes(file), password);
    assert.equal(sec.R, R, file);
    assert.equal(auth?.owner, owner, `${file} with "${password}"`);
    assert.deepEqual(refusedOf(permsOf(sec)), refused, file);
    assert.equal(authenticate(sec, password + 'x'), null, `${file}: a wrong password`);
  }
});

test('our decryption reads as qpdf\'s does, strings from object streams included, and passes qpdf --check', async () => {
  const seen = new Set();
  for (const [file, password] of OPENS) {
    if (seen.has(file)) continue;
    seen.add(file);
    const bytes = fixtureBytes(file);
    const { sec, auth } = await openWith(bytes, password);
    const plain = await decryptPdf(bytes, sec, auth.key);
    assert.equal(textOf(plain), textOf(qpdfDecrypt(bytes, password)), file);
    assert.ok(qpdf(plain, '', '--check').ok, file);
    assert.match(qpdf(plain, '', '--show-encryption').out, /not encrypted/, file);
    assert.deepEqual(await plainFacts(plain), {
      title: 'Quarterly report – draft', applicant: 'Jane Q. Public', signature: SIGNATURE_HEX, metadata: '<?xpacket',
    }, file);
  }
});

test('revision 4 without filters reads as RC4; AES with a short or missing Length keeps a 128-bit key', async () => {
  const reference = textOf(qpdfDecrypt(fixtureBytes('r4-rc4-plain.pdf'), 'user4'));
  for (const [file, password, method] of [['r4-no-filters.pdf', 'user4', 'RC4'], ['r4-aes-len40.pdf', 'user4a', 'AESV2'], ['r4-aes-no-length.pdf', 'user4a', 'AESV2']]) {
    const bytes = fixtureBytes(file);
    const { sec, auth } = await openWith(bytes, password);
    assert.deepEqual([sec.stm, sec.str, sec.len], [method, method, 128], file);
    assert.ok(auth, file);
    assert.equal(textOf(await decryptPdf(bytes, sec, auth.key)), reference, file);
  }
});

test('damaged or foreign encryption dictionaries are named, never half opened', async () => {
  const damaged = [
    ['bad-no-o.pdf', /O is missing or too short/],
    ['bad-short-u.pdf', /U is missing or too short/],
    ['bad-r7.pdf', /revision 7/],
    ['bad-length.pdf', /key length of 129 bits/],
  ];
  for (const [file, message] of damaged) {
    const doc = await loadIgnoringEncryption(fixtureBytes(file));
    assert.throws(() => readSecurity(doc), (e) => e instanceof DamagedSecurity && message.test(e.message), file);
  }
  assert.deepEqual(readSecurity(await loadIgnoringEncryption(fixtureBytes('bad-filter.pdf'))), { unsupported: 'PubSec' });
  assert.equal(readSecurity(await loadIgnoringEncryption(fixtureBytes('plain.pdf'))), undefined);
  // Revision 4 keys depend on the ID: without it no password can work (qpdf agrees).
  const { sec, auth } = await openWith(fixtureBytes('no-id-r4.pdf'), 'user4a');
  assert.equal(sec.id0.length, 0);
  assert.equal(auth, null);
  assert.equal(qpdf(fixtureBytes('no-id-r4.pdf'), 'user4a', '--check').ok, false);
});

/** Decrypts a fixture and encrypts the plain copy again with the file's own setup and key. */
async function reencrypted(file, password) {
  const bytes = fixtureBytes(file);
  const { sec, auth } = await openWith(bytes, password);
  const plain = await decryptPdf(bytes, sec, auth.key);
  return { sec, auth, plain, again: await encryptPdf(plain, sec, auth.key) };
}

test('our encryption with the file\'s own setup opens in qpdf with the same revision, permissions and passwords', async () => {
  const cases = [
    ['r2.pdf', 'user2', 'owner2'], ['r3.pdf', 'user3', 'owner3'], ['r3-korean.pdf', '암호', 'owner3'],
    ['r4-rc4.pdf', 'user4', 'owner4'], ['r4-aes.pdf', 'user4a', 'owner4a'], ['r4-aes-objstm.pdf', 'user4a', 'owner4a'],
    ['r5.pdf', 'user5', 'owner5'], ['r6.pdf', 'user6', 'owner6'], ['r6-open.pdf', '', 'owner6'],
  ];
  for (const [file, user, owner] of cases) {
    const { sec, plain, again } = await reencrypted(file, owner);
    for (const password of [user, owner]) {
      const shown = shownEncryption(again, password);
      assert.deepEqual([shown.R, shown.P, shown.refused], [sec.R, sec.P, false], `${file} with "${password}"`);
      assert.ok(qpdf(again, password, '--check').ok, `${file}: qpdf --check`);
    }
    if (user) assert.equal(qpdf(again, 'wrong', '--check').ok, false, `${file}: a wrong password`);
    assert.equal(textOf(again, user), textOf(plain), file);
    // Our own reading of our output: same setup, same key.
    const back = await openWith(again, user);
    assert.deepEqual(back.auth.key, (await openWith(fixtureBytes(file), user)).auth.key, file);
    assert.deepEqual(await plainFacts(await decryptPdf(again, back.sec, back.auth.key)), await plainFacts(plain), file);
    // qpdf's reading of the strings we encrypted, signature value untouched.
    assert.deepEqual(await plainFacts(qpdfDecrypt(again, user)), await plainFacts(plain), file);
  }
});

test('saving a protected document twice: both copies open, and revisions 2–4 keep the ID they were keyed with', async () => {
  for (const [file, password] of [['r3.pdf', 'user3'], ['r4-aes.pdf', 'user4a'], ['r6.pdf', 'user6']]) {
    const { sec, auth, plain, again } = await reencrypted(file, password);
    const twice = await encryptPdf(plain, sec, auth.key);
    for (const copy of [again, twice]) {
      const back = await openWith(copy, password);
      assert.ok(back.auth, file);
      if (sec.R < 5) assert.deepEqual(back.sec.id0, sec.id0, file);
    }
    await assert.rejects(encryptPdf(again, sec, auth.key), /already encrypted/);
  }
});

test('a new AES-256 setup: both passwords open it in qpdf with exactly the permissions ticked', async () => {
  const plain = fixtureBytes('plain.pdf');
  const cases = [
    [null, -4],
    [{ print: false, modify: false, copy: false, annotate: false, forms: false, assemble: false }, -3392],
    [{ print: true, modify: false, copy: false, annotate: true, forms: true, assemble: false }, -1052],
  ];
  for (const [perms, P] of cases) {
    const { sec, key } = newSecurityR6('open sesame', '주인 암호', perms);
    assert.deepEqual([sec.R, sec.V, sec.len, sec.P, sec.stm, sec.encMeta], [6, 5, 256, P, 'AESV3', true]);
    const out = await encryptPdf(plain, sec, key);
    for (const [password, owner] of [['open sesame', false], ['주인 암호', true]]) {
      const shown = shownEncryption(out, password);
      assert.deepEqual([shown.R, shown.P, shown.refused], [6, P, false], JSON.stringify(perms));
      assert.match(qpdf(out, password, '--show-encryption').out, owner ? /owner password/ : /user password/);
      assert.equal((await openWith(out, password)).auth.owner, owner);
    }
    assert.equal(qpdf(out, 'open', '--check').ok, false);
    assert.ok(qpdf(out, 'open sesame', '--check').ok);
    assert.equal(textOf(out, 'open sesame'), textOf(plain));
  }
  // The same password for both: the owner's.
  const same = newSecurityR6('same', 'same', null);
  assert.equal(authenticate(same.sec, 'same').owner, true);
});

/** A PDF of `pages` pages whose page k reads "Page k", with object streams. */
async function manyPages(pages) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 1; k <= pages; k++) doc.addPage([200, 200]).drawText(`Page ${k}`, { x: 20, y: 100, size: 12, font });
  return doc.save();
}

test('another document parsed while a decryption runs is left alone by it', async () => {
  // Both parsers yield to the event loop every hundred objects, so the two parses interleave.
  const source = await manyPages(400);
  const encryptedFile = tmpFile(new Uint8Array(0), 'enc.pdf');
  execFileSync('qpdf', ['--object-streams=generate', '--encrypt', 'pw', 'owner', '256', '--', tmpFile(source), encryptedFile]);
  const encrypted = new Uint8Array(fs.readFileSync(encryptedFile));
  const other = await manyPages(300);
  const { sec, auth } = await openWith(encrypted, 'pw');
  const [plain, parsed] = await Promise.all([decryptPdf(encrypted, sec, auth.key), PDFDocument.load(other)]);
  assert.equal(textOf(plain), textOf(source));
  assert.equal(textOf(await parsed.save()), textOf(other));
  // A decryption that fails leaves nothing behind either.
  await assert.rejects(decryptPdf(new TextEncoder().encode('not a PDF'), sec, auth.key));
  assert.equal((await PDFDocument.load(other)).getPageCount(), 300);
});
