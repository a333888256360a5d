// Whole documents through the security handler: the plain copy of an encrypted file that the
// workbench edits, and an encrypted copy of output bytes under the document's own setup.
import { PDFArray, PDFDict, PDFDocument, PDFName, PDFParser, PDFRawStream, PDFRef } from 'pdf-lib';
import { OBJECTS_PER_PAUSE, parsePdf, writePdf } from '../pdf-io.js';
import { hexString, pdfStringBytes, randomBytes } from './bytes.js';
import { cryptBytes, cryptObject } from './crypt.js';
import { objKey } from './keys.js';

const name = (s) => PDFName.of(s);

/**
 * Parses encrypted bytes with a parser of its own whose object streams are decrypted before they
 * are read. The hooks live on this one parser and its context, so other documents parsed at the
 * same time (the parser yields to the event loop) are never touched by them.
 * Answers the document and the references whose current object came out of an object stream:
 * those are plain already, since their stream was decrypted as a whole.
 */
async function parseDecryptingObjectStreams(bytes, sec, key) {
  const parser = PDFParser.forBytesWithOptions(bytes, OBJECTS_PER_PAUSE, false, false);
  const context = parser.context;
  const fromObjectStreams = new Set();
  let current = null; // the indirect object whose body is being parsed
  let insideObjectStream = false;

  const readHeader = parser.parseIndirectObjectHeader;
  parser.parseIndirectObjectHeader = function header() {
    current = readHeader.call(this);
    insideObjectStream = false;
    return current;
  };
  const readObject = parser.parseObject;
  parser.parseObject = function object() {
    const obj = readObject.call(this);
    if (current && obj instanceof PDFRawStream && obj.dict.lookup(name('Type')) === name('ObjStm')) {
      obj.contents = cryptBytes(sec.stm, objKey(sec, key, current, sec.stm), obj.contents, false);
      insideObjectStream = true;
    }
    return obj;
  };
  const assign = context.assign;
  context.assign = function assignTracked(ref, obj) {
    if (insideObjectStream && ref !== current) fromObjectStreams.add(ref);
    else fromObjectStreams.delete(ref);
    return assign.call(this, ref, obj);
  };
  try {
    await parser.parseDocument();
  } finally {
    context.assign = assign;
  }
  return { doc: new PDFDocument(context, true, false), fromObjectStreams };
}

/**
 * The plain copy of an encrypted PDF: every object decrypted under its own key (those read from
 * object streams once, through their stream), the Encrypt entry and its dictionary removed.
 * Works on a parse of its own, so a failure leaves nothing half decrypted behind.
 */
export async function decryptPdf(bytes, sec, key) {
  const { doc, fromObjectStreams } = await parseDecryptingObjectStreams(bytes, sec, key);
  const context = doc.context;
  const encryptRef = context.trailerInfo.Encrypt instanceof PDFRef ? context.trailerInfo.Encrypt : sec.ref;
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    if (ref === encryptRef || fromObjectStreams.has(ref)) continue;
    const plain = await cryptObject(object, ref, sec, key, false);
    if (plain !== object) context.assign(ref, plain);
  }
  delete context.trailerInfo.Encrypt;
  if (encryptRef) context.delete(encryptRef);
  return writePdf(doc);
}

/** A deep copy of a value of another document, references resolved, for a new context. */
function copyInto(value, source, target) {
  const v = value instanceof PDFRef ? source.lookup(value) : value;
  if (v instanceof PDFDict) {
    const dict = target.obj({});
    for (const [k, item] of v.entries()) dict.set(k, copyInto(item, source, target));
    return dict;
  }
  if (v instanceof PDFArray) {
    const array = target.obj([]);
    for (let i = 0; i < v.size(); i++) array.push(copyInto(v.get(i), source, target));
    return array;
  }
  return v.clone ? v.clone() : v;
}

/**
 * The trailer ID an encrypted copy needs. Revisions 2–4 derive their keys from its first element,
 * so that element must be the one the key was made with; a setup made without any ID stays
 * without one, which readers take as the same empty element.
 */
function idFor(sec, context) {
  const existing = context.lookup(context.trailerInfo.ID);
  const second = existing instanceof PDFArray && existing.size() > 1 ? pdfStringBytes(existing.lookup(1)) : null;
  if (sec.R >= 5) {
    if (existing instanceof PDFArray) return context.trailerInfo.ID;
    const id0 = sec.id0.length ? sec.id0 : randomBytes(16);
    return context.obj([hexString(id0), hexString(id0)]);
  }
  if (!sec.id0.length) return undefined;
  return context.obj([hexString(sec.id0), hexString(second || sec.id0)]);
}

/**
 * Output bytes encrypted with an existing setup and file key: every object encrypted on its own
 * (no object streams), then the setup's dictionary added unencrypted as the Encrypt entry.
 */
export async function encryptPdf(bytes, sec, key) {
  const doc = await parsePdf(bytes, { updateMetadata: false });
  const context = doc.context;
  if (context.trailerInfo.Encrypt) throw new Error('already encrypted');
  context.trailerInfo.ID = idFor(sec, context);
  for (const [ref, object] of context.enumerateIndirectObjects()) {
    const encrypted = await cryptObject(object, ref, sec, key, true);
    if (encrypted !== object) context.assign(ref, encrypted);
  }
  context.trailerInfo.Encrypt = context.register(copyInto(sec.dict, sec.dict.context, context));
  return writePdf(doc, { useObjectStreams: false });
}

