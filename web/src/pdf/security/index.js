// The Standard security handler of PDF: reading a file's protection, passwords to keys,
// decrypting a file into the plain copy the workbench edits, and encrypting what it writes.
export { readSecurity, DamagedSecurity, usesRc4 } from './setup.js';
export { authenticate, objKey, newSecurityR6, passwordBytes } from './keys.js';
export { cryptBytes, cryptObject } from './crypt.js';
export { decryptPdf, encryptPdf } from './document.js';
export { PERM_NAMES, PERM_TEXT, permsOf, permissionBits, deniedPhrases } from './permissions.js';
export { rc4 } from './rc4.js';
export { randomBytes, toHex } from './bytes.js';
