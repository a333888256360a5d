// The security handler's small parts: permission bits both ways, the bytes a password stands
// for, RC4, and AES decryption that tolerates the truncated data real files carry.
import test from 'node:test';
import assert from 'node:assert/strict';
import forge from 'node-forge';
import { PDFContext, PDFRawStream, PDFRef } from 'pdf-lib';
import {
  PERM_NAMES, PERM_TEXT, authenticate, cryptBytes, cryptObject, deniedPhrases, newSecurityR6, passwordBytes, permissionBits, permsOf, rc4,
} from '../../web/src/pdf/security/index.js';
import { fixtureBytes, openWith } from './security-support.mjs';

const all = (value) => Object.fromEntries(PERM_NAMES.map((k) => [k, value]));
const only = (...names) => Object.fromEntries(PERM_NAMES.map((k) => [k, names.includes(k)]));

test('permissions read from P: bit 12 is not consulted; forms and assemble widen from revision 3 on', () => {
  const bit = (n) => 1 << (n - 1);
  const base = 0xfffff0c0 | 0;
  const cases = [
    // [R, P, expected]
    [3, -4, null],
    [3, base | bit(10), all(false)],
    [3, base | bit(12), all(false)], // high-quality printing alone does not grant printing
    [3, base | bit(3), only('print')],
    [3, base | bit(6), only('annotate', 'forms')],
    [3, base | bit(9), only('forms')],
    [3, base | bit(4), only('modify', 'assemble')],
    [3, base | bit(11), only('assemble')],
    [2, base | bit(9) | bit(11), all(false)], // revision 2 has neither bit 9 nor bit 11
    [2, base | bit(6) | bit(4), only('annotate', 'forms', 'modify', 'assemble')],
    [6, 0xfffffffc, null], // an unsigned P means the same
  ];
  for (const [R, P, expected] of cases) assert.deepEqual(permsOf({ R, P }), expected, `R ${R}, P ${P}`);
});

test('permission bits written: everything −4, nothing −3392 with accessibility (bit 10) kept', () => {
  assert.equal(permissionBits(null), -4);
  assert.equal(permissionBits(all(true)), -4);
  assert.equal(permissionBits(all(false)), -3392);
  // Unticking copying keeps extraction for accessibility.
  assert.equal(permissionBits({ ...all(true), copy: false }) & (1 << 9), 1 << 9);
  assert.equal(permissionBits({ ...all(true), copy: false }) & (1 << 4), 0);
  // Printing grants both printing bits.
  assert.equal(permissionBits(only('print')) & 0x804, 0x804);
  // Read back as ISO 32000 defines it: modifying implies assembling and commenting implies
  // filling forms, so those two can only be refused together with their wider permission.
  const cases = [
    [['print'], only('modify', 'copy', 'annotate', 'forms', 'assemble')],
    [['copy'], only('print', 'modify', 'annotate', 'forms', 'assemble')],
    [['modify'], only('print', 'copy', 'annotate', 'forms', 'assemble')],
    [['annotate'], only('print', 'modify', 'copy', 'forms', 'assemble')],
    [['annotate', 'forms'], only('print', 'modify', 'copy', 'assemble')],
    [['modify', 'assemble'], only('print', 'copy', 'annotate', 'forms')],
    [['forms'], null],
    [['assemble'], null],
    [PERM_NAMES, all(false)],
  ];
  for (const [refused, expected] of cases) {
    const perms = { ...all(true), ...Object.fromEntries(refused.map((k) => [k, false])) };
    assert.deepEqual(permsOf({ R: 6, P: permissionBits(perms) }), expected, refused.join(' '));
  }
});

test('the phrase of each refused permission, in a fixed order', () => {
  assert.deepEqual(Object.keys(PERM_TEXT), PERM_NAMES);
  assert.deepEqual(deniedPhrases({ ...all(true), copy: false, print: false }), ['printing', 'copying its text and pictures']);
  assert.deepEqual(deniedPhrases(null), []);
});

test('password bytes: Latin-1 or else UTF-8 padded to 32 before revision 5, UTF-8 cut to 127 from it', () => {
  const PAD_START = [0x28, 0xbf, 0x4e, 0x5e];
  const cases = [
    // [R, text, expected prefix, expected length]
    [3, '', PAD_START, 32],
    [3, 'é', [0xe9, ...PAD_START], 32],
    [3, 'ÿ', [0xff, ...PAD_START], 32],
    [3, '암호', [0xec, 0x95, 0x94, 0xed, 0x98, 0xb8, ...PAD_START], 32],
    [3, 'é암', [0xc3, 0xa9, 0xec, 0x95, 0x94], 32], // one character above U+00FF makes it all UTF-8
    [4, 'x'.repeat(40), Array(32).fill(0x78), 32],
    [6, 'é', [0xc3, 0xa9], 2],
    [5, '암호', [0xec, 0x95, 0x94, 0xed, 0x98, 0xb8], 6],
    [6, 'x'.repeat(10000), Array(127).fill(0x78), 127],
  ];
  for (const [R, text, prefix, length] of cases) {
    const bytes = passwordBytes({ R }, text);
    assert.equal(bytes.length, length, `${R} ${text.slice(0, 8)}`);
    assert.deepEqual([...bytes.subarray(0, prefix.length)], prefix, `${R} ${text.slice(0, 8)}`);
  }
});

