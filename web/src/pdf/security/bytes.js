// Byte helpers shared by the security handler: the ciphers of node-forge speak binary strings,
// the PDF objects speak Uint8Array.
import forge from 'node-forge';
import { PDFHexString, PDFString } from 'pdf-lib';

export const EMPTY = new Uint8Array(0);

export function concatBytes(...parts) {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

export function bytesEqual(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/** Uint8Array → binary string, in chunks so that large inputs don't overflow the call stack. */
export function toRaw(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return s;
}

export function fromRaw(raw) {
  const out = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i) & 0xff;
  return out;
}

export function toHex(bytes) {
  let s = '';
  for (const b of bytes) s += (b < 16 ? '0' : '') + b.toString(16);
  return s.toUpperCase();
}

/** Hex digits → bytes; white space is skipped and an odd last digit counts as followed by 0. */
export function fromHex(hex) {
  const digits = hex.replace(/[^0-9a-fA-F]/g, '');
  const out = new Uint8Array((digits.length + 1) >> 1);
  for (let i = 0; i < out.length; i++) out[i] = parseInt((digits.substr(2 * i, 2) + '0').slice(0, 2), 16);
  return out;
}

export function randomBytes(n) {
  return fromRaw(forge.random.getBytesSync(n));
}

/** The bytes of a PDF string object (literal or hex), or null for anything else. */
export function pdfStringBytes(obj) {
  if (obj instanceof PDFHexString) return fromHex(obj.asString());
  if (obj instanceof PDFString) return obj.asBytes();
  return null;
}

export function hexString(bytes) {
  return PDFHexString.of(toHex(bytes));
}

/** Four bytes, least significant first: how the permissions enter the key derivations. */
export function int32le(n) {
  return new Uint8Array([n & 0xff, (n >>> 8) & 0xff, (n >>> 16) & 0xff, (n >>> 24) & 0xff]);
}
