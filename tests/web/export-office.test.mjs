// The Office writers without a display, on page material made here: the number rule, column
// names, Word paragraphs, headings, tables and pictures, Excel rows, columns, numbers and
// anchors, PowerPoint slide sizes and text boxes; every package checked by unzip, xmllint and,
// for Word and Excel, by python-docx and openpyxl.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pageContext, evalIn } from './page-context.mjs';
import { makePng } from './svg-support.mjs';
import { READ_DOCX, READ_XLSX, checkPackage, pictureSize, python } from './ooxml-support.mjs';

const ctx = pageContext();
const fn = (name) => evalIn(ctx, name);
const plain = (v) => JSON.parse(JSON.stringify(v));
const EMU = 12700;

/** A line of the page layout: cells [text, x0, x1] at a baseline, all of one size. */
function line(base, size, ...cells) {
  const top = base - 0.86 * size;
  const list = cells.map(([text, x0, x1]) => ({ text, x0, x1, size, top }));
  return { base, size, top, x0: list[0].x0, x1: list[list.length - 1].x1, cells: list, text: list.map((c) => c.text).join('\t') };
}
const layout = (lines, W = 595, H = 842) => ({ W, H, lines });
const figure = (x, y, w, h, colour = [40, 90, 200]) => ({ x, y, w, h, png: makePng(Math.round(2 * w), Math.round(2 * h), () => [...colour, 255]) });

test('numbers: at most 15 significant digits and thousands groups of three; codes, telephone numbers and identifiers stay text', () => {
  const cases = [
    ['1,234.50', 1234.5], ['(300)', -300], ['₩12,000', 12000], ['$ 1,000,000', 1000000], ['-1,234', -1234], ['+7', 7],
    ['0.5', 0.5], ['12.0', 12], ['€ 3.25', 3.25], ['(1,000.5)', -1000.5], ['1 234 567', 1234567], ['123456789012345', 123456789012345],
    ['007', null], ['010-1234-5678', null], ['02 555 1234', null], ['555 1234', null], ['4111111111111111', null],
    ['1234567890123456789', null], ['12,34', null], ['1,2345', null], ['1,234,56', null], ['1.2.3', null], ['.5', null],
    ['5.', null], ['12%', null], ['abc', null], ['', null], ['1,234.567,8', null], ['0.1234567890123456', null],
  ];
  for (const [text, value] of cases) assert.equal(fn('cellNumber')(text), value, JSON.stringify(text));
});

test('column names: bijective base 26', () => {
  assert.deepEqual([0, 25, 26, 27, 51, 52, 701, 702].map(fn('colName')), ['A', 'Z', 'AA', 'AB', 'AZ', 'BA', 'ZZ', 'AAA']);
});

test('Word paragraphs: headings by size, hyphenated ends mended, Korean lines joined by a space, other sizes and far lines apart', () => {
  const lines = [
    line(80, 17.6, ['Title', 72, 130]),
    line(110, 13.75, ['Section', 72, 130]),
    line(130, 11, ['The inter-', 72, 120]), line(144, 11, ['national trade', 72, 150]), line(158, 11, ['grew.', 72, 100]),
    line(186, 11, ['한국어 문장은', 72, 140]), line(200, 11, ['이어집니다', 72, 130]),
    line(240, 11, ['Far below', 72, 120]),
    line(254, 11, ['Indented far', 160, 220]),
    line(268, 11, ['Name', 72, 100], ['Score', 200, 230]), line(282, 11, ['Kim', 72, 90], ['90', 200, 210]),
    line(296, 11, ['Upper-', 72, 110]), line(310, 11, ['Case', 72, 100]),
  ];
  const paragraphs = plain(fn('docxParagraphs')(layout(lines), 11));
  assert.deepEqual(paragraphs.map((p) => [p.text, p.level]), [
    ['Title', 1], ['Section', 2], ['The international trade grew.', 0], ['한국어 문장은 이어집니다', 0], ['Far below', 0],
    ['Indented far', 0], ['Name\tScore', 0], ['Kim\t90', 0], ['Upper- Case', 0],
  ]);
  assert.equal(paragraphs[2].bottom, 158 + 3.3);
  assert.equal(fn('headingLevel')(16.4, 10), 1);
  assert.equal(fn('headingLevel')(13, 10), 2);
  assert.equal(fn('headingLevel')(12.4, 10), 0);
});

