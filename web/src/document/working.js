// The working document as pdf-lib reads it, kept between operations for as long as the working
// bytes are the ones it was read from: a second change, or a save after a change, does not read
// the whole file again. Changes made to it are written as incremental updates appended to the
// bytes it was read from (see pdf/increment.js); the versions of the document that undo keeps
// are then views of one buffer. After an undo the kept parse is rewound along the updates it
// wrote to the version undone to, instead of reading that version again.
import { changesSince, lastSection, noteWritten, reserveNumbers, rewind, trackChanges, updateSection } from '../pdf/increment.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { appendBytes, liveEndOf } from '../pdf/shared-bytes.js';
import { logCaught } from '../log.js';
import { state } from './state.js';

let kept = null;

// The updates written on the kept parse, oldest first: {from, to} (the bytes before and after)
// and `before`, the prints of the objects it altered as they were (see `rewind`). As many as
// undo can reach, and a few more for the second update a change may write (its comments).
let updates = [];
const UPDATES_KEPT = 64;

// Byte arrays that carry updates written here (earlier versions of changed objects included).
const updated = new WeakSet();

/** The kept parse of `bytes`, or null. */
export function parsedOf(bytes) {
  return kept && kept.bytes === bytes ? kept : null;
}

/** A parse of `bytes` ({bytes, doc, tracker, section}), kept for the next operation. Its streams
 *  are views of `bytes`, which must therefore never be written to. */
export async function readParsed(bytes) {
  const known = parsedOf(bytes) || rewoundTo(bytes);
  if (known) return known;
  forgetParsed();
  const doc = await parsePdf(bytes, { updateMetadata: false, shareStreams: true });
  return keepParsed(bytes, doc);
}

export function keepParsed(bytes, doc) {
  const section = lastSection(bytes);
  if (section) reserveNumbers(doc, section);
  kept = { bytes, doc, tracker: trackChanges(doc), section };
  updates = [];
  return kept;
}

/** The kept parse is let go: a change failed halfway, or the bytes were replaced. */
export function forgetParsed() {
  kept = null;
  updates = [];
}

/** The kept parse rewound to `bytes`, when they are a version it wrote updates on top of (an
 *  undo went back to them); null otherwise. */
function rewoundTo(bytes) {
  if (!kept) return null;
  let at = kept.bytes;
  let k = updates.length;
  while (at !== bytes && k > 0 && updates[k - 1].to === at) at = updates[--k].from;
  if (at !== bytes) return null;
  try {
    for (let j = updates.length - 1; j >= k; j--) rewind(kept.doc, kept.tracker, updates[j].before);
  } catch (err) {
    logCaught('rewinding the kept document', err);
    forgetParsed(); // halfway rewound: the version is read again
    return null;
  }
  updates = updates.slice(0, k);
  kept.bytes = bytes;
  kept.section = lastSection(bytes);
  startNewContentStreams(kept.doc);
  // A font pdf-lib set on a page was added to the page's resources by the change undone.
  for (const page of kept.doc.getPages()) page.resetFont();
  return kept;
}

/** Views of the working buffer that undo still needs. */
function liveViews() {
  return [state.bytes, ...state.history.map((entry) => entry.b)];
}

/**
 * Writes what changed in `parsed.doc` since it was read or last written: appended to its bytes
 * as an update when the file takes one and nothing was removed, else the document whole. Answers
 * {bytes, changed, added}; `changed` is null when the document was written whole.
 */
export async function writeParsed(parsed) {
  // Fonts and pictures embedded by the change are written into their objects only now, as a
  // whole save would; otherwise the pages would point at objects the update lacks.
  await parsed.doc.flush();
  const { changed, added, removed } = changesSince(parsed.doc, parsed.tracker);
  if (!changed.length && !removed.length) return { bytes: parsed.bytes, changed, added };
  if (parsed.section && !removed.length) {
    const tail = updateSection(parsed.bytes, parsed.section, parsed.doc.context, changed);
    const bytes = appendBytes(parsed.bytes, tail, liveEndOf(parsed.bytes, liveViews()));
    updated.add(bytes);
    const before = noteWritten(parsed.tracker, changed);
    startNewContentStreams(parsed.doc);
    updates = updates.concat([{ from: parsed.bytes, to: bytes, before }]).slice(-UPDATES_KEPT);
    parsed.bytes = bytes;
    parsed.section = lastSection(bytes);
    kept = parsed;
    return { bytes, changed, added };
  }
  const bytes = await writePdf(parsed.doc);
  // Its streams are views of the old bytes: a new read starts from the new ones.
  if (kept === parsed) forgetParsed();
  return { bytes, changed: null, added };
}

// pdf-lib keeps drawing onto the content stream a page was last drawn on. Once that stream is in
// an update, more operators pushed into it would change no tracked object and never be written:
// the next drawing on the page starts a stream of its own.
function startNewContentStreams(doc) {
  for (const page of doc.getPages()) {
    page.contentStream = undefined;
    page.contentStreamRef = undefined;
  }
}

/** Whether these bytes hold earlier versions of objects besides the current ones. */
export function carriesUpdates(bytes) {
  return updated.has(bytes);
}

/** The bytes written whole (only what the document holds now), as every file that leaves the
 *  workbench is: earlier versions kept for undo must not travel with it. */
export async function writtenWhole(bytes) {
  if (!carriesUpdates(bytes)) return bytes;
  const parsed = await readParsed(bytes);
  return writePdf(parsed.doc);
}
