// A change to a parsed document written as an incremental update: the objects the change made
// or altered, a cross-reference section for them and a trailer pointing back to the previous
// one, appended to the bytes the document was read from. Every earlier version stays a prefix
// of the new bytes, so the versions that undo keeps share everything a change did not touch,
// and rotating a page of a 200 MB file of pictures writes a few hundred bytes instead of
// 200 MB.
//
// Which objects changed is found by comparing each indirect object with a print taken when the
// document was read (or last written): its serialised form, and for a stream read from the file
// its dictionary and the identity of its contents (never copied). Objects the change removed
// cannot be taken out by an update; such a change is written whole instead.
import { PDFDict, PDFObjectParser, PDFPageLeaf, PDFRawStream } from 'pdf-lib';
import { latin1Text } from './sign/bytes.js';
import { lastStartxref, trailerAt } from './sign/incremental.js';

const ascii = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
const latin1 = (bytes) => latin1Text(bytes);

/** The bytes pdf-lib writes for an object. */
function serialize(object) {
  const out = new Uint8Array(object.sizeInBytes());
  object.copyBytesInto(out, 0);
  return out;
}

function printOf(object) {
  if (object instanceof PDFRawStream) return { object, text: latin1(serialize(object.dict)), contents: object.contents };
  return { object, text: latin1(serialize(object)) };
}

function samePrint(print, object) {
  if (object instanceof PDFRawStream) {
    if (print.contents !== object.contents) return false;
    return print.text === latin1(serialize(object.dict));
  }
  if (print.contents) return false; // was a stream read from the file, is something else now
  return print.text === latin1(serialize(object));
}

/** Prints of every indirect object of `doc`, to find later what a change altered. */
export function trackChanges(doc) {
  const prints = new Map();
  for (const [ref, object] of doc.context.enumerateIndirectObjects()) prints.set(ref.tag, printOf(object));
  return { prints };
}

/** What changed since the prints were taken: `changed`, the [ref, object] pairs made or altered
 *  (by object number); `added`, the tags of those that are new; `removed`, the tags of objects
 *  taken out. */
export function changesSince(doc, tracker) {
  const changed = [];
  const added = new Set();
  const seen = new Set();
  for (const [ref, object] of doc.context.enumerateIndirectObjects()) {
    seen.add(ref.tag);
    const print = tracker.prints.get(ref.tag);
    if (!print) added.add(ref.tag);
    if (!print || !samePrint(print, object)) changed.push([ref, object]);
  }
  const removed = [...tracker.prints.keys()].filter((tag) => !seen.has(tag));
  return { changed, added, removed };
}

/** Takes new prints of the objects just written; answers the prints they replace ([ref, print],
 *  no print for an object that is new), from which `rewind` puts them back. */
export function noteWritten(tracker, changed) {
  const before = changed.map(([ref]) => [ref, tracker.prints.get(ref.tag)]);
  for (const [ref, object] of changed) tracker.prints.set(ref.tag, printOf(object));
  return before;
}

/**
 * Puts the objects an update altered back as they were before it (`before`, as `noteWritten`
 * answered it), so that the document reads as the version the update was appended to. A
 * dictionary is restored in place: pdf-lib holds the catalog and the page nodes by identity.
 * An object the update added stays in the context, unprinted: nothing of the earlier version
 * refers to it, and should pdf-lib still hand it out (a shared stream it made once), the next
 * update writes it again.
 */
export function rewind(doc, tracker, before) {
  const { context } = doc;
  for (const [ref, print] of before) {
    if (!print) {
      tracker.prints.delete(ref.tag);
      continue;
    }
    const restored = restoreObject(context, context.lookup(ref), print);
    if (restored !== context.lookup(ref)) context.assign(ref, restored);
    tracker.prints.set(ref.tag, { ...print, object: restored });
  }
  // pdf-lib's own records of the pages and the form are read again from the objects.
  doc.pageCache.invalidate();
  doc.formCache.invalidate();
  doc.pageCount = undefined;
}

function restoreObject(context, current, print) {
  const parsed = PDFObjectParser.forBytes(ascii(print.text), context).parseObject();
  const old = print.contents ? PDFRawStream.of(parsed, print.contents) : parsed;
  if (old instanceof PDFRawStream && current instanceof PDFRawStream && current === print.object) {
    refill(current.dict, old.dict);
    current.contents = old.contents;
    return current;
  }
  if (!(old instanceof PDFDict) || !current || current.constructor !== old.constructor) return old;
  refill(current, old);
  // A page read again is not yet set up for drawing (pdf-lib notes that on the page node).
  if (current instanceof PDFPageLeaf) current.normalized = false;
  return current;
}

function refill(dict, from) {
  for (const key of dict.keys()) dict.delete(key);
  for (const [key, value] of from.entries()) dict.set(key, value);
}

// ---- the previous cross-reference section ------------------------------------------------

/** Where the last cross-reference section of `bytes` starts, its kind ('table' or 'stream'), the
 *  /Size it declares and its other trailer entries ([key, value text]); null when the file does
 *  not say so plainly (then no update is added to it: readers would have to repair it, and might
 *  repair it differently). */
