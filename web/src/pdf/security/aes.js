// AES-CBC as PDF files use it: a 16-byte IV in front of the cipher text, PKCS#7 padding, and
// lenient decryption of the truncated or badly padded data that real files carry.
// Small data goes through node-forge synchronously; large stream data goes through the web
// engine's native cipher when there is one, since forge runs at a few tens of MB/s.
import forge from 'node-forge';
import { EMPTY, concatBytes, fromRaw, randomBytes, toRaw } from './bytes.js';

// Below this size a native call costs more in scheduling than it saves in ciphering.
const NATIVE_FROM = 64 * 1024;
const BLOCK = 16;
const PAD_BLOCK = new Uint8Array(BLOCK).fill(BLOCK);

/** CBC over whole blocks, no padding added or removed. */
export function aesCbcRaw(key, iv, data, decrypt) {
  const c = decrypt ? forge.cipher.createDecipher('AES-CBC', toRaw(key))
    : forge.cipher.createCipher('AES-CBC', toRaw(key));
  c.start({ iv: toRaw(iv) });
  c.update(forge.util.createBuffer(toRaw(data)));
  c.finish(() => true);
  return fromRaw(c.output.getBytes());
}

function pkcs7Pad(data) {
  const n = BLOCK - (data.length % BLOCK);
  return concatBytes(data, new Uint8Array(n).fill(n));
}

/** The data without its PKCS#7 padding, or all of it when the padding is not valid. */
function pkcs7Strip(plain) {
  const n = plain.length ? plain[plain.length - 1] : 0;
  if (n < 1 || n > BLOCK || n > plain.length) return plain;
  for (let i = plain.length - n; i < plain.length; i++) if (plain[i] !== n) return plain;
  return plain.subarray(0, plain.length - n);
}

/**
 * What lenient decryption reads: under 16 bytes nothing; under 32 bytes or not a whole number of
 * blocks, the whole blocks after the IV with nothing stripped; otherwise all blocks, unpadded.
 */
function lenientParts(data) {
  if (data.length < BLOCK) return null;
  const whole = (data.length - BLOCK) & ~(BLOCK - 1);
  return {
    iv: data.subarray(0, BLOCK),
    body: data.subarray(BLOCK, BLOCK + whole),
    unpad: data.length >= 2 * BLOCK && data.length % BLOCK === 0,
  };
}

export function aesEncrypt(key, data) {
  const iv = randomBytes(BLOCK);
  return concatBytes(iv, aesCbcRaw(key, iv, pkcs7Pad(data), false));
}

export function aesDecrypt(key, data) {
  const parts = lenientParts(data);
  if (!parts || !parts.body.length) return EMPTY;
  const plain = aesCbcRaw(key, parts.iv, parts.body, true);
  return parts.unpad ? pkcs7Strip(plain) : plain;
}

function nativeCipher(data) {
  const subtle = globalThis.crypto && globalThis.crypto.subtle;
  return data.length >= NATIVE_FROM && subtle ? subtle : null;
}

const importKey = (subtle, key) => subtle.importKey('raw', key, 'AES-CBC', false, ['encrypt', 'decrypt']);

export async function aesEncryptLarge(key, data) {
  const subtle = nativeCipher(data);
  if (!subtle) return aesEncrypt(key, data);
  const iv = randomBytes(BLOCK);
  const cipher = await subtle.encrypt({ name: 'AES-CBC', iv }, await importKey(subtle, key), data);
  return concatBytes(iv, new Uint8Array(cipher));
}

/**
 * Lenient decryption through the native cipher, which only knows padded CBC: one extra block is
 * made to decrypt to a full block of padding, so every byte of the real data comes back and the
 * padding rules above are applied here, the same as on the small path.
 */
export async function aesDecryptLarge(key, data) {
  const subtle = nativeCipher(data);
  if (!subtle) return aesDecrypt(key, data);
  const parts = lenientParts(data);
  if (!parts.body.length) return EMPTY;
  const k = await importKey(subtle, key);
  const last = parts.body.subarray(parts.body.length - BLOCK);
  const chained = new Uint8Array(BLOCK);
  for (let i = 0; i < BLOCK; i++) chained[i] = last[i] ^ PAD_BLOCK[i];
  const extra = new Uint8Array(await subtle.encrypt({ name: 'AES-CBC', iv: new Uint8Array(BLOCK) }, k, chained)).subarray(0, BLOCK);
  const plain = new Uint8Array(await subtle.decrypt({ name: 'AES-CBC', iv: parts.iv }, k, concatBytes(parts.body, extra)));
  return parts.unpad ? pkcs7Strip(plain) : plain;
}
