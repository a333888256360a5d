// Checking the signatures of a PDF on the device: for each signature field, the signed byte
// ranges against the CMS message digest, the signature against the signer's certificate, and a
// time-stamp token against the signature. No list of trusted authorities is kept: the signer's
// identity is reported as the certificate states it.
import { PDFArray, PDFHexString, PDFName, PDFNumber, PDFString } from 'pdf-lib';
import { parsePdf } from '../pdf-io.js';
import { binToBytes, latin1Text, signedRangeBytes } from './bytes.js';
import { checkSigner, parseDerLenient, readSignedData } from './cms.js';
import { fileMayHoldSignatures, findSigDicts } from './fields.js';
import { readTimestampToken, timestampTokenOf } from './timestamp.js';


export const PROBLEM_DIGEST = 'The document changed after this signature was applied (digest mismatch).';
export const PROBLEM_SIGNATURE = 'The cryptographic signature does not match the certificate.';
export const WARNING_SHA1 = 'SHA-1 is a weak digest: a signature made with it can be forged.';

/** The result record of one signature field, before any check. */
export function sigResult(name) {
  return {
    name, ok: false, problems: [], warnings: [], reason: '', location: '', claimedName: '', when: '', subFilter: '',
    coversAll: false, rangeEnd: 0, digest: '', signer: '', issuer: '', selfSigned: false, validFrom: null, validTo: null,
    digestOk: false, sigOk: false, signingTime: null, tsTime: null, tsOk: undefined, tsVerified: undefined,
  };
}

function text(dict, key) {
  try {
    const v = dict.lookup(PDFName.of(key));
    return v instanceof PDFString || v instanceof PDFHexString ? v.decodeText() : '';
  } catch {
    return '';
  }
}

function byteRangeOf(dict) {
  const array = dict.lookup(PDFName.of('ByteRange'));
  if (!(array instanceof PDFArray)) return null;
  const numbers = array.asArray().map((n) => (n instanceof PDFNumber ? n.asNumber() : NaN));
  return numbers.length === 4 ? numbers : null;
}

/** The bytes between the two ranges must be exactly "<" + this signature's Contents in hex + ">"
 *  right after its /Contents key; anything else there would be unsigned content. */
function gapIsContents(bytes, [, b, c], contents) {
  if (bytes[b] !== 0x3c || bytes[c - 1] !== 0x3e || c - b - 2 !== 2 * contents.length) return false;
  if (!/\/Contents\s*$/.test(latin1Text(bytes, Math.max(0, b - 24), b))) return false;
  const hex = latin1Text(bytes, b + 1, c - 1);
  if (!/^[0-9A-Fa-f]*$/.test(hex)) return false;
  for (let i = 0; i < contents.length; i++) if (parseInt(hex.substr(2 * i, 2), 16) !== contents[i]) return false;
  return true;
}

async function checkOne(bytes, dict, r) {
  r.reason = text(dict, 'Reason');
  r.location = text(dict, 'Location');
  r.claimedName = text(dict, 'Name');
  r.when = text(dict, 'M');
  const subFilter = dict.lookup(PDFName.of('SubFilter'));
  r.subFilter = subFilter instanceof PDFName ? subFilter.decodeText() : '';
  const range = byteRangeOf(dict);
  const contentsObj = dict.lookup(PDFName.of('Contents'));
  if (!range || !(contentsObj instanceof PDFString || contentsObj instanceof PDFHexString)) throw new Error('no byte range or contents');
  const [a, b, c, d] = range;
  r.coversAll = c + d === bytes.length;
  r.rangeEnd = c + d;
  if (!range.every((n) => Number.isInteger(n) && n >= 0) || a !== 0 || b > c || c + d > bytes.length) {
    throw new Error('byte range is not valid for this file');
  }
  const contents = contentsObj.asBytes();
  if (!gapIsContents(bytes, range, contents)) throw new Error("the byte range doesn't leave out exactly this signature's contents");
  if (r.subFilter === 'adbe.x509.rsa_sha1') throw new Error("legacy adbe.x509.rsa_sha1 signatures aren't checked");
  let sd;
  try {
    sd = readSignedData(parseDerLenient(contents));
  } catch {
    throw new Error("the signature's contents can't be read");
  }
  const check = await checkSigner(sd, signedRangeBytes(bytes, range));
  r.digest = check.digest;
  r.signer = check.cert.subject || r.claimedName;
  r.issuer = check.cert.issuer;
  r.selfSigned = check.cert.selfSigned;
  r.validFrom = check.cert.validFrom;
  r.validTo = check.cert.validTo;
  r.digestOk = check.digestOk;
  r.sigOk = check.sigOk;
  r.signingTime = check.signingTime;
  if (r.digest === 'SHA1') r.warnings.push(WARNING_SHA1);
  const token = timestampTokenOf(sd.unsignedAttrs);
  if (token) {
    try {
      const stamp = await readTimestampToken(token, binToBytes(sd.signature));
      r.tsTime = stamp.genTime;
      r.tsOk = stamp.imprintOk;
      r.tsVerified = stamp.verified;
    } catch {
      r.tsOk = false;
      r.tsVerified = false;
    }
  }
  r.ok = r.digestOk && r.sigOk;
  if (!r.digestOk) r.problems.push(PROBLEM_DIGEST);
  if (!r.sigOk) r.problems.push(PROBLEM_SIGNATURE);
}

/**
 * One result per signature field, in field order; empty when the file doesn't parse or has no
 * signature fields. Never throws: a failure inside one signature is its single problem.
 * `bytes` are the file exactly as read (for an encrypted file, before decryption); `read`, when
 * given, is a parse of those bytes already made, whose signature dictionaries are as in the file.
 */
export async function verifySignatures(bytes, read = null) {
  let fields;
  try {
    // The file's streams are read where they lie, not copied: a large file is checked in the
    // background of its opening.
    if (!read && !(await fileMayHoldSignatures(bytes))) return [];
    const doc = read || await parsePdf(bytes, { updateMetadata: false, shareStreams: true });
    fields = findSigDicts(doc);
  } catch {
    return [];
  }
  const results = [];
  for (const { name, dict } of fields) {
    const r = sigResult(name);
    try {
      await checkOne(bytes, dict, r);
    } catch (e) {
      r.ok = false;
      r.problems = [e && e.message ? e.message : String(e)];
    }
    results.push(r);
  }
  return results;
}

/** Whether the signature whose range reaches furthest covers the whole file: when it doesn't,
 *  something was appended after the last signature. */
export function latestCoversAll(list) {
  const latest = list.reduce((best, r) => (!best || r.rangeEnd > best.rangeEnd ? r : best), null);
  return !!latest && latest.coversAll;
}

/** Every signature valid and nothing added after the last one: the only case shown as valid. */
export function signaturesHold(list) {
  return list.length > 0 && list.every((r) => r.ok) && latestCoversAll(list);
}

/** The one-line summary of a list of results; nothing for an empty list. */
export function sigSummary(list) {
  if (!list || !list.length) return undefined;
  const n = list.length;
  const failed = list.filter((r) => !r.ok).length;
  if (failed) return failed + ' of ' + n + ' signature' + (n === 1 ? '' : 's') + ' could not be validated';
  const changed = latestCoversAll(list) ? '' : n === 1 ? ', but the file was changed after signing' : ', but the file was changed after the last one';
  if (n === 1) return 'Signed by ' + (list[0].signer || 'unknown') + ' — signature is valid' + changed;
  return 'All ' + n + ' signatures are valid' + changed;
}