export function lastSection(bytes) {
  let offset;
  let entries;
  try {
    offset = lastStartxref(bytes);
    if (!(offset > 0 && offset < bytes.length)) return null;
    entries = trailerAt(bytes, offset);
  } catch {
    return null;
  }
  const head = latin1Text(bytes, offset, offset + 64);
  const kind = /^xref\s/.test(head) ? 'table' : /^\d+\s+\d+\s+obj\b/.test(head) ? 'stream' : null;
  const byKey = new Map(entries);
  if (!kind || (kind === 'stream' && byKey.get('Type') !== '/XRef')) return null;
  const size = Number(byKey.get('Size'));
  if (!Number.isInteger(size) || size <= 0) return null;
  return { offset, kind, size, extras: entries.filter(([key]) => !WRITTEN_KEYS.has(key)) };
}

// Trailer entries an update writes itself, or that describe one section only.
const WRITTEN_KEYS = new Set(['Size', 'Prev', 'Root', 'Info', 'ID', 'Encrypt', 'XRefStm', 'Type', 'W', 'Index', 'Length',
  'Filter', 'DecodeParms']);

/** Makes sure objects the change adds get numbers above every number the file uses. */
export function reserveNumbers(doc, section) {
  const { context } = doc;
  context.largestObjectNumber = Math.max(context.largestObjectNumber, section.size - 1);
}

// ---- writing the update -------------------------------------------------------------------

function objectBytes(ref, object) {
  const head = ascii(ref.objectNumber + ' ' + ref.generationNumber + ' obj\n');
  const body = serialize(object);
  const tail = ascii('\nendobj\n');
  const out = new Uint8Array(head.length + body.length + tail.length);
  out.set(head, 0);
  out.set(body, head.length);
  out.set(tail, head.length + body.length);
  return out;
}

/** Consecutive runs of object numbers: [[first, [entries…]], …]. */
function runsOf(entries) {
  const runs = [];
  for (const entry of entries) {
    const last = runs[runs.length - 1];
    if (last && last[0] + last[1].length === entry.num) last[1].push(entry);
    else runs.push([entry.num, [entry]]);
  }
  return runs;
}

/** The trailer entries of an update: the catalog, the information dictionary and the file's
 *  identifier as the document has them now, the previous trailer's other entries as they were
 *  written, and the section's own. */
function trailerText(context, section, size, own = '') {
  const { Root, Info, ID } = context.trailerInfo;
  let text = '<< /Size ' + size + ' /Root ' + Root.tag + ' /Prev ' + section.offset;
  if (Info) text += ' /Info ' + Info.tag;
  if (ID) text += ' /ID ' + latin1(serialize(ID));
  for (const [key, value] of section.extras) text += ' /' + key + ' ' + value;
  return text + own + ' >>';
}

function tableSection(context, entries, size, section, at) {
  let text = 'xref\n';
  for (const [first, run] of runsOf(entries)) {
    text += first + ' ' + run.length + '\n';
    for (const e of run) text += String(e.offset).padStart(10, '0') + ' ' + String(e.gen).padStart(5, '0') + ' n\r\n';
  }
  return ascii(text + 'trailer\n' + trailerText(context, section, size) + '\nstartxref\n' + at + '\n%%EOF\n');
}

function streamSection(context, entries, size, section, at) {
  // The cross-reference stream lists itself too.
  const self = { num: size, gen: 0, offset: at };
  const all = [...entries, self];
  const width = Math.max(4, Math.ceil(Math.log2(at + 1) / 8));
  const rows = new Uint8Array(all.length * (1 + width + 2));
  let k = 0;
  for (const e of all) {
    rows[k++] = 1;
    for (let b = width - 1; b >= 0; b--) rows[k++] = Math.floor(e.offset / 2 ** (8 * b)) % 256;
    rows[k++] = (e.gen >> 8) & 0xff;
    rows[k++] = e.gen & 0xff;
  }
  const index = [];
  for (const [first, run] of runsOf(all)) index.push(first, run.length);
  const dict = trailerText(context, section, size + 1,
    ' /Type /XRef /W [1 ' + width + ' 2] /Index [' + index.join(' ') + '] /Length ' + rows.length);
  // Objects added by a later change must not take the number of this stream.
  context.largestObjectNumber = Math.max(context.largestObjectNumber, size);
  const head = ascii(size + ' 0 obj\n' + dict + '\nstream\n');
  const tail = ascii('\nendstream\nendobj\nstartxref\n' + at + '\n%%EOF\n');
  const out = new Uint8Array(head.length + rows.length + tail.length);
  out.set(head, 0);
  out.set(rows, head.length);
  out.set(tail, head.length + rows.length);
  return out;
}

/**
 * The update section for `changed` ([ref, object] pairs) to append to `base`, whose last
 * cross-reference section is `section` (from `lastSection`). The section is written in the kind
 * of the one before it; a cross-reference stream takes the next object number, which the
 * context then counts as used.
 */
export function updateSection(base, section, context, changed) {
  const parts = [ascii('\n')];
  let offset = base.length + 1;
  const entries = [];
  for (const [ref, object] of [...changed].sort((a, b) => a[0].objectNumber - b[0].objectNumber)) {
    const bytes = objectBytes(ref, object);
    entries.push({ num: ref.objectNumber, gen: ref.generationNumber, offset });
    parts.push(bytes);
    offset += bytes.length;
  }
  const size = Math.max(section.size, context.largestObjectNumber + 1);
  parts.push(section.kind === 'stream'
    ? streamSection(context, entries, size, section, offset)
    : tableSection(context, entries, size, section, offset));
  const total = parts.reduce((n, p) => n + p.length, 0);
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
