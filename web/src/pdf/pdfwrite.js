// Small helpers for writing PDF data with pdf-lib.
import { PDFHexString, PDFName, PDFString, rgb } from 'pdf-lib';
import { logCaught } from '../log.js';

/** A "#rrggbb" colour (the "#" optional) as pdf-lib's RGB colour. */
export function hx(hex) {
  const s = String(hex || '').replace(/^#/, '');
  const channel = (k) => (parseInt(s.slice(k, k + 2), 16) || 0) / 255;
  return rgb(channel(0), channel(2), channel(4));
}

/** Copies title, author, subject and the editable-decoration settings to a document made from
 *  pages of another (extract, split). Metadata is a nicety: failures are ignored. */
export function copyMeta(src, out) {
  try {
    const title = src.getTitle();
    const author = src.getAuthor();
    const subject = src.getSubject();
    if (title) out.setTitle(title);
    if (author) out.setAuthor(author);
    if (subject) out.setSubject(subject);
    const key = PDFName.of('TarvoDeco');
    const deco = src.catalog.lookup(key);
    if (deco instanceof PDFHexString || deco instanceof PDFString) out.catalog.set(key, deco.clone());
  } catch (err) {
    logCaught('copying the document info', err); // metadata stays as pdf-lib wrote it
  }
}

/** Bytes as a "binary string" (one character per byte), built in slices to stay within the
 *  engine's argument limit. */
export function u8ToBin(bytes) {
  let out = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    out += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return out;
}

/** Writes the low 8 bits of each character of `text` into `bytes` from `pos` on, in place.
 *  Only for freshly made output bytes: working bytes are shared with undo snapshots. */
export function writeAscii(bytes, pos, text) {
  for (let i = 0; i < text.length; i++) bytes[pos + i] = text.charCodeAt(i) & 0xff;
}

/** A PDF date in UTC: "D:YYYYMMDDHHmmSSZ". */
export function pdfDate(date) {
  const two = (n) => String(n).padStart(2, '0');
  return 'D:' + String(date.getUTCFullYear()).padStart(4, '0') + two(date.getUTCMonth() + 1) + two(date.getUTCDate())
    + two(date.getUTCHours()) + two(date.getUTCMinutes()) + two(date.getUTCSeconds()) + 'Z';
}

/** A line of text the fonts can encode: tabs become spaces, other control characters go. */
export function writableLine(s) {
  return String(s ?? '').replace(/\t/g, '    ').replace(/[\u0000-\u001f\u007f]/g, '');
}
