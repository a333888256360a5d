// Editable page decorations inside a PDF: each one is a content stream of its own, opened by a
// marked-content tag of the workbench, and the settings that drew them are JSON in the catalog
// entry `TarvoDeco`. Here they are found, removed, and made permanent for files that leave the
// workbench (the tags become ordinary artifact marks and the settings go).
import {
  PDFArray, PDFHexString, PDFName, PDFRawStream, PDFRef, PDFStream, PDFString,
  decodePDFRawStream, popGraphicsState, pushGraphicsState,
} from 'pdf-lib';
import { logCaught } from '../log.js';
import { parsePdf, writePdf } from './pdf-io.js';
import { u8ToBin } from './pdfwrite.js';

export const DECO_TAG = { wm: 'TarvoWM', num: 'TarvoNum', hf: 'TarvoHF' };
export const DECO_KINDS = Object.keys(DECO_TAG);
export const DECO_KEY = PDFName.of('TarvoDeco');
// Only the start of a stream is read to recognise a decoration: it opens with its tag.
export const TAG_PROBE_BYTES = 32;
const TAG_AT_START = /^\s*\/(Tarvo\w+)\s+BMC/;
const CONTENTS = PDFName.of('Contents');

/** The first `n` decoded bytes of a stream (fewer when it is shorter); null when its filters
 *  can't be decoded. Only as much as needed is inflated. */
export function streamHead(stream, n) {
  try {
    if (stream instanceof PDFRawStream) return decodePDFRawStream(stream).getBytes(n);
    if (typeof stream.getUnencodedContents === 'function') return stream.getUnencodedContents().subarray(0, n);
    return stream.getContents().subarray(0, n);
  } catch (err) {
    logCaught('reading the start of a content stream', err); // undecodable: not a decoration
    return null;
  }
}

/** The whole decoded content of a stream. */
export function streamContent(stream) {
  if (stream instanceof PDFRawStream) return decodePDFRawStream(stream).decode();
  if (typeof stream.getUnencodedContents === 'function') return stream.getUnencodedContents();
  return stream.getContents();
}

/** The workbench tag that opens a content stream ("TarvoNum" …), or null. */
export function decoStreamTag(stream) {
  if (!(stream instanceof PDFStream)) return null;
  const head = streamHead(stream, TAG_PROBE_BYTES);
  if (!head) return null;
  const m = TAG_AT_START.exec(u8ToBin(head));
  return m ? m[1] : null;
}

/** The page's content streams in order: [{entry, stream}] (entry: the reference or the stream). */
export function contentEntries(page) {
  const ctx = page.node.context;
  const raw = page.node.get(CONTENTS);
  const resolved = raw ? ctx.lookup(raw) : null;
  const entries = resolved instanceof PDFArray ? resolved.asArray() : resolved ? [raw] : [];
  return entries.map((entry) => ({ entry, stream: ctx.lookup(entry) }));
}

/**
 * Makes the page's Contents a direct array of its own (a single stream becomes a one-element
 * array; an array shared with other pages is copied), so changes reach this page only.
 */
export function ownContents(page) {
  const ctx = page.node.context;
  const raw = page.node.get(CONTENTS);
  const resolved = raw ? ctx.lookup(raw) : null;
  if (resolved instanceof PDFArray && !(raw instanceof PDFRef)) return resolved;
  const own = ctx.obj(resolved instanceof PDFArray ? resolved.asArray() : resolved ? [raw] : []);
  page.node.set(CONTENTS, own);
  return own;
}

/** The decoration settings of the catalog ({} when absent or unreadable). */
export function getDecoMeta(doc) {
  try {
    const value = doc.catalog.lookup(DECO_KEY);
    if (!(value instanceof PDFHexString || value instanceof PDFString)) return {};
    const meta = JSON.parse(value.decodeText());
    return meta && typeof meta === 'object' && !Array.isArray(meta) ? meta : {};
  } catch (err) {
    logCaught('reading the decoration settings', err); // unreadable settings count as none
    return {};
  }
}

/** Stores the settings of the kinds present; the entry goes when none is. */
export function setDecoMeta(doc, m) {
  const kept = {};
  for (const kind of DECO_KINDS) if (m && m[kind]) kept[kind] = m[kind];
  if (Object.keys(kept).length) doc.catalog.set(DECO_KEY, PDFHexString.fromText(JSON.stringify(kept)));
  else doc.catalog.delete(DECO_KEY);
}

/** Indices of the pages holding a stream of `kind`. */
export function findDeco(doc, kind) {
  const tag = DECO_TAG[kind];
  const found = [];
  doc.getPages().forEach((page, i) => {
    if (contentEntries(page).some(({ stream }) => decoStreamTag(stream) === tag)) found.push(i);
  });
  return found;
}

