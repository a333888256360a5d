// Recognising a PDF that Microsoft Purview protects: the protected document travels inside a
// wrapper PDF whose dictionaries name the payload. Pure: bytes in, a verdict out.
import { PDFDict, PDFName, PDFStream } from 'pdf-lib';
import { inflate, objectStreams } from '../pdf/object-scan.js';
import { parsePdf } from '../pdf/pdf-io.js';
import { findAscii } from '../pdf/sign/bytes.js';

// Only this much of each end is searched; a wrapper names its payload near one end.
const STRETCH = 4 * 1024 * 1024;
const MARKERS = ['MicrosoftIRMServices', '/EncryptedPayload'];

/** The head and, for files longer than one stretch, the tail: [from, to) ranges of the bytes. */
function ends(bytes) {
  if (bytes.length <= STRETCH) return [[0, bytes.length]];
  return [[0, STRETCH], [Math.max(STRETCH, bytes.length - STRETCH), bytes.length]];
}

const WORD_CHAR = /[A-Za-z0-9_]/;

/** Whether `word` stands in bytes [from, to), as a whole word when `whole`. Searched in the bytes:
 *  text of a whole file would cost more than the rest of an open. */
function holdsWord(bytes, word, [from, to], whole = true) {
  for (let at = findAscii(bytes, word, from); at >= 0 && at + word.length <= to; at = findAscii(bytes, word, at + 1)) {
    if (!whole || at + word.length >= bytes.length || !WORD_CHAR.test(String.fromCharCode(bytes[at + word.length]))) return true;
  }
  return false;
}

function isWrapperDict(dict) {
  return dict.has(PDFName.of('EP')) ||
    dict.get(PDFName.of('Type')) === PDFName.of('EncryptedPayload') ||
    dict.get(PDFName.of('Subtype')) === PDFName.of('MicrosoftIRMServices');
}

/** Whether some indirect dictionary (a stream's included) marks the wrapper: a walk over every
 *  object of a full parse, the last resort when an object stream can't be read directly. */
async function hasWrapperObject(bytes) {
  let doc;
  try {
    doc = await parsePdf(bytes, { updateMetadata: false });
  } catch {
    return false;
  }
  for (const [, object] of doc.context.enumerateIndirectObjects()) {
    const dict = object instanceof PDFDict ? object : object instanceof PDFStream ? object.dict : null;
    if (dict && isWrapperDict(dict)) return true;
  }
  return false;
}

// Names that only the wrapper's dictionaries use, as they read inside an object stream.
const WRAPPER_NAMES = ['/EP', '/EncryptedPayload', '/MicrosoftIRMServices'];

/** Whether an object stream holds the wrapper's dictionaries: each one inflated and read as text
 *  (a parse of the whole file would cost more than a page of it takes to show). */
async function objectStreamsHoldWrapper(bytes) {
  const streams = objectStreams(bytes);
  if (!streams) return hasWrapperObject(bytes);
  let texts;
  try {
    texts = await Promise.all(streams.map(({ contents, flate }) => (flate ? inflate(contents) : contents)));
  } catch {
    return hasWrapperObject(bytes);
  }
  return texts.some((text) => WRAPPER_NAMES.some((name) => holdsWord(text, name, [0, text.length])));
}

/** Promise of true when `bytes` are a PDF protected with Microsoft Purview. */
export async function mipKind(bytes) {
  const stretches = ends(bytes);
  if (stretches.some((range) => MARKERS.some((word) => holdsWord(bytes, word, range)))) return true;
  // The wrapper's dictionaries may sit compressed in object streams: then they are read there.
  if (!stretches.some((range) => holdsWord(bytes, '/ObjStm', range, false))) return false;
  return objectStreamsHoldWrapper(bytes);
}
