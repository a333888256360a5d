// Recognised words written back into the pages as invisible text (render mode 3) over where
// they were seen, each sized and stretched to its box, so that find, copy and the exports work
// on scanned pages.
import {
  beginText, concatTransformationMatrix, endText, popGraphicsState, pushGraphicsState, setCharacterSqueeze,
  setFontAndSize, setTextMatrix, setTextRenderingMode, showText, TextRenderingMode,
} from 'pdf-lib';
import { affineOf, pageMap } from '../pdf/geometry.js';
import { docFont } from '../ui/index.js';

// The font resource of recognised text (the PDF writer adds a unique suffix).
export const OCR_FONT = 'TarvoOCR';

/** A number for a content stream, to 3 decimals. */
const r3 = (v) => Math.round(v * 1000) / 1000;

/** The content operators that show `words` invisibly with `font` (resource `name`) on a page
 *  whose display-to-PDF matrix is `matrix`. */
export function ocrTextOperators(words, font, name, matrix) {
  const ops = [pushGraphicsState(), concatTransformationMatrix(...matrix.map(r3)), beginText(), setTextRenderingMode(TextRenderingMode.Invisible)];
  for (const w of words) {
    const h = Math.max(2, w.y1 - w.y0);
    const size = 0.9 * h;
    const natural = font.widthOfTextAtSize(w.t, size);
    const squeeze = natural > 0 ? Math.max(10, Math.min(1000, (100 * (w.x1 - w.x0)) / natural)) : 100;
    ops.push(setFontAndSize(name, r3(size)), setCharacterSqueeze(r3(squeeze)), setTextMatrix(1, 0, 0, -1, r3(w.x0), r3(w.base)),
      showText(font.encodeText(w.t)));
  }
  ops.push(endText(), popGraphicsState());
  return ops;
}

/** Writes the words of `results` ([{i, words}]) into the pages of the pdf-lib document. */
export async function addTextLayer(doc, results) {
  const texts = results.flatMap((r) => r.words.map((w) => w.t));
  if (!texts.length) return;
  const font = await docFont(doc, 'reg', texts);
  const pages = doc.getPages();
  for (const { i, words } of results) {
    const page = pages[i];
    if (!page || !words.length) continue;
    const name = page.node.newFontDictionary(OCR_FONT, font.ref);
    // A content stream of its own, never the one the page object drew into before: in a
    // document kept parsed between changes that one may have been written already, and what is
    // added to a written stream is not written again.
    const layer = doc.context.contentStream(ocrTextOperators(words, font, name, affineOf(pageMap(page).map)));
    page.node.addContentStream(doc.context.register(layer));
  }
}

