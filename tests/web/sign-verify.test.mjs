// Signature verification against files signed by other tools, judged beside poppler's pdfsig.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  verifySignatures, sigSummary, signaturesHold,
} from '../../web/src/pdf/sign/verify.js';
import { loadP12 } from '../../web/src/pdf/sign/p12.js';
import { addSignaturePlaceholder, objectOffset } from '../../web/src/pdf/sign/placeholder.js';
import { derBytes, signCms } from '../../web/src/pdf/sign/cms.js';
import { appendUpdate, changeOneByte } from '../fixtures/sign-variants.mjs';
import { fixture, hasTool, P12_PASSWORD, pdfsigVerdicts, tempDir } from './sign-support.mjs';

const havePdfsig = hasTool('pdfsig');
const dir = tempDir();

/** Files signed elsewhere, and what must come of them. */
const CASES = [
  { name: 'pdfsig through NSS', bytes: () => fixture('nss.pdf'), ok: [true], whole: [true], holds: true },
  { name: 'pdfsig twice', bytes: () => fixture('nss-twice.pdf'), ok: [true, true], whole: [false, true], holds: true,
    summary: 'All 2 signatures are valid' },
  { name: 'openssl RSA-PSS', bytes: () => fixture('cms-pss.pdf'), ok: [true], whole: [true], holds: true },
  { name: 'openssl ECDSA P-256', bytes: () => fixture('cms-ecdsa.pdf'), ok: [true], whole: [true], holds: true,
    summary: 'Signed by Test EC Signer — signature is valid' },
  { name: 'openssl SHA-1', bytes: () => fixture('cms-sha1.pdf'), ok: [true], whole: [true], holds: true, weak: true },
  { name: 'openssl without signed attributes', bytes: () => fixture('cms-noattr.pdf'), ok: [true], whole: [true], holds: true },
  // Checked on the encrypted bytes as read, before any password: the names stay encrypted there.
  { name: 'pdfsig on an AES-encrypted file', bytes: () => fixture('nss-encrypted.pdf'), ok: [true], whole: [true], holds: true,
    pdfsig: ['-upw', 'u'], encrypted: true },
  { name: 'one byte changed in both signed ranges', bytes: () => changeOneByte(fixture('nss-twice.pdf')), ok: [false, false],
    whole: [false, true], holds: false, problem: /digest mismatch/, summary: '2 of 2 signatures could not be validated' },
  { name: 'an update appended after signing', bytes: () => appendUpdate(fixture('nss.pdf')), ok: [true], whole: [false], holds: false,
    summary: 'Signed by Test Signer — signature is valid, but the file was changed after signing' },
];

for (const c of CASES) {
  test(`verification: ${c.name}`, async () => {
    const bytes = new Uint8Array(c.bytes());
    const results = await verifySignatures(bytes);
    assert.deepEqual(results.map((r) => r.ok), c.ok, JSON.stringify(results.map((r) => r.problems)));
    assert.deepEqual(results.map((r) => r.coversAll), c.whole);
    assert.equal(signaturesHold(results), c.holds);
    if (c.summary) assert.equal(sigSummary(results), c.summary);
    if (c.problem) for (const r of results) assert.match(r.problems.join(' '), c.problem);
    for (const r of results) {
      assert.equal(r.digest, c.weak ? 'SHA1' : 'SHA256');
      assert.equal(r.warnings.some((w) => /SHA-1 is a weak digest/.test(w)), !!c.weak);
      if (r.ok) assert.match(r.signer, /^Test (EC )?Signer$/);
      if (r.ok) assert.equal(r.issuer, 'Tarvo Test CA');
    }
    if (!havePdfsig) return;
    const file = path.join(dir, c.name.replace(/\W+/g, '-') + '.pdf');
    fs.writeFileSync(file, bytes);
    const theirs = pdfsigVerdicts(file, c.pdfsig);
    assert.deepEqual(results.map((r) => r.ok), theirs.map((v) => v.valid), 'agrees with pdfsig on validity');
    assert.deepEqual(results.map((r) => r.coversAll), theirs.map((v) => v.whole), 'agrees with pdfsig on what is covered');
    if (!c.encrypted) assert.deepEqual(results.map((r) => r.name), theirs.map((v) => v.field));
  });
}

/** nss.pdf with its ByteRange rewritten by `change` ([a, b, c, d] → new four numbers) in place. */
function withByteRange(change) {
  const buf = Buffer.from(fixture('nss.pdf'));
  const m = /\/ByteRange \[([^\]]*)\]/.exec(buf.toString('latin1'));
  const numbers = m[1].trim().split(/\s+/).map(Number);
  buf.write(('/ByteRange [' + change(numbers, buf.length).join(' ') + ']').padEnd(m[0].length, ' '), m.index, 'latin1');
  return new Uint8Array(buf);
}

test('verification: hostile byte ranges are refused, not trusted', async () => {
  const rows = [
    ['runs past the end of the file', ([a, b, c, d]) => [a, b, c, d + 10], 'byte range is not valid for this file'],
    ['does not start at 0', ([, b, c, d]) => [1, b, c, d], 'byte range is not valid for this file'],
    ['ranges that overlap', ([a, , c, d]) => [a, c + 1, c, d], 'byte range is not valid for this file'],
    ['a gap one byte wider than the Contents', ([a, b, c, d]) => [a, b - 1, c, d], "the byte range doesn't leave out exactly this signature's contents"],
  ];
  for (const [what, change, problem] of rows) {
    const [r] = await verifySignatures(withByteRange(change));
    assert.equal(r.ok, false, what);
    assert.deepEqual(r.problems, [problem], what);
  }
});

test('verification: a correctly signed gap that hides more than the Contents is not valid', async () => {
  // Signed with a real key over everything but a gap that also swallows the bytes before
  // "<": the cryptography holds, yet those bytes are unsigned.
  const signer = loadP12(fixture('signer.p12'), P12_PASSWORD);
  const { bytes, sigRef } = await addSignaturePlaceholder(new Uint8Array(fixture('base.pdf')));
  const buf = Buffer.from(bytes);
  const br = buf.indexOf('/ByteRange', objectOffset(bytes, sigRef));
  const lt = buf.indexOf('<', buf.indexOf('/Contents', br));
  const gt = buf.indexOf('>', lt);
  const range = [0, lt - 12, gt + 1, buf.length - gt - 1];
  buf.write(('/ByteRange [' + range.join(' ') + ']').padEnd(buf.indexOf(']', br) + 1 - br, ' '), br, 'latin1');
  const data = Buffer.concat([buf.subarray(0, range[1]), buf.subarray(range[2])]);
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
  const hex = Buffer.from(derBytes(signCms(digest, signer)), 'binary').toString('hex');
  buf.write(hex, lt + 1, 'latin1');
  const [r] = await verifySignatures(new Uint8Array(buf));
  assert.equal(r.ok, false);
  assert.deepEqual(r.problems, ["the byte range doesn't leave out exactly this signature's contents"]);
});

test('verification: files that are not signed or not PDFs give no results', async () => {
  assert.deepEqual(await verifySignatures(new Uint8Array(fixture('base.pdf'))), []);
  assert.deepEqual(await verifySignatures(new TextEncoder().encode('not a pdf at all')), []);
  assert.equal(sigSummary([]), undefined);
  assert.equal(signaturesHold([]), false);
});