test('a password of 10,000 characters is refused, not a crash, at every revision', async () => {
  const long = 'Ω'.repeat(10000);
  for (const file of ['r2.pdf', 'r3.pdf', 'r4-aes.pdf', 'r5.pdf', 'r6.pdf']) {
    const { auth } = await openWith(fixtureBytes(file), long);
    assert.equal(auth, null, file);
  }
  // Cut to 127 bytes, a long password still opens a setup made with its first 127 bytes.
  const { sec, key } = newSecurityR6('x'.repeat(127), 'owner', null);
  assert.deepEqual(authenticate(sec, 'x'.repeat(10000)), { key, owner: false });
});

test('RC4 matches the published test vectors and undoes itself', () => {
  const ascii = (s) => Uint8Array.from(s, (c) => c.charCodeAt(0));
  const hex = (b) => Buffer.from(b).toString('hex');
  assert.equal(hex(rc4(ascii('Key'), ascii('Plaintext'))), 'bbf316e8d940af0ad3');
  assert.equal(hex(rc4(ascii('Wiki'), ascii('pedia'))), '1021bf0420');
  assert.equal(hex(rc4(ascii('Secret'), ascii('Attack at dawn'))), '45a01f645fc35b383552544b9bf5');
  const data = Uint8Array.from({ length: 1000 }, (_, i) => i * 31);
  assert.deepEqual(rc4(ascii('k'), rc4(ascii('k'), data)), data);
});

/** AES-CBC with forge, as an independent maker of test cipher texts. */
function forgeCbc(key, iv, plain, pad) {
  const c = forge.cipher.createCipher('AES-CBC', Buffer.from(key).toString('binary'));
  c.start({ iv: Buffer.from(iv).toString('binary') });
  c.update(forge.util.createBuffer(Buffer.from(plain).toString('binary')));
  c.finish(pad ? undefined : () => true);
  return Buffer.concat([Buffer.from(iv), Buffer.from(c.output.getBytes(), 'binary')]);
}

test('lenient AES: short data empty, partial blocks dropped, bad padding kept, at every size', () => {
  const key = new Uint8Array(16).fill(7);
  const iv = new Uint8Array(16).fill(9);
  const block = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 13 + 1) & 0xff);
  const aes = (data) => [...cryptBytes('AESV2', key, new Uint8Array(data), false)];
  const oneBlock = forgeCbc(key, iv, block(16), false); // 32 bytes: IV + one block, no padding
  // Under 16 bytes, or an IV with only part of a block after it: nothing.
  assert.deepEqual(aes(oneBlock.subarray(0, 8)), []);
  assert.deepEqual(aes(oneBlock.subarray(0, 20)), []);
  // 40 bytes (not a multiple of 16): the one whole block after the IV, nothing stripped.
  assert.deepEqual(aes(Buffer.concat([oneBlock, Buffer.alloc(8)])), [...block(16)]);
  // Whole blocks whose last bytes aren't valid padding: every byte kept.
  const unpadded = forgeCbc(key, iv, block(32), false);
  assert.deepEqual(aes(unpadded), [...block(32)]);
  // Properly padded: the padding goes.
  assert.deepEqual(aes(forgeCbc(key, iv, block(21), true)), [...block(21)]);
  assert.deepEqual(aes(forgeCbc(key, iv, block(0), true)), []);
});

test('stream-sized AES data gives the same result as the small path, padded or not', async () => {
  // Stream data above 64 KiB go through the native cipher; the rules must not change with size.
  const key = new Uint8Array(32).fill(3);
  const iv = new Uint8Array(16).fill(5);
  const big = Uint8Array.from({ length: 200000 }, (_, i) => (i * 7) & 0xff);
  const ctx = PDFContext.create();
  const sec = { R: 6, stm: 'AESV3', str: 'AESV3', encMeta: true };
  const through = async (data, encrypt) => (await cryptObject(PDFRawStream.of(ctx.obj({}), data), PDFRef.of(1), sec, key, encrypt)).contents;
  for (const [label, data, expected] of [
    ['padded', forgeCbc(key, iv, big, true), big],
    ['unpadded', forgeCbc(key, iv, big.subarray(0, 199984), false), big.subarray(0, 199984)],
    ['partial tail', Buffer.concat([forgeCbc(key, iv, big.subarray(0, 199984), false), Buffer.alloc(5)]), big.subarray(0, 199984)],
  ]) {
    const plain = await through(new Uint8Array(data), false);
    assert.equal(Buffer.compare(Buffer.from(plain), Buffer.from(expected)), 0, label);
    assert.equal(Buffer.compare(Buffer.from(cryptBytes('AESV3', key, new Uint8Array(data), false)), Buffer.from(expected)), 0, label);
  }
  const sealed = await through(big, true);
  assert.equal(sealed.length, 16 + 200000 + 16);
  assert.equal(Buffer.compare(Buffer.from(cryptBytes('AESV3', key, sealed, false)), Buffer.from(big)), 0);
});
