// A page's text lines and cells and its figures, without a display: the line and cell rules on
// text items (and on real pages read by the renderer, rotated ones too), the figure search on
// drawn pixels (charts with their labels, captions, ruled tables, frames, narrow photos, page
// backgrounds), and the body size.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { rendererContext } from './renderer-context.mjs';

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts, degrees } = require('pdf-lib');

const { ctx, run } = rendererContext();
const fn = (name) => ctx[name];
const plain = (v) => JSON.parse(JSON.stringify(v));
const near = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;

/** A text item at (x, baseline) in display space, as the renderer gives it. */
const item = (str, x, base, width, size = 10) => ({ str, width, m: [size, 0, 0, -size, x, base] });
const cellTexts = (lay) => plain(lay).lines.map((l) => l.cells.map((c) => c.text));

test('cells: 1.2 em apart two cells joined by a tab, 0.5 em one cell with a space, 0.1 em without', () => {
  const lay = (gap) => plain(fn('layoutOfItems')([item('alpha', 50, 100, 25), item('beta', 75 + gap, 100, 20)], 600, 800));
  assert.deepEqual(lay(12).lines[0].text, 'alpha\tbeta');
  assert.deepEqual(lay(12).lines[0].cells.map((c) => [c.x0, c.x1]), [[50, 75], [87, 107]]);
  assert.equal(lay(5).lines[0].text, 'alpha beta');
  assert.equal(lay(1).lines[0].text, 'alphabeta');
  assert.equal(lay(1).lines[0].cells.length, 1);
  const line = lay(5).lines[0];
  assert.ok(near(line.top, 100 - 8.6) && line.size === 10 && line.x0 === 50 && line.x1 === 100);
});

test('lines: vertical and mirrored text is left out; a superscript stays on its line; a run before the line end starts a new one', () => {
  const lay = plain(fn('layoutOfItems')([
    item('E = mc', 50, 100, 32),
    item('2', 82, 97.5, 4, 6),
    { str: 'down', width: 20, m: [0, 10, -10, 0, 300, 300] },
    { str: 'mirror', width: 20, m: [-10, 0, 0, -10, 300, 320] },
    { str: 'slant', width: 20, m: [10, 1, 0, -10, 300, 340] },
    item('   ', 10, 400, 10),
    item('next', 40, 100.5, 20),
  ], 600, 800));
  assert.deepEqual(cellTexts(lay), [['E = mc2'], ['next']]);
  assert.equal(lay.lines[0].size, 10);
});

/** A PDF of one page with text drawn by pdf-lib, rotated by `rotate` degrees. */
async function textPdf(lines, { rotate = 0, size = [400, 300], textRotate = 0 } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage(size);
  page.setRotation(degrees(rotate));
  for (const [text, x, y, s] of lines) page.drawText(text, { x, y, size: s, font, rotate: degrees(textRotate) });
  return doc.save();
}

async function layoutOfPdf(bytes) {
  ctx.__bytes = bytes;
  return plain(await run('pdfjsOpen(__bytes).then(async (d) => { const l = await pageLayout(await d.getPage(1)); d.destroy(); return l; })'));
}

test('real pages: lines in display space; on a page turned by 90° the text that reads across the screen still makes lines', async () => {
  const upright = await layoutOfPdf(await textPdf([['Quarterly report', 40, 250, 20], ['Revenue', 40, 200, 10], ['1,250', 200, 200, 10]]));
  assert.deepEqual([upright.W, upright.H], [400, 300]);
  assert.deepEqual(cellTexts(upright), [['Quarterly report'], ['Revenue', '1,250']]);
  assert.ok(near(upright.lines[0].cells[0].x0, 40, 0.01));
  assert.ok(near(upright.lines[1].base, 100, 0.01), 'baseline 200 from the bottom of a 300 pt page is 100 from its top');

  // The page is turned clockwise; text drawn turned the other way reads across the screen.
  const turned = await layoutOfPdf(await textPdf([['Across the screen', 100, 40, 12]], { rotate: 90, textRotate: 90 }));
  assert.deepEqual([turned.W, turned.H], [300, 400]);
  assert.deepEqual(cellTexts(turned), [['Across the screen']]);
  // Text that runs along the page's long side of a turned page runs down the screen: no line.
  const down = await layoutOfPdf(await textPdf([['Down the screen', 40, 150, 12]], { rotate: 90 }));
  assert.deepEqual(down.lines, []);
});

// ---- Figures on drawn pixels ----------------------------------------------------------------

