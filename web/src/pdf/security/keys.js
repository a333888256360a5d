// Passwords to file keys (ISO 32000-1 Algorithms 2, 6 and 7; ISO 32000-2 Algorithms 2.A and 2.B),
// per-object keys, and a fresh AES-256 setup for the Protect dialog.
import { PDFContext } from 'pdf-lib';
import { aesCbcRaw } from './aes.js';
import { EMPTY, bytesEqual, concatBytes, hexString, int32le, randomBytes } from './bytes.js';
import { hashR5, hashR6, md5 } from './hash.js';
import { permissionBits } from './permissions.js';
import { rc4 } from './rc4.js';
import { isAes } from './setup.js';

// The padding string of ISO 32000-1 Algorithm 2.
const PAD = new Uint8Array([
  0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41, 0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08,
  0x2e, 0x2e, 0x00, 0xb6, 0xd0, 0x68, 0x3e, 0x80, 0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a,
]);
const ZERO_IV = new Uint8Array(16);
const NO_META = new Uint8Array([0xff, 0xff, 0xff, 0xff]);
const AES_SALT = new Uint8Array([0x73, 0x41, 0x6c, 0x54]); // "sAlT"
// Revisions 5 and 6 take at most 127 bytes of a password.
const MAX_PASSWORD_R6 = 127;

const utf8 = (text) => new TextEncoder().encode(text);

/**
 * The bytes a password stands for. Revisions 5–6: UTF-8, cut to 127 bytes. Earlier revisions:
 * Latin-1 when every character fits, else UTF-8; padded or cut to 32 bytes.
 */
export function passwordBytes(sec, text) {
  const s = String(text ?? '');
  if (sec.R >= 5) return utf8(s).subarray(0, MAX_PASSWORD_R6);
  const raw = [...s].every((c) => c.codePointAt(0) <= 0xff) ? Uint8Array.from(s, (c) => c.charCodeAt(0)) : utf8(s);
  const out = PAD.slice();
  out.set(raw.subarray(0, 32));
  if (raw.length < 32) out.set(PAD.subarray(0, 32 - raw.length), raw.length);
  return out;
}

const keyBytes = (sec) => (sec.R === 2 ? 5 : sec.len / 8);

function xorKey(key, n) {
  return key.map((b) => b ^ n);
}

/** Algorithm 2: the file key that a padded user password gives. */
function fileKeyR4(sec, padded) {
  const n = keyBytes(sec);
  let h = md5(concatBytes(padded, sec.O.subarray(0, 32), int32le(sec.P), sec.id0,
    sec.R >= 4 && !sec.encMeta ? NO_META : EMPTY));
  if (sec.R >= 3) for (let i = 0; i < 50; i++) h = md5(h.subarray(0, n));
  return h.slice(0, n);
}

/** Algorithms 4–6: whether a file key matches the U entry. */
function userKeyMatches(sec, key) {
  if (sec.R === 2) return bytesEqual(rc4(key, PAD), sec.U.subarray(0, 32));
  let x = rc4(key, md5(concatBytes(PAD, sec.id0)));
  for (let i = 1; i <= 19; i++) x = rc4(xorKey(key, i), x);
  return bytesEqual(x, sec.U.subarray(0, 16));
}

/** Algorithm 7: the padded user password recovered from O with an owner password. */
function userFromOwner(sec, ownerPadded) {
  const n = keyBytes(sec);
  let h = md5(ownerPadded);
  if (sec.R >= 3) for (let i = 0; i < 50; i++) h = md5(h);
  const key = h.subarray(0, n);
  let x = sec.O.slice(0, 32);
  if (sec.R === 2) return rc4(key, x);
  for (let i = 19; i >= 0; i--) x = rc4(xorKey(key, i), x);
  return x;
}

function authenticateR4(sec, password) {
  const padded = passwordBytes(sec, password);
  const asOwner = fileKeyR4(sec, userFromOwner(sec, padded));
  if (userKeyMatches(sec, asOwner)) return { key: asOwner, owner: true };
  const asUser = fileKeyR4(sec, padded);
  if (userKeyMatches(sec, asUser)) return { key: asUser, owner: false };
  return null;
}