test('Word text layout: headings, body capped at 14 pt, tables, figures where they sit, page breaks; python-docx reads it', async (t) => {
  const page1 = layout([
    line(80, 26, ['Report title', 72, 250]),
    line(110, 20, ['Subtitle', 72, 250]),
    line(120, 16, ['A large body line that stays body text', 72, 400]),
    line(150, 11, ['Intro text.', 72, 140]),
    line(400, 11, ['Item', 72, 100], ['Amount', 300, 340], ['Note', 450, 480]),
    line(414, 11, ['Widgets', 72, 110], ['1,234.50', 300, 340]),
    line(428, 11, ['Gadgets', 72, 110], ['(300)', 300, 330], ['007', 450, 470]),
    line(500, 11, ['After the table.', 72, 160]),
  ]);
  const page2 = layout([line(100, 16, ['Second page, larger text', 72, 300])]);
  const pages = [
    { lay: page1, figs: [figure(100, 200, 200, 100), figure(40, 600, 700, 100, [200, 40, 40])] },
    { lay: page2, figs: [] },
  ];
  const bytes = await fn('docxTextPackage')(pages, 16);
  const pkg = checkPackage(bytes, 'report.docx');
  t.after(pkg.cleanup);
  assert.deepEqual(pkg.parts, ['[Content_Types].xml', '_rels/.rels', 'word/_rels/document.xml.rels', 'word/document.xml', 'word/media/figure1.png', 'word/media/figure2.png']);
  const doc = python(READ_DOCX, pkg.file);
  const paras = doc.paragraphs.map((p) => [p.text, p.outline, p.bold[0] || false, p.sizes[0] || null, p.pictures]);
  // Body size 16 here: 26 pt (1.6 × 16) is a heading of level 1 (outline 0), 20 pt of level 2;
  // the 16 pt lines are body text written at 14 pt. The figure at 200 pt stands before the
  // table below it; the one at 600 pt, below everything, ends the page.
  assert.deepEqual(paras, [
    ['Report title', 0, true, 26, 0],
    ['Subtitle', 1, true, 20, 0],
    ['A large body line that stays body text', null, false, 14, 0],
    ['Intro text.', null, false, 11, 0],
    ['', null, false, null, 1],
    ['', null, false, null, 0], // the paragraph after the table
    ['After the table.', null, false, 11, 0],
    ['', null, false, null, 1],
    ['\n', null, false, null, 0], // the page break
    ['Second page, larger text', null, false, 14, 0],
  ]);
  assert.match(fs.readFileSync(path.join(pkg.dir, 'word/document.xml'), 'utf8'), /<w:pPr><w:keepNext\/><w:spacing w:before="240" w:after="120"\/><w:outlineLvl w:val="0"\/><\/w:pPr>/);
  assert.equal(doc.paragraphs[0].keep, true);
  assert.deepEqual(doc.tables, [[
    [{ text: 'Item', align: null }, { text: 'Amount', align: null }, { text: 'Note', align: null }],
    [{ text: 'Widgets', align: null }, { text: '1,234.50', align: 'RIGHT (2)' }, { text: '', align: null }],
    [{ text: 'Gadgets', align: null }, { text: '(300)', align: 'RIGHT (2)' }, { text: '007', align: null }],
  ]]);
  const textWidth = (Math.round(595 * 20) - 2880) / 20;
  assert.deepEqual(doc.pictures, [
    { cx: 200 * EMU, cy: 100 * EMU },
    { cx: Math.round(textWidth * EMU), cy: Math.round(100 * (textWidth / 700) * EMU) },
  ], 'a narrow figure keeps its size, a wide one is scaled to the text width');
  assert.deepEqual(doc.section, { w: 595 * 20 * 635, h: 842 * 20 * 635, orient: 'PORTRAIT (0)', margins: [1440 * 635, 1440 * 635] });
  assert.deepEqual(pictureSize(path.join(pkg.dir, 'word/media/figure1.png')), [400, 200]);
  const xml = fs.readFileSync(path.join(pkg.dir, 'word/document.xml'), 'utf8');
  assert.match(xml, /<w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="A0A4AE"\/>/);
  assert.match(xml, /<w:gridCol w:w="3006"\/><w:gridCol w:w="3006"\/><w:gridCol w:w="3006"\/>/, 'floor(9020 ÷ 3) twips per column');
});