/** Page indices per kind, in one pass over the content streams. */
export function decoPages(doc) {
  const byTag = Object.fromEntries(DECO_KINDS.map((kind) => [DECO_TAG[kind], []]));
  doc.getPages().forEach((page, i) => {
    const tags = new Set(contentEntries(page).map(({ stream }) => decoStreamTag(stream)));
    for (const tag of tags) if (byTag[tag]) byTag[tag].push(i);
  });
  return Object.fromEntries(DECO_KINDS.map((kind) => [kind, byTag[DECO_TAG[kind]]]));
}

/** Removes every stream of `kind` from every page (an indirect stream is deleted too); answers
 *  the indices of the pages that had one. */
export function stripDeco(doc, kind) {
  const tag = DECO_TAG[kind];
  const ctx = doc.context;
  const had = [];
  doc.getPages().forEach((page, i) => {
    const entries = contentEntries(page);
    if (!entries.some(({ stream }) => decoStreamTag(stream) === tag)) return;
    const own = ownContents(page);
    for (let k = own.size() - 1; k >= 0; k--) {
      const entry = own.get(k);
      if (decoStreamTag(ctx.lookup(entry)) !== tag) continue;
      own.remove(k);
      if (entry instanceof PDFRef) ctx.delete(entry);
    }
    had.push(i);
  });
  return had;
}

/** True when the stream's whole decoded content is the one operator `op` ("q" or "Q"). */
function isLoneOperator(stream, op) {
  const head = stream instanceof PDFStream ? streamHead(stream, 16) : null;
  return !!head && head.length < 16 && u8ToBin(head).trim() === op;
}

/**
 * Protects what is drawn after the page's content from a graphics state that content leaves
 * behind (a transformation without q … Q): the content is put between q and Q once. A page
 * already wrapped (its first stream a lone q, its last stream that is not a decoration a lone Q)
 * is left as it is, so renumbering after every change does not nest the content ever deeper.
 */
export function wrapContentOnce(page) {
  const ctx = page.node.context;
  const own = ownContents(page);
  const streams = own.asArray().map((entry) => ctx.lookup(entry));
  if (!streams.length) return;
  const body = streams.filter((s) => !decoStreamTag(s));
  if (body.length >= 2 && isLoneOperator(body[0], 'q') && isLoneOperator(body[body.length - 1], 'Q')) return;
  const { push, pop } = stateStreams(ctx);
  own.insert(0, push);
  // The closing Q goes after the page's own content, before its decorations.
  const firstDeco = streams.findIndex((s) => decoStreamTag(s));
  if (firstDeco < 0) own.push(pop);
  else own.insert(firstDeco + 1, pop);
}

// One q stream and one Q stream per document, shared by every page that is wrapped.
const wrappers = new WeakMap();

function stateStreams(ctx) {
  if (!wrappers.has(ctx)) {
    wrappers.set(ctx, {
      push: ctx.register(ctx.contentStream([pushGraphicsState()])),
      pop: ctx.register(ctx.contentStream([popGraphicsState()])),
    });
  }
  return wrappers.get(ctx);
}

/** The decoded content with its opening tag turned into an artifact mark. */
export function artifactContent(content, tag) {
  const text = u8ToBin(content);
  const at = text.indexOf('/' + tag + ' BMC');
  if (at < 0) return content;
  const out = text.slice(0, at) + '/Artifact BMC' + text.slice(at + tag.length + 5);
  return Uint8Array.from(out, (ch) => ch.charCodeAt(0));
}

/**
 * Decorations made permanent in a parsed document: every tagged stream becomes an artifact
 * stream in the same place of its page's contents, and the settings entry goes. Answers whether
 * anything changed. A stream that several pages share is converted once.
 */
export function finalizeDecoDoc(doc) {
  const ctx = doc.context;
  const converted = new Map();
  let changed = false;
  for (const page of doc.getPages()) {
    const entries = contentEntries(page);
    if (!entries.some(({ entry, stream }) => converted.has(entry) || decoStreamTag(stream))) continue;
    const own = ownContents(page);
    own.asArray().forEach((entry, k) => {
      if (converted.has(entry)) {
        own.set(k, converted.get(entry));
        return;
      }
      const stream = ctx.lookup(entry);
      const tag = decoStreamTag(stream);
      if (!tag) return;
      const ref = ctx.register(ctx.flateStream(artifactContent(streamContent(stream), tag)));
      own.set(k, ref);
      if (entry instanceof PDFRef) {
        converted.set(entry, ref);
        ctx.delete(entry);
      }
      changed = true;
    });
  }
  if (doc.catalog.has(DECO_KEY)) {
    doc.catalog.delete(DECO_KEY);
    changed = true;
  }
  return changed;
}

/** Output bytes with their decorations made permanent; the same bytes when there are none. */
export async function finalizeDeco(bytes) {
  const doc = await parsePdf(bytes);
  if (!finalizeDecoDoc(doc)) return bytes;
  return writePdf(doc);
}
