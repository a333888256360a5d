// Recognising a PDF that Microsoft Purview protects: the protected document travels inside a
// wrapper PDF whose dictionaries name the payload. Pure: bytes in, a verdict out.
import { PDFDocument, PDFDict, PDFName, PDFStream } from 'pdf-lib';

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

/** Whether some indirect dictionary (a stream's included) marks the wrapper. */
async function hasWrapperObject(bytes) {
  let doc;
  try {
    doc = await PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false, throwOnInvalidObject: false });
  } catch {
    return false;
  }
  for (const [, object] of doc.context.enumerateIndirectObjects()) {
    const dict = object instanceof PDFDict ? object : object instanceof PDFStream ? object.dict : null;
    if (dict && isWrapperDict(dict)) return true;
  }
  return false;
}

/** Promise of true when `bytes` are a PDF protected with Microsoft Purview. */
export async function mipKind(bytes) {
  const texts = ends(bytes);
  if (texts.some((t) => MARKER.test(t))) return true;
  // The wrapper's dictionaries may sit compressed in object streams: then only a parse can tell.
  if (!texts.some((t) => t.includes('/ObjStm'))) return false;
  return hasWrapperObject(bytes);
}
