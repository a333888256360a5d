// Reducing the working document's size in place: every picture that qualifies made smaller, what
// nothing refers to dropped, the file written with object streams; one undo step.
import { PDFRawStream } from 'pdf-lib';
import { permitted, queueOperation, replaceDocumentNow, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { closeOcrProgress, ocrProgress } from '../ocr/index.js';
import { maskRefs } from '../pdf/compress/index.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { gcDoc } from '../pdf/redact/index.js';
import { toast } from '../ui/index.js';
import { fmtSize } from './levels.js';
import { shrinkImage } from './shrink.js';

// The progress bar moves once per this many streams.
const PROGRESS_EVERY = 10;

/** "Reduced a → b (p% smaller; n pictures, d unused objects)". */
export function reducedNote(oldSize, newSize, pictures, dropped) {
  return 'Reduced ' + fmtSize(oldSize) + ' → ' + fmtSize(newSize) + ' (' + Math.round(100 - (newSize / oldSize) * 100) + '% smaller; '
    + pictures + ' picture' + (pictures === 1 ? '' : 's') + ', ' + dropped + ' unused objects)';
}

/** The reduced bytes with the counts: {bytes, pictures, dropped}. */
async function reducedBytes(bytes, side, quality) {
  const doc = await parsePdf(bytes, { updateMetadata: false });
  const masks = maskRefs(doc.context);
  const streams = doc.context.enumerateIndirectObjects().filter(([, object]) => object instanceof PDFRawStream);
  let pictures = 0;
  for (let k = 0; k < streams.length; k++) {
    if (k % PROGRESS_EVERY === 0) ocrProgress('Reducing pictures… ' + pictures, k / streams.length);
    const [ref, stream] = streams[k];
    try {
      if (await shrinkImage(doc.context, ref, stream, side, quality, masks)) pictures += 1;
    } catch (err) {
      logCaught('reducing picture ' + ref, err); // that picture stays as it was
    }
  }
  const dropped = gcDoc(doc);
  return { bytes: await writePdf(doc, { useObjectStreams: true }), pictures, dropped };
}

/**
 * Makes the working document smaller with pictures at most `side` pixels on their longest side
 * and JPEG `quality`, after the document operations asked for before it. A failure leaves the
 * document as it was and is thrown on for the caller to report. Answers true when the document
 * was replaced.
 */
export function compressDoc(side, quality) {
  return queueOperation(() => compressDocNow(side, quality));
}

async function compressDocNow(side, quality) {
  if (!state.bytes || state.hwp || !permitted('modify')) return false;
  const oldSize = state.bytes.length;
  let result = null;
  const replaced = await replaceDocumentNow(async () => {
    ocrProgress('Reducing pictures…', 0);
    try {
      result = await reducedBytes(state.bytes, side, quality);
    } finally {
      closeOcrProgress();
    }
    return result.bytes.length >= oldSize && !result.pictures ? null : result.bytes;
  }, { keepEdits: true, note: () => reducedNote(oldSize, result.bytes.length, result.pictures, result.dropped) });
  if (!replaced) toast('Nothing to reduce — the file is already compact (' + fmtSize(oldSize) + ').');
  return replaced;
}
