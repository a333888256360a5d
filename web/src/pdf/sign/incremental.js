// Visible signatures: one signature field over each drawn signature, each signed in an update of
// its own appended to the file, so that the earlier signatures of the run stay valid.
import { PDFName, PDFNumber, PDFString } from 'pdf-lib';
import { pageMap } from '../geometry.js';
import { parsePdf, writePdf } from '../pdf-io.js';
import { pdfDate, writeAscii } from '../pdfwrite.js';
import { findAscii, findLastAscii, latin1Text } from './bytes.js';
import { freeSignatureNames } from './fields.js';
import { BYTE_RANGE_PLACEHOLDER, SLOT_BYTES, signPlaceholder, sigTextEntries } from './placeholder.js';

// --- Reading a trailer ------------------------------------------------------------------------

const SPACE = new Set(['\0', '\t', '\n', '\f', '\r', ' ']);
const DELIMITERS = new Set(['(', ')', '<', '>', '[', ']', '{', '}', '/', '%']);

function skipSpace(t, i) {
  for (;;) {
    while (i < t.length && SPACE.has(t[i])) i++;
    if (t[i] !== '%') return i;
    while (i < t.length && t[i] !== '\n' && t[i] !== '\r') i++;
  }
}

function skipToken(t, i) {
  while (i < t.length && !SPACE.has(t[i]) && !DELIMITERS.has(t[i])) i++;
  return i;
}

/** The end of the PDF value that starts at `i` (a reference "n g R" counts as one value). */
function skipValue(t, i) {
  i = skipSpace(t, i);
  if (t.startsWith('<<', i)) {
    i += 2;
    for (;;) {
      i = skipSpace(t, i);
      if (i >= t.length) return i;
      if (t.startsWith('>>', i)) return i + 2;
      i = skipValue(t, skipValue(t, i));
    }
  }
  if (t[i] === '<') return t.indexOf('>', i) + 1 || t.length;
  if (t[i] === '[') {
    for (i++; ;) {
      i = skipSpace(t, i);
      if (i >= t.length || t[i] === ']') return i + 1;
      i = skipValue(t, i);
    }
  }
  if (t[i] === '(') {
    let depth = 0;
    for (; i < t.length; i++) {
      if (t[i] === '\\') i++;
      else if (t[i] === '(') depth++;
      else if (t[i] === ')' && --depth === 0) return i + 1;
    }
    return i;
  }
  if (t[i] === '/') return skipToken(t, i + 1);
  const end = skipToken(t, i);
  // "n g R": two integers and R make one reference.
  const ref = /^\s+\d+\s+R(?![^\0\t\n\f\r ()<>[\]{}/%])/.exec(t.slice(end, end + 24));
  return /^\d+$/.test(t.slice(i, end)) && ref ? end + ref[0].length : end;
}

/** The entries of the dictionary that starts at `i` ("<<"), as [key, value text] in order. */
export function pdfDictEntries(t, i) {
  const entries = [];
  i = skipSpace(t, i) + 2;
  for (;;) {
    i = skipSpace(t, i);
    if (i >= t.length || t.startsWith('>>', i) || t[i] !== '/') return entries;
    const keyEnd = skipToken(t, i + 1);
    const valueEnd = skipValue(t, keyEnd);
    entries.push([t.slice(i + 1, keyEnd), t.slice(keyEnd, valueEnd).trim()]);
    i = valueEnd;
  }
}

/** Entries that describe one cross-reference section and are never repeated from another. */
const SECTION_KEYS = new Set(['Size', 'Prev', 'Root', 'XRefStm', 'Type', 'W', 'Index', 'Length', 'Filter', 'DecodeParms']);

/**
 * The trailer entries of the cross-reference section at `startxref` (a table's trailer or a
 * cross-reference stream's dictionary), as [key, value text] in order.
 */
export function trailerAt(bytes, startxref) {
  const isTable = latin1Text(bytes, startxref, startxref + 4) === 'xref';
  const from = isTable ? findAscii(bytes, 'trailer', startxref) : startxref;
  const open = from < 0 ? -1 : findAscii(bytes, '<<', from);
  if (open < 0) throw new Error('The previous trailer could not be read.');
  const end = findAscii(bytes, isTable ? 'startxref' : 'stream', open);
  return pdfDictEntries(latin1Text(bytes, open, end < 0 ? bytes.length : end), 0);
}

/** The last startxref value of a file. */
export function lastStartxref(bytes) {
  const at = findLastAscii(bytes, 'startxref');
  const m = at < 0 ? null : /^startxref\s+(\d+)/.exec(latin1Text(bytes, at, at + 32));
  if (!m) throw new Error('The file has no startxref.');
  return Number(m[1]);
}

// --- The fields -----------------------------------------------------------------------------

const round2 = (v) => Math.round(v * 100) / 100;
const refText = (ref) => `${ref.objectNumber} ${ref.generationNumber} R`;

/** A mark's rectangle in PDF user space: the box of its four displayed corners, to 2 decimals. */
function markRect(page, mark) {
  const { map } = pageMap(page);
  const corners = [[0, 0], [mark.w, 0], [0, mark.h], [mark.w, mark.h]].map(([dx, dy]) => map(mark.x + dx, mark.y + dy));
  const xs = corners.map((c) => c.x);
  const ys = corners.map((c) => c.y);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)].map(round2);
}

