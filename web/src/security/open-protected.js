// Opening a PDF that may be password-protected: the empty password first (most protected files
// only restrict what may be done with them), then the password dialog until the file opens or
// the user cancels; the plain copy is what the workbench edits.
import { logCaught } from '../log.js';
import { parsePdf } from '../pdf/pdf-io.js';
import { DamagedSecurity, PERM_TEXT, authenticate, decryptPdf, permsOf, readSecurity } from '../pdf/security/index.js';
import { escHtml } from '../ui/index.js';
import { WRONG_PASSWORD, askPassword } from './password-dialog.js';

const ENCRYPT_KEY = new TextEncoder().encode('/Encrypt');

/**
 * Whether the bytes hold the name /Encrypt anywhere. A trailer or cross-reference stream
 * dictionary is never compressed, so a file without it is not encrypted; this spares a full
 * parse of every plain file that is opened.
 */
export function mentionsEncrypt(bytes) {
  const [first, ...rest] = ENCRYPT_KEY;
  for (let at = bytes.indexOf(first); at >= 0; at = bytes.indexOf(first, at + 1)) {
    if (rest.every((b, k) => bytes[at + 1 + k] === b)) return true;
  }
  return false;
}

/** The setup of the file, or nothing for a file that is not encrypted or does not parse. */
async function securityOf(bytes, name) {
  let doc;
  try {
    doc = await parsePdf(bytes, { updateMetadata: false });
  } catch (err) {
    logCaught('reading ' + name, err); // the renderer reports the damage
    return undefined;
  }
  try {
    return readSecurity(doc);
  } catch (err) {
    if (err instanceof DamagedSecurity) throw new Error(name + ' — ' + err.message);
    throw err;
  }
}

/** What the dialog says before each try. */
function prompt(name, auth, need) {
  if (!auth) return ['Password required', '<b>' + escHtml(name) + '</b> is protected. Enter its password to open it.'];
  return ['Owner password needed', escHtml(name) + " doesn't allow " + PERM_TEXT[need] + '. Enter its owner password to use its pages.'];
}

/** The line after a wrong try; a revision 2–4 file without its ID can't be opened by any. */
function wrongLine(sec) {
  if (sec.R < 5 && !sec.id0.length) {
    return WRONG_PASSWORD + ' This file has lost the document ID that its encryption depends on, so it may not open with any password.';
  }
  return true;
}

/**
 * Plain bytes of a possibly encrypted PDF. `need` is a permission the caller needs (inserting
 * pages needs "assemble"): without it only the owner password will do. `info`, when given,
 * receives sec, key, owner and perms (null with the owner password or when all is allowed).
 * Throws "cancelled" when the user cancels the dialog.
 */
export async function openableBytes(bytes, name, info, need) {
  if (!mentionsEncrypt(bytes)) return bytes;
  const sec = await securityOf(bytes, name);
  if (!sec) return bytes;
  if (sec.unsupported) {
    throw new Error(name + ' is protected with ' + sec.unsupported + " security (certificate-based), which Tarvo can't open");
  }
  const perms = permsOf(sec);
  const lacksNeed = (auth) => !!need && !auth.owner && !!perms && !perms[need];
  let auth = authenticate(sec, '');
  let wrong = false;
  while (!auth || lacksNeed(auth)) {
    const [title, message] = prompt(name, auth, need);
    const text = await askPassword(title, message, wrong && wrongLine(sec));
    if (text === null) throw new Error('cancelled');
    const tried = authenticate(sec, text);
    wrong = !tried || (!!auth && !tried.owner);
    if (tried && (!auth || tried.owner)) auth = tried;
  }
  const plain = await decryptPdf(bytes, sec, auth.key);
  if (info) Object.assign(info, { sec, key: auth.key, owner: auth.owner, perms: auth.owner ? null : perms });
  return plain;
}
