// The name-and-date captions under drawn signatures, drawn into the page content before the
// signature fields are made, so that every signature covers them.
import { degrees, rgb } from 'pdf-lib';
import { pageMap } from '../geometry.js';
import { parsePdf, writePdf } from '../pdf-io.js';

const CAPTION_SIZE = 9;
const CAPTION_LEADING = 12;
/** A muted slate, readable on white and distinct from ink. */
const CAPTION_COLOR = rgb(0.25, 0.28, 0.35);

/** A local date and time as YYYY-MM-DD HH:MM:SS. */
export function captionTime(date) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} `
    + `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

/** The caption lines of one signature: the name (when there is one), the signing time, and the
 *  reason (when there is one). */
export function captionLines({ name, reason }, date) {
  return [name, 'Signed ' + captionTime(date), reason ? 'Reason: ' + reason : ''].filter(Boolean);
}

/**
 * Draws the captions under each mark ({pageIndex, x, y, w, h} in displayed points): line i at the
 * displayed point (x, y + h + (i + 1) × 12), turned with the page so it reads upright. `info` is
 * {name, reason, date}; `embedFont(doc, texts)` gives the font that can write the texts (the
 * page's regular font: Helvetica, or the embedded Korean font when the texts need it).
 */
export async function drawCaptions(bytes, marks, info, embedFont) {
  const doc = await parsePdf(bytes);
  const lines = captionLines(info, info.date || new Date());
  const font = await embedFont(doc, lines);
  for (const mark of marks) {
    const page = doc.getPage(mark.pageIndex);
    const { rot, map } = pageMap(page);
    lines.forEach((line, i) => {
      const at = map(mark.x, mark.y + mark.h + (i + 1) * CAPTION_LEADING);
      page.drawText(line, { x: at.x, y: at.y, size: CAPTION_SIZE, font, color: CAPTION_COLOR, rotate: degrees(rot) });
    });
  }
  return writePdf(doc, { useObjectStreams: false });
}
