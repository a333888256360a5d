// Recognising a PDF that Microsoft Purview protects: the protected document travels inside a
// wrapper PDF whose dictionaries name the payload. Pure: bytes in, a verdict out.
import { PDFDict, PDFName, PDFStream } from 'pdf-lib';
import { parsePdf } from '../pdf/pdf-io.js';
import { findAscii } from '../pdf/sign/bytes.js';

// Only this much of each end is searched as text; a wrapper names its payload near one end.
const STRETCH = 4 * 1024 * 1024;
const MARKER = /(?:MicrosoftIRMServices|\/EncryptedPayload)\b/;

function latin1(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return text;
}

/** The head and, for files longer than one stretch, the tail, as text of one character per byte. */
function ends(bytes) {
  const head = latin1(bytes.subarray(0, Math.min(bytes.length, STRETCH)));
  if (bytes.length <= STRETCH) return [head];
  return [head, latin1(bytes.subarray(Math.max(STRETCH, bytes.length - STRETCH)))];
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

// The wrapper's dictionaries as they read inside an object stream.
const WRAPPER_DICT = /\/EP[\s<(\[/]|\/Type\s*\/EncryptedPayload\b|\/Subtype\s*\/MicrosoftIRMServices\b/;

/** The raw contents of every object stream, found by their dictionaries: [{contents, flate}],
 *  or null when one can't be delimited (its length is not written in its dictionary). */
function objectStreams(bytes) {
  const found = [];
  for (let at = findAscii(bytes, '/ObjStm'); at >= 0; at = findAscii(bytes, '/ObjStm', at + 1)) {
    const keyword = findAscii(bytes, 'stream', at);
    if (keyword < 0) return null;
    const head = latin1(bytes.subarray(Math.max(0, at - 2048), keyword));
    const dict = head.slice(head.lastIndexOf(' obj') + 1);
    const length = /\/Length\s+(\d+)\b(?!\s+\d+\s+R)/.exec(dict);
    if (!length) return null;
    let start = keyword + 'stream'.length;
    if (bytes[start] === 0x0d) start += 1;
    if (bytes[start] === 0x0a) start += 1;
    found.push({ contents: bytes.subarray(start, start + Number(length[1])), flate: /\/FlateDecode\b/.test(dict) });
  }
  return found;
}

async function inflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/** Whether an object stream holds the wrapper's dictionaries: each one inflated and read as text
 *  (a parse of the whole file would cost more than a page of it takes to show). */
async function objectStreamsHoldWrapper(bytes) {
  const streams = objectStreams(bytes);
  if (!streams) return hasWrapperObject(bytes);
  for (const { contents, flate } of streams) {
    let text;
    try {
      text = latin1(flate ? await inflate(contents) : contents);
    } catch {
      return hasWrapperObject(bytes);
    }
    if (WRAPPER_DICT.test(text)) return true;
  }
  return false;
}

/** Promise of true when `bytes` are a PDF protected with Microsoft Purview. */
export async function mipKind(bytes) {
  const texts = ends(bytes);
  if (texts.some((t) => MARKER.test(t))) return true;
  // The wrapper's dictionaries may sit compressed in object streams: then only a parse can tell.
  if (!texts.some((t) => t.includes('/ObjStm'))) return false;
  return objectStreamsHoldWrapper(bytes);
}