/** A white page of W × H pixels (one per point) that rectangles are painted on. */
function pixelPage(W, H) {
  const data = new Uint8ClampedArray(W * H * 4).fill(255);
  return {
    data, width: W, height: H,
    rect(x, y, w, h, grey = 40) {
      for (let yy = y; yy < y + h; yy++) {
        for (let xx = x; xx < x + w; xx++) {
          const p = (yy * W + xx) * 4;
          data[p] = data[p + 1] = data[p + 2] = grey;
        }
      }
      return this;
    },
  };
}

/** A layout of single-cell lines [text, x0, top, size] (cells as wide as 0.5 em per character). */
function cellsLayout(W, H, cells) {
  return {
    W, H,
    lines: cells.map(([text, x0, top, size = 10]) => {
      const cell = { text, x0, x1: x0 + 0.5 * size * text.length, top, size };
      return { base: top + 0.86 * size, x0, x1: cell.x1, size, top, cells: [cell], text };
    }),
  };
}

const boxes = (pixels, layout) => plain(fn('figureBoxes')(pixels, layout));

test('a bar chart with its axis labels is one figure; the caption under it stays text', () => {
  const page = pixelPage(600, 800)
    .rect(100, 100, 2, 200).rect(100, 298, 300, 2) // axes
    .rect(130, 200, 40, 98).rect(200, 150, 40, 148).rect(270, 240, 40, 58).rect(340, 120, 40, 178); // bars
  const text = [
    ['2021', 135, 306, 8], ['2022', 205, 306, 8], ['2023', 275, 306, 8], ['2024', 345, 306, 8], // under the axis
    ['Sales', 75, 150, 8], // left of the axis
    ['Figure 3: Sales by year', 100, 322, 10], // the caption, close below
    ...Array.from({ length: 20 }, (_, k) => ['Body text line number ' + k + ' of the report', 60, 400 + 14 * k, 10]),
  ];
  const [chart, ...others] = boxes(page, cellsLayout(600, 800, text));
  assert.equal(others.length, 0);
  assert.equal(chart.x, 75, 'grown to the left label');
  assert.ok(chart.y <= 102 && chart.y + chart.h >= 306 + 8.8, 'grown over the year labels');
  assert.ok(chart.y + chart.h < 322, 'the caption is not pulled in');
  assert.ok(chart.x + chart.w >= 400 && chart.x + chart.w <= 403, 'to the end of the axis');
});

test('ruled tables and text frames stay text; so do rules, bullets and a photo 20 pt wide; a photo is a figure', () => {
  const page = pixelPage(600, 800);
  // A ruled table of three rows and three columns with a word in each cell.
  for (let r = 0; r <= 3; r++) page.rect(50, 100 + 30 * r, 301, 1);
  for (let c = 0; c <= 3; c++) page.rect(50 + 100 * c, 100, 1, 91);
  const tableText = [];
  for (let r = 0; r < 3; r++) for (let c = 0; c < 3; c++) tableText.push(['cell ' + r + c, 60 + 100 * c, 108 + 30 * r]);
  // A frame around a paragraph.
  page.rect(50, 250, 400, 1).rect(50, 330, 400, 1).rect(50, 250, 1, 81).rect(449, 250, 1, 81);
  const frameText = [['A framed note about the terms of the agreement', 60, 270], ['and a second line of it', 60, 290]];
  // A rule, a bullet, a photo 20 pt wide (7 grid cells of 3 pt) and a wide one.
  page.rect(50, 400, 400, 1).rect(50, 425, 5, 5).rect(51, 460, 20, 100).rect(200, 460, 150, 100, 120);
  const found = boxes(page, cellsLayout(600, 800, [...tableText, ...frameText]));
  assert.deepEqual(found, [{ x: 198, y: 459, w: 153, h: 102 }]);
  // The same table without text in it is a drawing, not a table of text.
  const empty = pixelPage(600, 800);
  for (let r = 0; r <= 3; r++) empty.rect(50, 100 + 30 * r, 301, 1);
  for (let c = 0; c <= 3; c++) empty.rect(50 + 100 * c, 100, 1, 91);
  assert.equal(boxes(empty, cellsLayout(600, 800, [])).length, 1);
});

test('a full-page background behind a page of text is not a figure; a large picture with a few words on it is', () => {
  const background = pixelPage(300, 400).rect(0, 0, 300, 400, 230);
  const many = Array.from({ length: 9 }, (_, k) => ['Line of body text ' + k, 20, 30 + 30 * k]);
  assert.deepEqual(boxes(background, cellsLayout(300, 400, many)), []);
  const picture = pixelPage(300, 400).rect(0, 0, 300, 400, 120);
  assert.equal(boxes(picture, cellsLayout(300, 400, many.slice(0, 8))).length, 1);
});

