// The built-in sample document shown when a tab starts without files.
import { PDFDocument, PageSizes, StandardFonts, rgb } from 'pdf-lib';
import { writePdf } from './pdf-io.js';

export const SAMPLE_PAGES = [
  ['Tarvo', 'A PDF workbench — read, annotate, and reshape documents in your browser.'],
  ['Read', 'Scroll continuously or switch to single-page. Zoom and fit to width.'],
  ['Annotate', 'Pen, Text, Signature, and Stamps. Drag to move, click × to delete.'],
  ['Reshape', 'Rotate, reorder (drag thumbnails), delete, merge, extract, number, watermark.'],
  ['Save', 'Comments are saved as standard PDF annotations that Acrobat can edit; tick Flatten to make them part of the page.'],
];
export const SAMPLE_BODY_WIDTH = 470;

/** Splits text into lines word by word so that no line is wider than maxWidth (a single word
 *  wider than that stands alone). */
export function wrapWords(text, measure, maxWidth) {
  const lines = [];
  let line = '';
  for (const word of text.split(/\s+/).filter(Boolean)) {
    const candidate = line ? line + ' ' + word : word;
    if (line && measure(candidate) > maxWidth) {
      lines.push(line);
      line = word;
    } else {
      line = candidate;
    }
  }
  if (line) lines.push(line);
  return lines;
}

export async function makeSample() {
  const doc = await PDFDocument.create();
  doc.setTitle('Tarvo sample');
  doc.setAuthor('Tarvo');
  doc.setSubject('Example document');
  const regular = await doc.embedFont(StandardFonts.Helvetica);
  const bold = await doc.embedFont(StandardFonts.HelveticaBold);
  const blue = rgb(0.17, 0.31, 0.88);
  const ink = rgb(0.09, 0.10, 0.13);
  const grey = rgb(0.42, 0.46, 0.52);
  const total = SAMPLE_PAGES.length;
  SAMPLE_PAGES.forEach(([heading, body], k) => {
    const n = k + 1;
    const page = doc.addPage(PageSizes.A4); // 595.28 × 841.89 pt
    page.drawText(heading, { x: 64, y: 720, size: 44, font: bold, color: blue });
    const lines = wrapWords(body, (t) => regular.widthOfTextAtSize(t, 15), SAMPLE_BODY_WIDTH);
    lines.forEach((line, j) => page.drawText(line, { x: 64, y: 672 - 20 * j, size: 15, font: regular, color: ink }));
    page.drawRectangle({ x: 64, y: 672 - 20 * (lines.length - 1) - 16, width: 88, height: 3, color: blue });
    page.drawText('Example document — open your own PDF to replace it.', { x: 64, y: 120, size: 10, font: regular, color: grey });
    page.drawText('Tarvo  ·  page ' + n + ' of ' + total, { x: 64, y: 62, size: 9, font: regular, color: grey });
  });
  return writePdf(doc);
}
