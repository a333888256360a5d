// Outside readers of the files the decoration tests make: qpdf's uncompressed dump, pdftotext
// and pdffonts.
import { execFileSync } from 'node:child_process';
import { scratchFile } from '../scratch.mjs';

/** The bytes in a scratch file (removed when the tests end), for the outside tools. */
export function tmpPdf(bytes, name = 'deco.pdf') {
  return scratchFile(bytes, name, 'tarvo-deco-');
}

/** The file as qpdf writes it with every stream uncompressed and no object streams. */
export function qdf(bytes) {
  return execFileSync('qpdf', ['--qdf', '--object-streams=disable', tmpPdf(bytes), '-'], { maxBuffer: 1 << 26 }).toString('latin1');
}

/** The text in content order, spaces as written. */
export function pdftotextRaw(bytes) {
  return execFileSync('pdftotext', ['-raw', tmpPdf(bytes), '-'], { encoding: 'utf8' });
}

/** The text of each page in content order. */
export function pageTexts(bytes) {
  return pdftotextRaw(bytes).split('\f').slice(0, -1);
}

/** pdffonts' rows: [{name, type, emb}]. */
export function pdffonts(bytes) {
  const out = execFileSync('pdffonts', [tmpPdf(bytes)], { encoding: 'utf8' });
  return out.split('\n').slice(2).filter((l) => l.trim()).map((l) => {
    const cols = l.trim().split(/\s+/);
    return { name: cols[0], emb: cols[cols.length - 5] === 'yes' };
  });
}
