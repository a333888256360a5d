// One object through the security handler, in either direction: its strings through the string
// method, its stream data through the stream method, each under the object's own key.
import { PDFArray, PDFDict, PDFHexString, PDFName, PDFRawStream, PDFString } from 'pdf-lib';
import { aesDecrypt, aesDecryptLarge, aesEncrypt, aesEncryptLarge } from './aes.js';
import { hexString, pdfStringBytes } from './bytes.js';
import { objKey } from './keys.js';
import { rc4 } from './rc4.js';

const name = (s) => PDFName.of(s);

/** Data through one method: Identity and empty data pass; RC4 is its own inverse; else AES. */
export function cryptBytes(method, key, data, encrypt) {
  if (method === 'Identity' || !data.length) return data;
  if (method === 'RC4') return rc4(key, data);
  return encrypt ? aesEncrypt(key, data) : aesDecrypt(key, data);
}

/** The same for stream data, which may be large enough to be worth the native cipher. */
async function cryptStreamBytes(method, key, data, encrypt) {
  if (method === 'Identity' || method === 'RC4' || !data.length) return cryptBytes(method, key, data, encrypt);
  return encrypt ? aesEncryptLarge(key, data) : aesDecryptLarge(key, data);
}

const isString = (v) => v instanceof PDFString || v instanceof PDFHexString;

/** Signature values must stay byte for byte what was signed. */
function isSignature(dict) {
  return dict.lookup(name('Type')) === name('Sig') || dict.has(name('ByteRange'));
}

/** Walks a direct value and puts every string through `crypt`, writing them back as hex. */
function cryptStrings(value, crypt) {
  if (isString(value)) return hexString(crypt(pdfStringBytes(value)));
  if (value instanceof PDFDict) {
    const skipContents = isSignature(value);
    for (const [key, v] of value.entries()) {
      if (skipContents && key === name('Contents')) continue;
      const next = cryptStrings(v, crypt);
      if (next !== v) value.set(key, next);
    }
  } else if (value instanceof PDFArray) {
    for (let i = 0; i < value.size(); i++) {
      const v = value.get(i);
      const next = cryptStrings(v, crypt);
      if (next !== v) value.set(i, next);
    }
  }
  return value;
}

/** Stream data that the handler leaves as they are. */
function keepsData(dict, sec) {
  if (!sec.encMeta && dict.lookup(name('Type')) === name('Metadata')) return true;
  return dict.lookup(name('Filter')) === name('Crypt');
}

/**
 * An indirect object encrypted or decrypted; the result replaces it under `ref`. A cross-reference
 * stream is left alone; other streams become raw streams with the same dictionary.
 */
export async function cryptObject(object, ref, sec, key, encrypt) {
  const keys = new Map();
  const keyFor = (method) => {
    if (!keys.has(method)) keys.set(method, objKey(sec, key, ref, method));
    return keys.get(method);
  };
  const crypt = (data) => cryptBytes(sec.str, keyFor(sec.str), data, encrypt);
  if (object instanceof PDFRawStream) {
    if (object.dict.lookup(name('Type')) === name('XRef')) return object;
    cryptStrings(object.dict, crypt);
    if (keepsData(object.dict, sec)) return object;
    const data = await cryptStreamBytes(sec.stm, keyFor(sec.stm), object.contents, encrypt);
    return PDFRawStream.of(object.dict, data);
  }
  return cryptStrings(object, crypt);
}
