import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { makeSample, wrapWords } from '../../web/src/pdf/sample.js';

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts } = require('pdf-lib');

const HEADINGS = ['Tarvo', 'Read', 'Annotate', 'Reshape', 'Save'];
const BODIES = [
  'A PDF workbench — read, annotate, and reshape documents in your browser.',
  'Scroll continuously or switch to single-page. Zoom and fit to width.',
  'Pen, Text, Signature, and Stamps. Drag to move, click × to delete.',
  'Rotate, reorder (drag thumbnails), delete, merge, extract, number, watermark.',
  'Comments are saved as standard PDF annotations that Acrobat can edit; tick Flatten to make them part of the page.',
];

const pageTexts = (bytes) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-sample-'));
  try {
    const file = path.join(dir, 'sample.pdf');
    fs.writeFileSync(file, bytes);
    return execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-'], { encoding: 'utf8' }).split('\f').slice(0, -1);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
};

test('the sample is five A4 pages with their headings, bodies, notes and page lines', async () => {
  const bytes = await makeSample();
  const doc = await PDFDocument.load(bytes);
  assert.equal(doc.getPageCount(), 5);
  for (const page of doc.getPages()) {
    const { width, height } = page.getSize();
    assert.ok(Math.abs(width - 595.28) < 0.01 && Math.abs(height - 841.89) < 0.01, `${width} × ${height}`);
  }
  assert.equal(doc.getTitle(), 'Tarvo sample');
  assert.equal(doc.getAuthor(), 'Tarvo');
  assert.equal(doc.getSubject(), 'Example document');

  const texts = pageTexts(bytes);
  assert.equal(texts.length, 5);
  texts.forEach((text, k) => {
    const flat = text.replace(/\s+/g, ' ').trim();
    assert.ok(flat.startsWith(HEADINGS[k] + ' '), `page ${k + 1} heading: ${flat}`);
    assert.ok(flat.includes(BODIES[k]), `page ${k + 1} body: ${flat}`);
    assert.ok(flat.includes('Example document — open your own PDF to replace it.'), `page ${k + 1} note`);
    assert.match(text, new RegExp(`Tarvo\\s+·\\s+page ${k + 1} of 5`), `page ${k + 1} footer`);
  });
});

test('body lines wrap word by word within 470 pt', async () => {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const measure = (t) => font.widthOfTextAtSize(t, 15);
  const wrap = wrapWords;
  for (const body of BODIES) {
    const lines = wrap(body, measure, 470);
    assert.equal(lines.join(' '), body);
    for (const line of lines) assert.ok(measure(line) <= 470, `${line}: ${measure(line)}`);
    // Greedy: the next word would not have fitted on the line before.
    for (let k = 0; k + 1 < lines.length; k++) {
      assert.ok(measure(lines[k] + ' ' + lines[k + 1].split(' ')[0]) > 470, `line ${k} could take more`);
    }
  }
  assert.equal(JSON.stringify(wrap('averyveryverylongword short', () => 999, 470)), '["averyveryverylongword","short"]');
});