test('Word: an empty export says so; a landscape first page gives a landscape section; hostile text is escaped', async (t) => {
  const empty = checkPackage(await fn('docxTextPackage')([{ lay: layout([], 842, 595), figs: [] }, { lay: layout([]), figs: [] }], 11), 'empty.docx');
  t.after(empty.cleanup);
  const read = python(READ_DOCX, empty.file);
  assert.deepEqual(read.paragraphs.map((p) => [p.text, p.sizes[0]]), [['(No text or figures found in this PDF — try the “Exact look” layout.)', 11]]);
  assert.equal(read.section.orient, 'LANDSCAPE (1)');
  assert.deepEqual([read.section.w, read.section.h], [842 * 20 * 635, 595 * 20 * 635]);

  const hostile = 'a<b>&"c"\u0001\u0008\uFFFE</w:t></w:r>\tend';
  const pkg = checkPackage(await fn('docxTextPackage')([{ lay: layout([line(100, 11, [hostile, 72, 300])]), figs: [] }], 11), 'hostile.docx');
  t.after(pkg.cleanup);
  assert.deepEqual(python(READ_DOCX, pkg.file).tables, [[[{ text: 'a<b>&"c"</w:t></w:r>', align: null }, { text: 'end', align: null }]]]);
});

test('Word image layout: one picture per page fitted into the first page, page breaks from the second page on', async (t) => {
  const pages = [
    { W: 595, H: 842, png: makePng(1190, 1684, () => [255, 255, 255, 255]) },
    { W: 842, H: 595, png: makePng(1684, 1190, () => [255, 255, 255, 255]) },
  ];
  const pkg = checkPackage(await fn('docxImagePackage')(pages), 'pages.docx');
  t.after(pkg.cleanup);
  const doc = python(READ_DOCX, pkg.file);
  assert.deepEqual(doc.paragraphs.map((p) => [p.pictures, p.align]), [[1, 'CENTER (1)'], [1, 'CENTER (1)']]);
  const fit1 = Math.min(559 / 595, 806 / 842);
  const fit2 = Math.min(559 / 842, 806 / 595);
  assert.deepEqual(doc.pictures, [
    { cx: Math.round(595 * fit1 * EMU), cy: Math.round(842 * fit1 * EMU) },
    { cx: Math.round(842 * fit2 * EMU), cy: Math.round(595 * fit2 * EMU) },
  ]);
  assert.deepEqual(doc.section.margins, [360 * 635, 360 * 635]);
  const xml = fs.readFileSync(path.join(pkg.dir, 'word/document.xml'), 'utf8');
  assert.equal((xml.match(/<w:pageBreakBefore\/>/g) || []).length, 1);
  assert.match(fs.readFileSync(path.join(pkg.dir, 'word/_rels/document.xml.rels'), 'utf8'), /Id="rIdImg2"[^>]*Target="media\/page2.png"/);
});

test('Excel rows and columns: table cells that overlap or touch share a column, a 3 pt gap starts another; a prose line lands where it starts', () => {
  const lay = layout([
    line(100, 10, ['Name', 50, 80], ['Qty', 150, 170]),
    line(114, 10, ['Kimberley', 50, 95], ['12', 172, 180]), // touches Qty's column within 2 pt
    line(128, 10, ['Lee', 50, 70], ['7', 183, 190]), // 3 pt past the column: a new one
    line(160, 10, ['A paragraph between the tables starts here', 151, 400]),
  ]);
  const rows = plain(fn('layoutRows')(lay));
  assert.deepEqual(plain(lay.cols), [[50, 95], [150, 180], [183, 190]]);
  assert.deepEqual(rows.map((r) => r.vals), [
    ['Name', 'Qty'], ['Kimberley', '12'], ['Lee', null, '7'],
    [null, 'A paragraph between the tables starts here'],
  ]);
  const prose = layout([line(100, 10, ['Only prose', 72, 200])], 300, 400);
  fn('layoutRows')(prose);
  assert.deepEqual(plain(prose.cols), [[0, 300]]);
});

test('Excel page rows: a figure 60 pt tall keeps four rows free; a visible gap leaves an empty row; all pages in one sheet are two rows apart', () => {
  const lay = layout([line(100, 10, ['Above', 72, 120]), line(200, 10, ['Below', 72, 120]), line(214, 10, ['Next', 72, 120])]);
  const rows = plain(fn('pageRows')(lay, [{ x: 72, y: 120, w: 100, h: 60, png: [] }]));
  assert.deepEqual(rows.map((r) => (r === null ? '·' : r.fig ? 'fig@' + r.col : r.vals.join('|'))), ['Above', 'fig@0', '·', '·', '·', '·', 'Below', 'Next']);
  const gap = plain(fn('pageRows')(layout([line(100, 10, ['a', 72, 80]), line(123, 10, ['b', 72, 80]), line(145, 10, ['c', 72, 80])])));
  assert.deepEqual(gap.map((r) => (r ? r.vals[0] : '·')), ['a', '·', 'b', 'c'], 'more than 2.2 × the size below the row before');
  const sheets = plain(fn('xlsxSheets')([{ lay: layout([line(100, 10, ['p1', 72, 80])]), figs: [], number: 1 }, { lay: layout([line(100, 10, ['p2', 72, 80])]), figs: [], number: 2 }], 'one'));
  assert.deepEqual(sheets.map((s) => [s.name, s.rows.map((r) => (r ? r.vals[0] : '·'))]), [['All pages', ['p1', '·', '·', 'p2']]]);
});

