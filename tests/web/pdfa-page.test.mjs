// The archive copy built on the page (PDF.js and pdf-lib in Node): typed Korean form values and
// comments written with embedded fonts, the working document untouched, and a failure that
// leaves no font setting behind.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fontkitModule from '@pdf-lib/fontkit';
import { PDFDocument } from 'pdf-lib';
import { hollowFont } from '../../web/src/pdf/font-hollow.js';
import { fontFetch } from './comments-support.mjs';
import { documentPage, qpdfCheck, workingBytes } from './document-context.mjs';
import { pdfText, tmpFile } from './redact-support.mjs';

const require = createRequire(import.meta.url);
const fontkit = require('@pdf-lib/fontkit');
const NANUM = '/usr/share/fonts/truetype/nanum/NanumGothic.ttf';

/** A one-page form whose page text is in embedded NanumGothic: a copy needs no page as a picture. */
async function embeddedForm() {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkitModule);
  const bytes = fs.readFileSync(NANUM);
  const line = 'Embedded text only';
  const glyphs = new Set(fontkitModule.create(bytes).layout(line).glyphs.map((g) => g.id));
  const font = await doc.embedFont(hollowFont(bytes, glyphs), { subset: false });
  const page = doc.addPage([400, 300]);
  page.drawText(line, { x: 30, y: 250, size: 14, font });
  doc.getForm().createTextField('name').addToPage(page, { x: 30, y: 150, width: 200, height: 24 });
  doc.setTitle('Form & 서식');
  return doc.save();
}

async function formPage() {
  const page = documentPage({ globals: { fetch: fontFetch, fontkit } });
  await page.run('openFiles')([new File([await embeddedForm()], 'form.pdf')]);
  page.toasts.length = 0;
  return page;
}

const fontsOf = (bytes) => execFileSync('pdffonts', [tmpFile(bytes)], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);

test('typed Korean values and comments go into the copy in embedded fonts; the working document stays as it was', async () => {
  const page = await formPage();
  page.run(`state.form = { name: '홍길동' };
    state.annos = { 0: [{ id: 901, type: 'text', x: 40, y: 120, size: 14, color: '#2b50e0', text: 'Note 메모' }] };`);
  const before = workingBytes(page);
  const result = await page.run('buildPdfA(true).then((r) => ({ bytes: Array.from(r.bytes), problems: r.problems.slice(), rasterized: r.rasterized }))');
  assert.deepEqual([...result.problems], []);
  assert.equal(result.rasterized, 0);
  const bytes = new Uint8Array(result.bytes);
  qpdfCheck(bytes);
  const fonts = fontsOf(bytes);
  assert.ok(fonts.length >= 2, fonts.join('\n'));
  for (const row of fonts) assert.match(row, /\s+yes\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$/, 'embedded: ' + row);
  const text = pdfText(bytes);
  assert.match(text, /Embedded text only/);
  assert.match(text, /홍길동/, 'the typed value is drawn');
  assert.match(text, /Note 메모/, 'the comment is drawn');
  const copy = await PDFDocument.load(bytes, { updateMetadata: false });
  assert.equal(copy.getTitle(), 'Form & 서식');
  assert.equal(copy.getForm().getTextField('name').getText(), '홍길동');
  assert.deepEqual(workingBytes(page), before);
  assert.equal(page.run('state.embedAll'), false);
  assert.equal(page.run('state.history.length'), 0);
});

test('a failed copy reports itself and leaves text written in standard fonts again', async () => {
  const page = await formPage();
  page.run('state.annos = { 0: [{ id: 902, type: "note", x: 40, y: 40, color: "#ffd84d", text: "n" }] }');
  page.run('services.bake = async () => { throw new Error("bake broke"); }');
  await page.run('savePdfA("x.pdf", true)');
  assert.deepEqual(page.toasts.at(-1), ['PDF/A failed: bake broke', true]);
  assert.equal(page.run('state.embedAll'), false);
  assert.equal(page.bridge.saved.length, 0);
});

test('the file name: the default when blank, ".pdf" added unless it ends so in any case', async () => {
  const page = await formPage();
  const CASES = [['', 'form-PDFA.pdf'], ['  ', 'form-PDFA.pdf'], ['Archive', 'Archive.pdf'], [' Archive.PDF ', 'Archive.PDF'], ['a.pdf.txt', 'a.pdf.txt.pdf']];
  for (const [typed, want] of CASES) assert.equal(page.run(`archiveName(${JSON.stringify(typed)}, baseName() + '-PDFA.pdf')`), want, JSON.stringify(typed));
});
