// Exports in the real program, through their dialogs and the Save dialog: a report with a
// heading, a hyphenated paragraph, Korean text, a chart, a table of numbers and identifiers and a
// landscape page becomes a Word document, a workbook, a deck, page pictures and a text file,
// each read back by the outside tools a user's other programs stand for.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startWithScriptedDialogs, waitFor } from './harness.mjs';
import { READ_DOCX, READ_XLSX, checkPackage, pictureSize, python } from '../web/ooxml-support.mjs';

const REPORT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/export/report.pdf');

/** The words of a text, for comparing what two tools read. */
const words = (text) => text.split(/\s+/).filter(Boolean);

const dialogTitle = (t) => t.exec(() => {
  const h = document.querySelector('#scrim.show h3');
  return h ? h.textContent : null;
});

/**
 * Runs the menu command `command`, waits for its dialog `title`, clicks the radio values
 * `picks` (by name) and Export, answers the Save dialog with `file` and waits for the file.
 */
async function exportVia(s, command, title, picks, file) {
  s.answer({ save: file });
  await s.t.exec((id) => runMenu(id), command);
  await waitFor(async () => (await dialogTitle(s.t)) === title, { what: 'the dialog ' + title });
  await s.t.exec((chosen) => {
    const dlg = document.querySelector('#scrim .modal');
    for (const [name, value] of Object.entries(chosen)) dlg.querySelector(`input[name="${name}"][value="${value}"]`).click();
    dlg.querySelector('[data-act="export"]').click();
    return true;
  }, picks);
  await waitFor(() => fs.existsSync(file), { what: path.basename(file), timeout: 60000 });
}