test('Excel workbook: numbers numeric, identifiers text, widths, pictures anchored at their rows; openpyxl reads it', async (t) => {
  const page1 = layout([
    line(100, 11, ['Item', 72, 100], ['Amount', 300, 340], ['Card', 400, 480]),
    line(114, 11, ['Widgets', 72, 110], ['1,234.50', 300, 340], ['4111111111111111', 400, 480]),
    line(128, 11, ['Refund', 72, 110], ['(300)', 300, 330], ['007', 400, 420]),
    line(142, 11, ['Won', 72, 110], ['₩12,000', 300, 340], ['1234567890123456789', 400, 480]),
    line(300, 11, ['A note of more than sixty characters that makes the first column wide enough', 72, 500]),
  ]);
  const pages = [
    { lay: page1, figs: [figure(300, 160, 120, 60)], number: 3 },
    { lay: layout([line(100, 11, ['Second <sheet> & "more"', 72, 200])]), figs: [], number: 4 },
  ];
  const pkg = checkPackage(await fn('xlsxPackage')(pages, 'sheets'), 'book.xlsx');
  t.after(pkg.cleanup);
  assert.ok(pkg.parts.includes('xl/drawings/drawing1.xml') && pkg.parts.includes('xl/media/image1.png'));
  assert.ok(!pkg.parts.includes('xl/worksheets/_rels/sheet2.xml.rels'), 'a sheet without figures has no relationships part');
  assert.doesNotMatch(fs.readFileSync(path.join(pkg.dir, 'xl/worksheets/sheet2.xml'), 'utf8'), /<drawing/);
  const [first, second] = python(READ_XLSX, pkg.file);
  assert.equal(first.name, 'Page 3');
  assert.equal(second.name, 'Page 4');
  assert.deepEqual(first.cells.B2, [1234.5, 'n']);
  assert.deepEqual(first.cells.B3, [-300, 'n']);
  assert.deepEqual(first.cells.B4, [12000, 'n']);
  assert.deepEqual(first.cells.C2, ['4111111111111111', 's'], 'a card number keeps all its digits');
  assert.deepEqual(first.cells.C3, ['007', 's']);
  assert.deepEqual(first.cells.C4, ['1234567890123456789', 's']);
  assert.deepEqual(first.images.map((i) => [i.row, i.col]), [[4, 1]], 'the picture at its row, in the column where it starts');
  const drawing = fs.readFileSync(path.join(pkg.dir, 'xl/drawings/drawing1.xml'), 'utf8');
  assert.match(drawing, /<xdr:ext cx="1524000" cy="762000"\/>/);
  // The picture's row (5) and the four rows it covers stay free; the note follows after a gap row.
  assert.deepEqual(Object.keys(first.cells).filter((k) => /^A/.test(k)), ['A1', 'A2', 'A3', 'A4', 'A11']);
  assert.equal(first.widths.A, 62, 'the longest text counted up to 60 characters, + 2');
  assert.equal(first.widths.B, 10, 'Amount and 1,234.50 are 8 characters');
  assert.deepEqual(second.cells.A1, ['Second <sheet> & "more"', 's']);
  assert.deepEqual(pictureSize(path.join(pkg.dir, 'xl/media/image1.png')), [240, 120]);
});