function authenticateR6(sec, password) {
  const pw = passwordBytes(sec, password);
  const hash = sec.R === 5 ? hashR5 : hashR6;
  const u48 = sec.U.subarray(0, 48);
  if (bytesEqual(hash(pw, sec.O.subarray(32, 40), u48), sec.O.subarray(0, 32))) {
    const kek = hash(pw, sec.O.subarray(40, 48), u48);
    return { key: aesCbcRaw(kek, ZERO_IV, sec.OE.subarray(0, 32), true), owner: true };
  }
  if (bytesEqual(hash(pw, sec.U.subarray(32, 40), EMPTY), sec.U.subarray(0, 32))) {
    const kek = hash(pw, sec.U.subarray(40, 48), EMPTY);
    return { key: aesCbcRaw(kek, ZERO_IV, sec.UE.subarray(0, 32), true), owner: false };
  }
  return null;
}

/**
 * {key, owner} when the password opens the setup, else null. The owner password is tried first,
 * so a text that is both counts as the owner's.
 */
export function authenticate(sec, password) {
  return sec.R >= 5 ? authenticateR6(sec, password) : authenticateR4(sec, password);
}

/** The key of one object: the file key itself from revision 5 on, else Algorithm 1. */
export function objKey(sec, key, ref, method) {
  if (sec.R >= 5) return key;
  const n = ref.objectNumber;
  const g = ref.generationNumber;
  const h = md5(concatBytes(key, new Uint8Array([n & 0xff, (n >> 8) & 0xff, (n >> 16) & 0xff, g & 0xff, (g >> 8) & 0xff]),
    isAes(method) ? AES_SALT : EMPTY));
  return h.subarray(0, Math.min(key.length + 5, 16));
}

/** Algorithm 8/9 for one password: the 48-byte check entry and the wrapped file key. */
function wrapKey(password, fileKey, extra) {
  const validation = randomBytes(8);
  const keySalt = randomBytes(8);
  const check = concatBytes(hashR6(password, validation, extra), validation, keySalt);
  return { check, wrapped: aesCbcRaw(hashR6(password, keySalt, extra), ZERO_IV, fileKey, false) };
}

/** Algorithm 10: P sealed under the file key, so that it can't be edited unnoticed. */
function sealPerms(fileKey, p) {
  const block = concatBytes(int32le(p), NO_META, new Uint8Array([0x54, 0x61, 0x64, 0x62]), randomBytes(4)); // "Tadb"
  return aesCbcRaw(fileKey, ZERO_IV, block, false);
}

/** A fresh AES-256 (revision 6) setup from two passwords and the ticked actions, with its file key. */
export function newSecurityR6(userPassword, ownerPassword, perms) {
  const sec0 = { R: 6 };
  const key = randomBytes(32);
  const user = wrapKey(passwordBytes(sec0, userPassword), key, EMPTY);
  const owner = wrapKey(passwordBytes(sec0, ownerPassword), key, user.check);
  const P = permissionBits(perms);
  const Perms = sealPerms(key, P);
  const dict = PDFContext.create().obj({
    Filter: 'Standard', V: 5, R: 6, Length: 256, P, EncryptMetadata: true,
    StmF: 'StdCF', StrF: 'StdCF',
    CF: { StdCF: { AuthEvent: 'DocOpen', CFM: 'AESV3', Length: 32 } },
    O: hexString(owner.check), U: hexString(user.check),
    OE: hexString(owner.wrapped), UE: hexString(user.wrapped), Perms: hexString(Perms),
  });
  const sec = {
    V: 5, R: 6, len: 256, O: owner.check, U: user.check, OE: owner.wrapped, UE: user.wrapped, P,
    id0: randomBytes(16), encMeta: true, ref: null, dict, stm: 'AESV3', str: 'AESV3',
  };
  return { sec, key };
}
