// Outside checks of redacted files: the leak oracle (every object of the file written out
// uncompressed by qpdf, searched for each removed word as it is and as UTF-16BE), and the text
// and pixels poppler finds.
import fs from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import { tmpFile } from './security-support.mjs';

export { tmpFile };

/** The file as qpdf writes it with every stream uncompressed and no object streams. */
export function qdfDump(bytes) {
  const file = tmpFile(bytes);
  const out = file + '.qdf';
  const r = spawnSync('qpdf', ['--qdf', '--object-streams=disable', file, out]);
  if (r.status !== 0 && r.status !== 3) throw new Error('qpdf --qdf failed: ' + r.stderr);
  return fs.readFileSync(out).toString('latin1');
}

/** The UTF-16BE code units of a text as hex digits. */
export function utf16Hex(text) {
  return [...text].map((ch) => {
    const code = ch.codePointAt(0);
    const units = code > 0xffff ? [0xd800 + ((code - 0x10000) >> 10), 0xdc00 + ((code - 0x10000) & 0x3ff)] : [code];
    return units.map((u) => u.toString(16).padStart(4, '0')).join('');
  }).join('');
}

/** The words (of `words`) that the file still holds anywhere: literally, as UTF-16BE bytes, or as
 *  UTF-16BE hex digits in either case. */
export function leakedWords(bytes, words) {
  const dump = qdfDump(bytes);
  const lower = dump.toLowerCase();
  return words.filter((word) => {
    const utf8 = Buffer.from(word, 'utf8').toString('latin1');
    const utf16 = Buffer.from(utf16Hex(word), 'hex').toString('latin1');
    return dump.includes(utf8) || dump.includes(utf16) || lower.includes(utf16Hex(word));
  });
}

/** pdftotext's text of the file (of page `page` only when given). */
export function pdfText(bytes, page) {
  const file = tmpFile(bytes);
  const range = page ? ['-f', String(page), '-l', String(page)] : [];
  return execFileSync('pdftotext', [...range, file, '-'], { encoding: 'utf8' });
}

/** pdftotext's word boxes: [{word, page, x0, y0, x1, y1}] in points, top-left origin. */
export function pdfWords(bytes) {
  const file = tmpFile(bytes);
  const html = execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' });
  const words = [];
  let page = 0;
  for (const line of html.split('\n')) {
    if (line.includes('<page ')) page += 1;
    const m = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)<\/word>/.exec(line);
    if (m) words.push({ word: m[5].replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>'), page, x0: +m[1], y0: +m[2], x1: +m[3], y1: +m[4] });
  }
  return words;
}

/** How many files pdfdetach finds attached. */
export function attachmentCount(bytes) {
  const out = execFileSync('pdfdetach', ['-list', tmpFile(bytes)], { encoding: 'utf8' });
  return Number(/^(\d+) embedded files/m.exec(out)[1]);
}

/** Page `page` rendered by pdftoppm at `dpi` as grey pixels: {width, height, at(x, y)} with
 *  x, y in points from the top-left corner. */
export function greyPage(bytes, page, dpi = 72) {
  const file = tmpFile(bytes);
  const out = execFileSync('pdftoppm', ['-gray', '-r', String(dpi), '-f', String(page), '-l', String(page), file]);
  // Netpbm P5: "P5\n<w> <h>\n255\n" then the samples.
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(out.subarray(0, 64).toString('latin1'));
  const width = Number(header[1]);
  const height = Number(header[2]);
  const data = out.subarray(header[0].length);
  const k = dpi / 72;
  return { width, height, at: (x, y) => data[Math.floor(y * k) * width + Math.floor(x * k)] };
}

/** The mean grey of a box {x, y, w, h} (points) of a page rendered by `greyPage`. */
export function meanGrey(grey, box) {
  let sum = 0;
  let n = 0;
  for (let y = box.y; y < box.y + box.h; y += 1) {
    for (let x = box.x; x < box.x + box.w; x += 1) {
      sum += grey.at(x, y);
      n += 1;
    }
  }
  return sum / n;
}