test('labels: short, not larger than 1.15 × body text, within 12 pt; each joins one figure', () => {
  const body = Array.from({ length: 6 }, (_, k) => ['Body text of the page, long enough to count', 20, 500 + 14 * k, 10]);
  const layoutWith = (label) => cellsLayout(600, 800, [...body, label]);
  const photo = () => pixelPage(600, 800).rect(100, 100, 100, 100);
  const bottom = (label) => { const [b] = boxes(photo(), layoutWith(label)); return b.y + b.h; };
  assert.ok(bottom(['left axis', 100, 213]) > 213, 'a label 12 pt below the ink (grid cells of 3 pt) joins');
  assert.equal(bottom(['left axis', 100, 214]), 201, 'one 13 pt below does not');
  assert.equal(bottom(['one two three four five', 100, 205]), 201, 'five words are too many');
  assert.equal(bottom(['Big label', 100, 205, 12]), 201, 'larger than 1.15 × the body size');
  assert.ok(bottom(['Table', 100, 205]) > 205, 'a caption word without a number is a label');
  for (const caption of ['Fig. 2', 'fig 2', 'FIGURE 12 shows', 'Table 4', 'chart 1', '그림 3', '표1', '도표 2']) {
    assert.equal(bottom([caption, 100, 205]), 201, caption + ' is a caption');
  }
  // Two photos side by side: the label between them goes to the first only.
  const pair = pixelPage(600, 800).rect(100, 100, 100, 100).rect(230, 100, 100, 100);
  const [a, b] = boxes(pair, cellsLayout(600, 800, [...body, ['mid', 207, 150]]));
  assert.ok(a.x + a.w >= 222 && b.x === 228, JSON.stringify([a, b]));
});

test('figures cover the inked grid cells; padding is clipped to the page', () => {
  const page = pixelPage(90, 90).rect(1, 1, 30, 30);
  assert.deepEqual(boxes(page, cellsLayout(90, 90, [])), [{ x: 0, y: 0, w: 33, h: 33 }]);
  assert.deepEqual(plain(fn('paddedBox')({ x: 0, y: 10, w: 33, h: 33 }, 90, 40, 3)), { x: 0, y: 7, w: 36, h: 33 });
});

test('body size: line sizes to half points weighted by text length; ties to whole sizes in ascending order, then halves as met', () => {
  const lay = (...lines) => ({ lines: lines.map(([size, text]) => ({ size, text })) });
  const body = (...layouts) => fn('bodySize')(layouts);
  assert.equal(body(), 11);
  assert.equal(body(lay([10.2, 'abcd'], [12, 'abc'])), 10);
  assert.equal(body(lay([10.7, 'abc']), lay([10.2, 'abc'], [12, 'abcdef'])), 12, 'the weights of two layouts add up');
  assert.equal(body(lay([12, 'abc'], [9, 'abc'])), 9, 'a tie between whole sizes goes to the smaller');
  assert.equal(body(lay([10.5, 'abc'], [12, 'abc'])), 12, 'whole sizes come before halves');
  assert.equal(body(lay([11.5, 'abc'], [10.5, 'abc'])), 11.5, 'halves in the order met');
  assert.equal(fn('cellBodySize')([{ size: 12.2, text: 'ab' }, { size: 9.6, text: 'cd' }]), 10);
  assert.equal(fn('cellBodySize')([]), 11);
});

test('page content: cells whose centre lies in a figure go to the picture; lines left empty go', () => {
  const layout = {
    W: 600, H: 800,
    lines: [
      { x0: 10, top: 50, size: 10, text: 'inside\toutside', cells: [{ x0: 10, x1: 40, top: 50, size: 10, text: 'inside' }, { x0: 300, x1: 340, top: 50, size: 10, text: 'outside' }] },
      { x0: 10, top: 70, size: 10, text: 'all in', cells: [{ x0: 10, x1: 40, top: 70, size: 10, text: 'all in' }] },
    ],
  };
  const out = plain(fn('layoutWithoutFigures')(layout, [{ x: 0, y: 40, w: 100, h: 50 }]));
  assert.deepEqual(out.lines.map((l) => [l.text, l.x0]), [['outside', 300]]);
  assert.equal(fn('layoutWithoutFigures')(layout, []), layout);
});
