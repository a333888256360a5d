// The message digests of the security handler (node-forge), and the iterated hash with which
// revision 6 turns a password into its check value and key-encryption key.
import forge from 'node-forge';
import { concatBytes, fromRaw, toRaw } from './bytes.js';

function digest(md, raw) {
  return md.create().update(raw).digest().getBytes();
}

export const md5 = (bytes) => fromRaw(digest(forge.md.md5, toRaw(bytes)));
export const sha256 = (bytes) => fromRaw(digest(forge.md.sha256, toRaw(bytes)));

// Read when hashing, not at load: the page's library arrives as a global script.
const roundHash = (k) => [forge.md.sha256, forge.md.sha384, forge.md.sha512][k];

/**
 * The revision 6 hash (ISO 32000-2, Algorithm 2.B): at least 64 rounds, each encrypting 64 copies
 * of password + K + extra with AES-128-CBC under K and picking the next digest by the first 16
 * bytes of that output modulo 3; it stops once the last output byte is at most round − 32.
 */
export function hashR6(password, salt, extra) {
  const pw = toRaw(password);
  const ex = toRaw(extra);
  let k = digest(forge.md.sha256, pw + toRaw(salt) + ex);
  for (let round = 1; ; round++) {
    const k1 = (pw + k + ex).repeat(64);
    const c = forge.cipher.createCipher('AES-CBC', k.slice(0, 16));
    c.start({ iv: k.slice(16, 32) });
    c.update(forge.util.createBuffer(k1));
    c.finish(() => true);
    const e = c.output.getBytes();
    // The first 16 bytes as a big-endian number modulo 3 equal their byte sum modulo 3 (256 ≡ 1).
    let sum = 0;
    for (let i = 0; i < 16; i++) sum += e.charCodeAt(i);
    k = digest(roundHash(sum % 3), e);
    if (round >= 64 && e.charCodeAt(e.length - 1) <= round - 32) break;
  }
  return fromRaw(k.slice(0, 32));
}

/** The revision 5 hash: one SHA-256 of password + salt + extra. */
export function hashR5(password, salt, extra) {
  return sha256(concatBytes(password, salt, extra));
}