test('a report exported to Word, Excel, PowerPoint, pictures and text', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-export-'));
  const s = await startWithScriptedDialogs({ args: [REPORT] });
  const out = (name) => path.join(dir, name);
  const cleanups = [];
  try {
    const { t } = s;
    await waitFor(() => t.exec(() => typeof state === 'object' && state.name === 'report.pdf' && state.numPages === 2 && typeof MODEL !== 'undefined'),
      { what: 'the report', timeout: 30000 });
    const reference = execFileSync('pdftotext', [REPORT, '-'], { encoding: 'utf8' });

    // Word, editable text (the first layout, preselected), all pages.
    await exportVia(s, 'export', 'Export to Office', { exPages: 'all' }, out('report.docx'));
    const docx = checkPackage(fs.readFileSync(out('report.docx')), 'report.docx');
    cleanups.push(docx.cleanup);
    const word = python(READ_DOCX, docx.file);
    const paras = word.paragraphs.filter((p) => p.text.trim() || p.pictures).map((p) => [p.text, p.outline, p.pictures]);
    assert.deepEqual(paras, [
      ['Annual Report 2024', 0, 0],
      ['Results', 1, 0],
      ['The company grew its international sales by a third this year, and its costs fell again.', null, 0],
      ['한국어 문장은 줄이 바뀌어도 한 문단으로 이어집니다.', null, 0],
      ['', null, 1],
      ['Figure 1: Revenue by year', null, 0],
      ['The board met four times and approved the accounts of the year in full.', null, 0],
      ['Appendix Figures are in thousands.', null, 0],
      ['Grouped words', 0, 0],
    ]);
    assert.deepEqual(word.tables.map((rows) => rows.map((r) => r.map((c) => c.text + (c.align === 'RIGHT (2)' ? ' >' : '')))), [[
      ['Item', 'Amount', 'Code'], ['Widgets', '1,234.50 >', '007'], ['Refund', '(300) >', '4111111111111111'],
      ['Won', '₩12,000 >', '1234567890123456789'],
    ]]);
    assert.deepEqual(word.section.orient, 'PORTRAIT (0)');
    const chart = docx.parts.find((p) => p.startsWith('word/media/figure'));
    const [pw, ph] = pictureSize(path.join(docx.dir, chart));
    assert.ok(pw > 600 && pw < 700 && ph > 330 && ph < 380, 'the chart cut at twice the page scale: ' + pw + '×' + ph);
    // Every word the PDF's text holds is in the document (the hyphenated one mended).
    const written = new Set(words([...word.paragraphs.map((p) => p.text), ...word.tables.flat(2).map((c) => c.text)].join(' ')));
    const missing = words(reference).filter((w) => !written.has(w));
    assert.deepEqual(missing, ['2021', '2022', '2023'], 'only the chart labels (inside its picture; 2024 is in the heading) are not words of the document');

    // Excel, one sheet per page.
    await exportVia(s, 'export', 'Export to Office', { exFormat: 'xlsx', exLayout: 'sheets', exPages: 'all' }, out('report.xlsx'));
    const xlsx = checkPackage(fs.readFileSync(out('report.xlsx')), 'report.xlsx');
    cleanups.push(xlsx.cleanup);
    const [sheet1, sheet2] = python(READ_XLSX, xlsx.file);
    assert.deepEqual([sheet1.name, sheet2.name], ['Page 1', 'Page 2']);
    const byText = Object.fromEntries(Object.values(sheet1.cells).map(([v, type]) => [String(v), type]));
    assert.equal(byText['1234.5'], 'n');
    assert.equal(byText['-300'], 'n');
    assert.equal(byText['12000'], 'n');
    assert.equal(byText['4111111111111111'], 's', 'a card number stays text');
    assert.equal(byText['1234567890123456789'], 's');
    assert.equal(byText['007'], 's');
    assert.equal(byText['Annual Report 2024'], 's');
    assert.equal(sheet1.images.length, 1, 'the chart is anchored on the sheet');
    assert.deepEqual(sheet2.images, []);

    // PowerPoint, editable.
    await exportVia(s, 'export', 'Export to Office', { exFormat: 'pptx', exLayout: 'edit', exPages: 'all' }, out('report.pptx'));
    const pptx = checkPackage(fs.readFileSync(out('report.pptx')), 'report.pptx');
    cleanups.push(pptx.cleanup);
    assert.deepEqual(pictureSize(path.join(pptx.dir, 'ppt/media/page1.png')), [1190, 1684]);
    assert.ok(pptx.parts.includes('ppt/media/page1-fig1.png'));
    const slide1 = fs.readFileSync(path.join(pptx.dir, 'ppt/slides/slide1.xml'), 'utf8');
    const boxes = [...slide1.matchAll(/<a:t>([^<]*)<\/a:t>/g)].map((m) => m[1]);
    assert.ok(boxes.includes('Annual Report 2024') && boxes.includes('1,234.50') && boxes.includes('한국어 문장은 줄이 바뀌어도'), boxes.join('|'));
    assert.ok(!boxes.includes('2021'), 'the chart labels are in the chart picture');
    assert.match(fs.readFileSync(path.join(pptx.dir, 'ppt/presentation.xml'), 'utf8'), /<p:sldSz cx="7556500" cy="10693400"\/>/);

    // Pictures: the current page as PNG at 150 dpi (the preselected choices).
    await exportVia(s, 'pageImages', 'Export pages as pictures', { piFormat: 'png', piDpi: '150', piPages: 'current' }, out('page.png'));
    assert.deepEqual(pictureSize(out('page.png')), [1240, 1755]);
    // Both pages as JPEG at 72 dpi: one zip.
    await exportVia(s, 'pageImages', 'Export pages as pictures', { piFormat: 'jpeg', piDpi: '72', piPages: 'all' }, out('pages.zip'));
    const listed = execFileSync('unzip', ['-l', out('pages.zip')], { encoding: 'utf8' });
    assert.match(listed, /report-p1\.jpg/);
    assert.match(listed, /report-p2\.jpg/);
    execFileSync('unzip', ['-q', out('pages.zip'), '-d', out('pictures')]);
    assert.deepEqual(pictureSize(out('pictures/report-p2.jpg')), [842, 595]);

    // Text: valid UTF-8, the words of pdftotext, page by page.
    s.answer({ save: out('report.txt') });
    await t.exec(() => runMenu('text'));
    await waitFor(() => fs.existsSync(out('report.txt')), { what: 'the text file', timeout: 60000 });
    const raw = fs.readFileSync(out('report.txt'));
    const text = new TextDecoder('utf-8', { fatal: true }).decode(raw);
    assert.match(text, /^=== Page 1 ===\n/);
    assert.match(text, /\n\n=== Page 2 ===\n/);
    // pdftotext mends a word hyphenated at a line end; the text file keeps the lines as they are.
    assert.deepEqual(words(text.replace(/=== Page \d ===/g, '').replace(/([A-Za-z])-\n([a-z])/g, '$1$2')), words(reference));
    await waitFor(() => t.exec(() => document.getElementById('toast').textContent === 'Text extracted'), { what: 'the toast' });

    // A page turned while an export runs: the export holds the page as it was when asked for,
    // the turn follows it.
    s.answer({ save: out('upright.docx') });
    await t.exec(() => {
      state.selected = new Set([0]);
      exportOffice('docx', 'image', [0]);
      rotate(90);
      return true;
    });
    await waitFor(() => fs.existsSync(out('upright.docx')), { what: 'the Word file of pictures', timeout: 60000 });
    const upright = checkPackage(fs.readFileSync(out('upright.docx')), 'upright.docx');
    cleanups.push(upright.cleanup);
    const [picture] = python(READ_DOCX, upright.file).pictures;
    assert.ok(picture.cx < picture.cy, 'the page picture is upright');
    assert.deepEqual(pictureSize(path.join(upright.dir, 'word/media/page1.png')), [1190, 1684]);
    await waitFor(() => t.exec(() => state.edits === 1 && state.pages[0].w1 > state.pages[0].h1), { what: 'the turned page' });
  } finally {
    for (const c of cleanups) c();
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
