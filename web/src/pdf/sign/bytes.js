// Byte helpers for the signing code: searching PDF bytes for ASCII markers, hex conversion and
// digests. PDF files are binary, so nothing here decodes a whole file into a string.

const encoder = new TextEncoder();

/** The ASCII text as bytes. */
export function asciiBytes(text) {
  return encoder.encode(text);
}

/** The bytes from..to as text, one character per byte. */
export function latin1Text(bytes, from = 0, to = bytes.length) {
  let out = '';
  for (let i = Math.max(0, from); i < Math.min(to, bytes.length); i += 0x8000) {
    out += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(to, i + 0x8000, bytes.length)));
  }
  return out;
}

/** The offset of the first occurrence of the ASCII `needle` at or after `from`, else −1. */
export function findAscii(bytes, needle, from = 0) {
  const first = needle.charCodeAt(0);
  for (let at = bytes.indexOf(first, from); at >= 0 && at + needle.length <= bytes.length; at = bytes.indexOf(first, at + 1)) {
    let k = 1;
    while (k < needle.length && bytes[at + k] === needle.charCodeAt(k)) k++;
    if (k === needle.length) return at;
  }
  return -1;
}

/** The offset of the last occurrence of the ASCII `needle` that starts before `before`, else −1. */
export function findLastAscii(bytes, needle, before = bytes.length) {
  const first = needle.charCodeAt(0);
  for (let at = bytes.lastIndexOf(first, before - 1); at >= 0; at = at > 0 ? bytes.lastIndexOf(first, at - 1) : -1) {
    let k = 1;
    while (k < needle.length && bytes[at + k] === needle.charCodeAt(k)) k++;
    if (k === needle.length) return at;
  }
  return -1;
}

/** Bytes as upper-case hexadecimal. */
export function bytesToHex(bytes) {
  let out = '';
  for (const b of bytes) out += (b < 16 ? '0' : '') + b.toString(16);
  return out.toUpperCase();
}

/** A forge "binary string" (one character per byte) as bytes. */
export function binToBytes(bin) {
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i) & 0xff;
  return out;
}

/** The bytes of the two signed ranges of a ByteRange, joined. */
export function signedRangeBytes(bytes, [a, b, c, d]) {
  const out = new Uint8Array(b + d);
  out.set(bytes.subarray(a, a + b), 0);
  out.set(bytes.subarray(c, c + d), b);
  return out;
}

/** The digest of `data` with a WebCrypto algorithm name ("SHA-256" …), as bytes. The platform's
 *  digest is used because signed files can be hundreds of megabytes. */
export async function bytesDigest(algorithm, data) {
  return new Uint8Array(await globalThis.crypto.subtle.digest(algorithm, data));
}

/** True when both byte arrays hold the same bytes. */
export function sameBytes(a, b) {
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
