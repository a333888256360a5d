// Trusted time stamps against a local authority made with `openssl ts -reply`: the tokens we add
// verify in `openssl ts -verify` and pdfsig, and every faulty or hostile answer is refused.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import forge from 'node-forge';
import { loadP12 } from '../../web/src/pdf/sign/p12.js';
import { addSignaturePlaceholder, objectOffset, signPlaceholder, slotBytes } from '../../web/src/pdf/sign/placeholder.js';
import { multiSign } from '../../web/src/pdf/sign/incremental.js';
import { verifySignatures } from '../../web/src/pdf/sign/verify.js';
import {
  fixture, fixtures, hasTool, P12_PASSWORD, pdfsigVerdicts, runTool, signatureParts, startAuthority, tempDir, tokenOfSignature,
} from './sign-support.mjs';

const haveOpenssl = hasTool('openssl');
const dir = tempDir();
const signer = loadP12(fixture('signer.p12'), P12_PASSWORD);
const base = () => new Uint8Array(fixture('base.pdf'));

async function signStamped(tsa, reason = 'stamped') {
  const placed = await addSignaturePlaceholder(base(), { reason, slot: slotBytes(true) });
  return signPlaceholder(placed.bytes, signer, tsa, objectOffset(placed.bytes, placed.sigRef));
}

test('a time-stamped signature: only the hash is sent, the token verifies in openssl ts and pdfsig', async (t) => {
  if (!haveOpenssl) return t.skip('openssl is not installed');
  const authority = await startAuthority('good');
  try {
    const tsa = { url: authority.url };
    const before = Date.now();
    const signed = await signStamped(tsa);
    assert.ok(tsa.genTime instanceof Date && Math.abs(tsa.genTime - before) < 60000, 'genTime is the authority\'s time');
    const { der, range } = signatureParts(signed);
    assert.equal(range[2] - range[1] - 2, 65536, 'the slot holds 32768 bytes with a time stamp');
    const { signature, token } = tokenOfSignature(der);
    assert.ok(token, 'the token sits in the unsigned attributes');
    // What left the page: one query whose imprint is the SHA-256 of the signature value.
    assert.equal(authority.queries.length, 1);
    assert.equal(authority.queries[0].type, 'application/timestamp-query');
    const query = forge.asn1.fromDer(authority.queries[0].query.toString('binary'));
    const imprint = Buffer.from(query.value[1].value[1].value, 'binary');
    const sha = Buffer.from(await crypto.subtle.digest('SHA-256', signature));
    assert.deepEqual(imprint, sha);
    assert.equal(query.value[3].value, '\xff', 'certReq is TRUE');

    fs.writeFileSync(path.join(dir, 'token.der'), token);
    const verified = runTool('openssl', ['ts', '-verify', '-token_in', '-in', path.join(dir, 'token.der'), '-digest', sha.toString('hex'),
      '-CAfile', path.join(fixtures, 'ca.pem'), '-untrusted', path.join(fixtures, 'tsa.pem')]);
    assert.equal(verified.status, 0, verified.out);
    assert.match(verified.out, /Verification: OK/);

    const [r] = await verifySignatures(signed);
    assert.equal(r.ok, true);
    assert.equal(r.tsOk, true);
    assert.equal(r.tsVerified, true);
    assert.equal(r.tsTime.getTime(), tsa.genTime.getTime());
    if (hasTool('pdfsig')) {
      const file = path.join(dir, 'stamped.pdf');
      fs.writeFileSync(file, signed);
      assert.deepEqual(pdfsigVerdicts(file).map((v) => [v.valid, v.whole]), [[true, true]]);
    }
  } finally {
    await authority.close();
  }
});

test('visible signatures each get their own time stamp', async (t) => {
  if (!haveOpenssl) return t.skip('openssl is not installed');
  const authority = await startAuthority('good');
  try {
    const marks = [1, 2].map((n) => ({ pageIndex: n - 1, x: 40, y: 40, w: 120, h: 40, name: 'Signature' + n, reason: 'r' }));
    const signed = await multiSign(base(), marks, signer, { url: authority.url }, slotBytes(true));
    assert.equal(authority.queries.length, 2);
    const results = await verifySignatures(signed);
    assert.deepEqual(results.map((r) => [r.ok, r.tsOk, r.tsVerified]), [[true, true, true], [true, true, true]]);
  } finally {
    await authority.close();
  }
});

test('faulty and hostile time-stamp answers are refused with their own message', async (t) => {
  if (!haveOpenssl) return t.skip('openssl is not installed');
  const rows = [
    ['otherImprint', 'Timestamp does not match the signature.'],
    ['otherNonce', 'Timestamp reply does not answer this request.'],
    ['status256', 'Timestamp refused by server (status 256).'],
    ['tamperedToken', "Timestamp token's signature could not be verified."],
    ['notTimeStamper', "Timestamp token's signature could not be verified."],
    [{ status: 200, type: 'text/html', body: '<html>index</html>' }, 'Timestamp server unreachable.'],
    [{ status: 500, type: 'text/plain', body: 'broken' }, 'Timestamp server error (HTTP 500).'],
    [{ status: 502, type: 'text/plain', body: 'no upstream' }, 'Timestamp server unreachable.'],
    [{ status: 200, type: 'application/timestamp-reply', body: 'not DER' }, 'Timestamp reply could not be read.'],
  ];
  for (const [answer, message] of rows) {
    const authority = await startAuthority(answer);
    try {
      await assert.rejects(signStamped({ url: authority.url }), { message }, JSON.stringify(answer));
    } finally {
      await authority.close();
    }
  }
  const gone = await startAuthority('good');
  await gone.close();
  await assert.rejects(signStamped({ url: gone.url }), { message: 'Timestamp server unreachable.' });
});

test('a token that stamps another signature reads as not matching; the signature stays valid', async (t) => {
  if (!haveOpenssl) return t.skip('openssl is not installed');
  const authority = await startAuthority('good');
  try {
    const a = await signStamped({ url: authority.url });
    const b = await signStamped({ url: authority.url }, 'another reason');
    // B's signature with A's token: the Contents slot is outside the signed ranges.
    const derA = signatureParts(a).der;
    const partsB = signatureParts(b);
    const ciA = forge.asn1.fromDer(derA.toString('binary'), { parseAllBytes: false });
    const ciB = forge.asn1.fromDer(partsB.der.toString('binary'), { parseAllBytes: false });
    const signerInfo = (ci) => { const sd = ci.value[1].value[0].value; return sd[sd.length - 1].value[0].value; };
    const siB = signerInfo(ciB);
    siB[siB.length - 1] = signerInfo(ciA).at(-1);
    const hex = Buffer.from(forge.asn1.toDer(ciB).getBytes(), 'binary').toString('hex');
    const out = Buffer.from(b);
    out.write(hex.padEnd(partsB.range[2] - partsB.range[1] - 2, '0'), partsB.range[1] + 1, 'latin1');
    const [r] = await verifySignatures(new Uint8Array(out));
    assert.equal(r.ok, true);
    assert.equal(r.tsOk, false);
  } finally {
    await authority.close();
  }
});