test('PowerPoint: slide size from the first page, clamped; later pages fitted and centred; run sizes kept in range', async (t) => {
  assert.deepEqual(plain(fn('slideSize')(595, 842)), [7556500, 10693400]);
  assert.deepEqual(plain(fn('slideSize')(80 * 72, 600)), [51206400, 7620000]);
  assert.deepEqual(plain(fn('slideSize')(20, 20)), [914400, 914400]);
  const fit = plain(fn('slideFit')(7556500, 10693400, 842, 595));
  assert.ok(Math.abs(fit.s - 7556500 / (842 * EMU)) < 1e-12);
  assert.equal(fit.ox, 0);
  assert.equal(fit.oy, Math.round((10693400 - 595 * EMU * fit.s) / 2));
  assert.equal(fn('slideFontSize')(6, 0.5), 300);
  assert.equal(fn('slideFontSize')(0.5, 0.5), 100);
  assert.equal(fn('slideFontSize')(72, 100), 400000);

  const bg = makePng(20, 20, () => [255, 255, 255, 255]);
  const pages = [
    { W: 595, H: 842, bg, figs: [figure(100, 100, 50, 40)], lay: layout([line(100, 12, ['Hello', 72, 110], ['<World & "you">', 300, 400])]) },
    { W: 842, H: 595, bg, figs: [], lay: layout([], 842, 595) },
  ];
  const pkg = checkPackage(await fn('pptxPackage')(pages), 'deck.pptx');
  t.after(pkg.cleanup);
  assert.deepEqual(pkg.parts.filter((p) => !p.endsWith('.rels')), [
    '[Content_Types].xml', 'ppt/media/page1-fig1.png', 'ppt/media/page1.png', 'ppt/media/page2.png', 'ppt/presentation.xml',
    'ppt/slideLayouts/slideLayout1.xml', 'ppt/slideMasters/slideMaster1.xml', 'ppt/slides/slide1.xml', 'ppt/slides/slide2.xml', 'ppt/theme/theme1.xml',
  ]);
  const read = (p) => fs.readFileSync(path.join(pkg.dir, p), 'utf8');
  assert.match(read('ppt/presentation.xml'), /<p:sldIdLst><p:sldId id="256" r:id="rId3"\/><p:sldId id="257" r:id="rId4"\/><\/p:sldIdLst><p:sldSz cx="7556500" cy="10693400"\/>/);
  const slide1 = read('ppt/slides/slide1.xml');
  assert.match(slide1, /<p:cNvPr id="2" name="Page"\/>.*<a:off x="0" y="0"\/><a:ext cx="7556500" cy="10693400"\/>/);
  assert.match(slide1, /<p:cNvPr id="3" name="Page"\/>.*r:embed="rId3".*<a:off x="1270000" y="1270000"\/><a:ext cx="635000" cy="508000"\/>/);
  assert.match(slide1, /<p:cNvPr id="4" name="Text 4"\/>.*sz="1200".*<a:t>Hello<\/a:t>/);
  assert.match(slide1, /<a:t>&lt;World &amp; &quot;you&quot;&gt;<\/a:t>/);
  assert.match(read('ppt/slides/_rels/slide1.xml.rels'), /Id="rId3"[^>]*Target="..\/media\/page1-fig1.png"/);
  const slide2 = read('ppt/slides/slide2.xml');
  const s2 = 7556500 / (842 * EMU);
  assert.match(slide2, new RegExp('<a:off x="0" y="' + Math.round((10693400 - 595 * EMU * s2) / 2) + '"/><a:ext cx="7556500" cy="' + Math.round(595 * EMU * s2) + '"/>'));
  assert.match(read('ppt/theme/theme1.xml'), /<a:clrScheme name="Tarvo"><a:dk1><a:sysClr val="windowText" lastClr="000000"\/>/);
  assert.match(read('[Content_Types].xml'), /PartName="\/ppt\/slides\/slide2.xml" ContentType="application\/vnd.openxmlformats-officedocument.presentationml.slide\+xml"/);
});

test('plain text lines: a new line where the baseline moves by more than 3, spaces between items unless a line ends there', () => {
  const it = (str, y, hasEOL = false) => ({ str, transform: [1, 0, 0, 1, 0, y], hasEOL });
  assert.deepEqual(plain(fn('pageTextLines')([
    it('Hello', 700), it('world', 701), it('', 701, true), it('Next line', 680, true), it('sub', 677.5), it('', 650, true),
  ])), ['Hello world', 'Next linesub']);
  assert.deepEqual(plain(fn('pageTextLines')([])), []);
  assert.deepEqual(plain(fn('pageTextLines')([it('a', 10, true), it(' ', 30), it('b', 50)])), ['a', '', 'b']);
  assert.equal(fn('pictureName')('report', 6, 120, false), 'report-p007.png');
  assert.equal(fn('pictureName')('report', 6, 120, true), 'report-p007.jpg');
  assert.equal(fn('pictureName')('report', 0, 9, false), 'report-p1.png');
});
