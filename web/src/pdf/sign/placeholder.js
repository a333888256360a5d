// The invisible signature field, and filling a signature dictionary's placeholder with the byte
// range and the CMS signature over everything but its Contents slot.
import { PDFHexString, PDFName, PDFNumber, PDFString } from 'pdf-lib';
import { pdfDate, writeAscii } from '../pdfwrite.js';
import { parsePdf, writePdf } from '../pdf-io.js';
import { binToBytes, bytesDigest, findAscii, latin1Text, signedRangeBytes, bytesToHex } from './bytes.js';
import { derBytes, signCms } from './cms.js';
import { freeSignatureNames } from './fields.js';
import { addTimestamp } from './timestamp.js';

/** Bytes of the Contents slot: a time-stamp token roughly doubles the signature's size. */
export const SLOT_BYTES = 16384;
export const SLOT_BYTES_WITH_TIMESTAMP = 32768;
/** Ten-digit dummies, so that the real numbers always fit in the same space. */
export const BYTE_RANGE_PLACEHOLDER = '[0 9999999999 9999999999 9999999999]';
const PLACEHOLDER_PATTERN = /^\/ByteRange\s*\[ ?0 9999999999 9999999999 9999999999 ?\]/;

/** The slot size for a signature with or without a time stamp. */
export function slotBytes(timestamp) {
  return timestamp ? SLOT_BYTES_WITH_TIMESTAMP : SLOT_BYTES;
}

/** The descriptive entries of a signature dictionary as UTF-16 hex strings (so Korean text
 *  survives): Reason, Name, Location and an empty ContactInfo. Both signing paths write these. */
export function sigTextEntries({ reason = '', name = '', location = '' } = {}) {
  return [['Reason', reason], ['Name', name], ['Location', location], ['ContactInfo', '']]
    .map(([key, text]) => [key, PDFHexString.fromText(String(text)).asString()]);
}

/**
 * One unsigned, invisible signature field (an empty rectangle on the first page), written by a
 * full save without object streams. `opts`: {reason, location, name, slot}. Returns
 * {bytes, sigRef} where `sigRef` is the signature dictionary's reference.
 */
export async function addSignaturePlaceholder(bytes, opts = {}) {
  const doc = await parsePdf(bytes);
  const page = doc.getPage(0);
  const ctx = doc.context;
  const sig = ctx.obj({
    Type: 'Sig', Filter: 'Adobe.PPKLite', SubFilter: 'adbe.pkcs7.detached',
    ByteRange: [0, 9999999999, 9999999999, 9999999999],
  });
  sig.set(PDFName.of('Contents'), PDFHexString.of('0'.repeat(2 * (opts.slot || SLOT_BYTES))));
  for (const [key, hex] of sigTextEntries(opts)) sig.set(PDFName.of(key), PDFHexString.of(hex));
  sig.set(PDFName.of('M'), PDFString.of(pdfDate(opts.date || new Date())));
  const sigRef = ctx.register(sig);
  const widget = ctx.obj({
    Type: 'Annot', Subtype: 'Widget', FT: 'Sig', Rect: [0, 0, 0, 0], V: sigRef, F: 4, P: page.ref,
  });
  widget.set(PDFName.of('T'), PDFString.of(freeSignatureNames(doc, 1)[0]));
  const widgetRef = ctx.register(widget);
  page.node.addAnnot(widgetRef);
  const form = doc.catalog.getOrCreateAcroForm();
  form.dict.set(PDFName.of('SigFlags'), PDFNumber.of(3));
  form.addField(widgetRef);
  return { bytes: await writePdf(doc, { useObjectStreams: false }), sigRef };
}

/** The offset of object `ref`'s header in bytes written by a full save. */
export function objectOffset(bytes, ref) {
  const header = `\n${ref.objectNumber} ${ref.generationNumber} obj`;
  const at = findAscii(bytes, header);
  return at < 0 ? -1 : at + 1;
}

/** The first ByteRange placeholder at or after `from`, as {at, length}. */
function findPlaceholder(bytes, from) {
  for (let at = findAscii(bytes, '/ByteRange', from); at >= 0; at = findAscii(bytes, '/ByteRange', at + 1)) {
    const match = PLACEHOLDER_PATTERN.exec(latin1Text(bytes, at, at + 64));
    if (match) return { at, length: match[0].length };
  }
  return null;
}

/**
 * Fills the first signature placeholder at or after `from` (the start of the update being
 * written, so that an older unfilled placeholder is never taken) in place: the byte range, then
 * the CMS signature by `signer` (with a time stamp when `tsa` is given) over every byte but the
 * Contents slot. Only for freshly written output bytes. Returns the bytes.
 */
export async function signPlaceholder(bytes, signer, tsa, from = 0) {
  const placeholder = findPlaceholder(bytes, from);
  if (!placeholder) throw new Error('ByteRange placeholder not found.');
  const contents = findAscii(bytes, '/Contents', placeholder.at);
  const lt = contents < 0 ? -1 : findAscii(bytes, '<', contents);
  const gt = lt < 0 ? -1 : findAscii(bytes, '>', lt);
  if (gt < 0) throw new Error('ByteRange placeholder not found.');
  const range = [0, lt, gt + 1, bytes.length - (gt + 1)];
  const text = '/ByteRange [' + range.join(' ') + ']';
  if (text.length > placeholder.length) throw new Error('ByteRange placeholder too small.');
  writeAscii(bytes, placeholder.at, text.padEnd(placeholder.length, ' '));
  const cms = signCms(await bytesDigest('SHA-256', signedRangeBytes(bytes, range)), signer);
  if (tsa) await addTimestamp(cms, tsa);
  const hex = bytesToHex(binToBytes(derBytes(cms)));
  const slot = gt - lt - 1;
  if (hex.length > slot) throw new Error('Signature too large; increase placeholder.');
  writeAscii(bytes, lt + 1, hex.padEnd(slot, '0'));
  return bytes;
}