/**
 * The unsigned signature fields of the visible path, one per mark ({pageIndex, x, y, w, h, name,
 * reason, location, signerName} in displayed points; a mark without a name gets the next
 * "SignatureN" the document doesn't use), written by a full save without object streams. Returns {bytes, meta, rootRef, size, startxref}; `meta` holds one field record per mark.
 */
export async function prepareFields(bytes, marks) {
  const doc = await parsePdf(bytes);
  const ctx = doc.context;
  const freeNames = freeSignatureNames(doc, marks.length);
  const form = doc.catalog.getOrCreateAcroForm();
  form.dict.set(PDFName.of('SigFlags'), PDFNumber.of(3));
  const meta = marks.map((mark, i) => {
    const name = mark.name || freeNames[i];
    const page = doc.getPage(mark.pageIndex);
    const rect = markRect(page, mark);
    // One space: the drawn signature is already page content, so the field paints nothing.
    const ap = ctx.register(ctx.stream(' ', {
      Type: 'XObject', Subtype: 'Form', FormType: 1, BBox: [0, 0, round2(rect[2] - rect[0]), round2(rect[3] - rect[1])], Resources: {},
    }));
    const widget = ctx.obj({ Type: 'Annot', Subtype: 'Widget', FT: 'Sig', Rect: rect, AP: { N: ap }, F: 4, P: page.ref });
    widget.set(PDFName.of('T'), PDFString.of(name));
    const widgetRef = ctx.register(widget);
    page.node.addAnnot(widgetRef);
    form.addField(widgetRef);
    return {
      widget: widgetRef.objectNumber, ap: refText(ap), page: refText(page.ref), rect, name,
      reason: mark.reason || '', location: mark.location || '', signerName: mark.signerName || '',
    };
  });
  const out = await writePdf(doc, { useObjectStreams: false });
  const startxref = lastStartxref(out);
  const trailer = new Map(trailerAt(out, startxref));
  return { bytes: out, meta, rootRef: trailer.get('Root'), size: Number(trailer.get('Size')), startxref };
}

/** A field name as a literal string. */
const literal = (text) => '(' + String(text).replace(/[\\()]/g, (c) => '\\' + c) + ')';
const xrefEntry = (offset) => String(offset).padStart(10, '0') + ' 00000 n \n';

/**
 * Signs one prepared field in an incremental update appended to `bytes`: a new signature
 * dictionary numbered `size`, the widget rewritten with its V, a cross-reference section for the
 * two, and a trailer that repeats the previous trailer's entries (Info, ID …) besides Size, Root
 * and Prev. Returns {bytes, startxref, size} of the result.
 */
export async function incrementalSign(bytes, field, signer, prevStartxref, rootRef, size, tsa, slot = SLOT_BYTES) {
  const sigNumber = size;
  const newSize = Math.max(size + 1, field.widget + 1);
  const extras = trailerAt(bytes, prevStartxref).filter(([key]) => !SECTION_KEYS.has(key))
    .map(([key, value]) => ` /${key} ${value}`).join('');
  const texts = sigTextEntries({ reason: field.reason, name: field.signerName, location: field.location })
    .map(([key, hex]) => ` /${key} <${hex}>`).join('');
  const sigObject = `${sigNumber} 0 obj\n<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached `
    + `/ByteRange ${BYTE_RANGE_PLACEHOLDER} /Contents <${'0'.repeat(2 * slot)}>${texts} /M (${pdfDate(new Date())}) >>\nendobj\n`;
  const widgetObject = `${field.widget} 0 obj\n<< /Type /Annot /Subtype /Widget /FT /Sig /Rect [${field.rect.join(' ')}] `
    + (field.ap ? `/AP << /N ${field.ap} >> ` : '')
    + `/T ${literal(field.name)} /F 4 /P ${field.page} /V ${sigNumber} 0 R >>\nendobj\n`;
  const start = bytes.length + 1;
  const offsets = new Map([[sigNumber, start], [field.widget, start + sigObject.length]]);
  const xref = start + sigObject.length + widgetObject.length;
  const sections = [...offsets.keys()].sort((a, b) => a - b).map((n) => `${n} 1\n${xrefEntry(offsets.get(n))}`).join('');
  const text = '\n' + sigObject + widgetObject + 'xref\n0 1\n0000000000 65535 f \n' + sections
    + `trailer\n<< /Size ${newSize} /Root ${rootRef} /Prev ${prevStartxref}${extras} >>\nstartxref\n${xref}\n%%EOF\n`;
  const out = new Uint8Array(bytes.length + text.length);
  out.set(bytes, 0);
  // One byte per character: the repeated trailer entries may hold binary literal strings.
  writeAscii(out, bytes.length, text);
  await signPlaceholder(out, signer, tsa, bytes.length);
  return { bytes: out, startxref: xref, size: newSize };
}

/**
 * The visible path: the fields of `marks`, then each signed in its own update, strictly one after
 * another, each on the previous result. `tsa`, when given, stamps every signature.
 */
export async function multiSign(bytes, marks, signer, tsa, slot = SLOT_BYTES) {
  const prepared = await prepareFields(bytes, marks);
  let current = prepared.bytes;
  let startxref = prepared.startxref;
  let size = prepared.size;
  for (const field of prepared.meta) {
    const update = await incrementalSign(current, field, signer, startxref, prepared.rootRef, size, tsa, slot);
    current = update.bytes;
    startxref = update.startxref;
    size = Math.max(size + 1, update.size);
  }
  return current;
}
