// Reading the Standard security handler's setup from a document's Encrypt dictionary.
import { PDFArray, PDFBool, PDFDict, PDFName, PDFNumber, PDFRef } from 'pdf-lib';
import { EMPTY, pdfStringBytes } from './bytes.js';

const name = (s) => PDFName.of(s);

/** A setup that no password can open: its message says what is wrong with the dictionary. */
export class DamagedSecurity extends Error {}

function numberAt(dict, key, fallback) {
  const v = dict.lookup(name(key));
  return v instanceof PDFNumber ? v.asNumber() : fallback;
}

function bytesAt(dict, key) {
  return pdfStringBytes(dict.lookup(name(key))) || EMPTY;
}

/**
 * The method of one crypt filter entry (StmF or StrF). Before V 4 everything is RC4; from V 4 on
 * a missing entry means RC4, Identity means Identity, and any other name is looked up in CF,
 * whose CFM decides (missing or None: Identity, V2: RC4, anything else: that name, i.e. AES).
 */
function methodOf(dict, v, key) {
  if (v < 4) return 'RC4';
  const entry = dict.lookup(name(key));
  if (!(entry instanceof PDFName)) return 'RC4';
  const filter = entry.decodeText();
  if (filter === 'Identity') return 'Identity';
  const cf = dict.lookup(name('CF'));
  const def = cf instanceof PDFDict ? cf.lookup(name(filter)) : null;
  const cfm = def instanceof PDFDict ? def.lookup(name('CFM')) : null;
  if (!(cfm instanceof PDFName) || cfm.decodeText() === 'None') return 'Identity';
  return cfm.decodeText() === 'V2' ? 'RC4' : cfm.decodeText();
}

export const isAes = (method) => method !== 'RC4' && method !== 'Identity';

function firstIdBytes(context) {
  const id = context.lookup(context.trailerInfo.ID);
  if (!(id instanceof PDFArray) || id.size() === 0) return EMPTY;
  return pdfStringBytes(id.lookup(0)) || EMPTY;
}

/** The key length in bits: Length (40 when absent); at V 4, 128 when too short or AES. */
function keyLength(dict, v, r, stm, str) {
  if (r >= 5) return 256;
  let len = numberAt(dict, 'Length', 40);
  if (v === 4 && (len < 40 || stm === 'AESV2' || str === 'AESV2')) len = 128;
  return len;
}

/** Entries whose absence or size makes every password fail, checked up front for a clear reason. */
function checkSetup(sec) {
  if (!Number.isInteger(sec.R) || sec.R < 2 || sec.R > 6) {
    throw new DamagedSecurity(`it uses encryption revision ${sec.R}, which Tarvo can't read`);
  }
  const late = sec.R >= 5;
  const need = late ? { O: 48, U: 48, OE: 32, UE: 32 } : { O: 32, U: sec.R === 2 ? 32 : 16 };
  for (const [key, size] of Object.entries(need)) {
    if (sec[key].length < size) throw new DamagedSecurity(`its encryption dictionary is damaged (${key} is missing or too short)`);
  }
  if (!late && (!Number.isInteger(sec.len) || sec.len < 40 || sec.len > 128 || sec.len % 8)) {
    throw new DamagedSecurity(`its encryption dictionary is damaged (a key length of ${sec.len} bits)`);
  }
}

/**
 * The setup of a document's Standard security handler; {unsupported: filter name} for any other
 * handler; nothing when the document is not encrypted. Throws DamagedSecurity for a Standard
 * dictionary that no password could open.
 */
export function readSecurity(doc) {
  const context = doc.context;
  const ref = context.trailerInfo.Encrypt;
  const dict = context.lookup(ref);
  if (!(dict instanceof PDFDict)) return undefined;
  const filter = dict.lookup(name('Filter'));
  if (filter !== name('Standard')) return { unsupported: filter instanceof PDFName ? filter.decodeText() : 'unknown' };
  const V = numberAt(dict, 'V', 0);
  const R = numberAt(dict, 'R', 2);
  const stm = methodOf(dict, V, 'StmF');
  const str = methodOf(dict, V, 'StrF');
  const sec = {
    V, R,
    len: keyLength(dict, V, R, stm, str),
    O: bytesAt(dict, 'O'), U: bytesAt(dict, 'U'), OE: bytesAt(dict, 'OE'), UE: bytesAt(dict, 'UE'),
    P: numberAt(dict, 'P', 0) | 0,
    id0: firstIdBytes(context),
    encMeta: dict.lookup(name('EncryptMetadata')) !== PDFBool.False,
    ref: ref instanceof PDFRef ? ref : null,
    dict,
    stm, str,
  };
  checkSetup(sec);
  return sec;
}

/** Whether a setup encrypts anything with RC4, which is weak today. */
export function usesRc4(sec) {
  return sec.stm === 'RC4' || sec.str === 'RC4';
}
