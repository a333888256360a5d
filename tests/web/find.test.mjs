// Find: the tolerant pattern, the rough glyph widths and the match boxes as pure functions, and
// the search on real documents through the page's own renderer (runs split over several text
// items, a page turned by 90°, Korean written together or apart, generations, wrap-around).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { findRegex, matchRanges } from '../../web/src/find/pattern.js';
import { cumWidths, glyphW, textIndexFromItems, textRects } from '../../web/src/find/text-index.js';
import { documentPage, openBytes } from './document-context.mjs';
import { root } from './page-context.mjs';

const NAV = path.join(root, 'tests/fixtures/nav');

test('the pattern: words apart or together, CJK spacing, literal specials, match case', () => {
  const cases = [
    // [query, match case, text, the matched texts]
    ['a+b', false, 'sum a+b, aab, a+bb', ['a+b', 'a+b']],
    ['(x)', false, 'f(x) = x', ['(x)']],
    ['a.c', false, 'abc a.c', ['a.c']],
    ['[1]', false, 'see [1] and 1', ['[1]']],
    ['x|y', false, 'x y x|y', ['x|y']],
    ['c:\\path', false, 'in c:\\path now', ['c:\\path']],
    ['portable document', false, 'a portable\ndocument, portabledocument, portable   document', ['portable\ndocument', 'portabledocument', 'portable   document']],
    ['  alpha  ', false, 'Alpha', ['Alpha']],
    ['PDF', true, 'PDF and pdf', ['PDF']],
    ['PDF', false, 'PDF and pdf', ['PDF', 'pdf']],
    ['대한 민국', false, '대한민국 대한 민국 대한\n민국', ['대한민국', '대한 민국', '대한\n민국']],
    ['대한민국', false, '대 한 민 국', ['대 한 민 국']],
    ['서울시', false, '서울 시', ['서울 시']],
    ['ab', false, 'a b', []],
    ['漢字', false, '漢 字', ['漢 字']],
  ];
  for (const [query, cs, text, expected] of cases) {
    const re = findRegex(query, cs);
    assert.deepEqual(matchRanges(re, text).map(({ a, b }) => text.slice(a, b)), expected, `${query} in ${JSON.stringify(text)}`);
  }
  for (const blank of ['', '   ', '\n\t']) assert.equal(findRegex(blank, false), null);
});

test('rough glyph widths: classes, and a surrogate pair counted once', () => {
  assert.deepEqual(['가', '漢', 'Ａ', ' ', 'i', '(', 'm', '@', 'Q', '7', 'x', 'é'].map(glyphW),
    [1, 1, 1, 0.28, 0.3, 0.3, 0.85, 0.85, 0.64, 0.64, 0.52, 0.52]);
  // "a𝑝b": 𝑝 is two UTF-16 units; its second half adds nothing, so the offsets of the page
  // text (UTF-16) line up with the widths.
  const cw = cumWidths('a\u{1D45D}b');
  assert.equal(cw.length, 5);
  assert.deepEqual(cw.map((w) => Math.round(w * 100) / 100), [0, 0.52, 1.04, 1.04, 1.56]);
  assert.deepEqual(cumWidths('大한'), [0, 1, 2]);
});

test('match boxes: a one-character match has width, the end is after the last character, rotated runs turn', () => {
  // One run "abcd" 40 pt wide at (100, 200) in displayed space, glyphs 10 pt high, upright.
  const upright = textIndexFromItems([{ str: 'abcd', width: 40, transform: [10, 0, 0, 10, 100, 200], hasEOL: true }], [1, 0, 0, -1, 0, 500]);
  assert.equal(upright.str, 'abcd\n');
  const [one] = textRects(upright, 1, 2);
  assert.ok(Math.abs(one.x - 110) < 1e-9 && Math.abs(one.w - 10) < 1e-9, JSON.stringify(one));
  // Top at 0.92 em above the baseline (y = 300 displayed), bottom 0.22 em below it.
  assert.ok(Math.abs(one.y - (300 - 9.2)) < 1e-9 && Math.abs(one.h - 11.4) < 1e-9, JSON.stringify(one));
  const [all] = textRects(upright, 0, 4);
  assert.ok(Math.abs(all.x - 100) < 1e-9 && Math.abs(all.w - 40) < 1e-9);
  // A run turned by 90° (reading downwards on screen): the box is tall and narrow.
  const turned = textIndexFromItems([{ str: 'abcd', width: 40, transform: [0, 10, -10, 0, 200, 100] }], [1, 0, 0, -1, 0, 500]);
  const [down] = textRects(turned, 0, 2);
  assert.ok(down.h > down.w, JSON.stringify(down));
  assert.ok(Math.abs(down.h - 20) < 1e-9, JSON.stringify(down));
  // A match across two runs gives one box per run; runs without width give none.
  const two = textIndexFromItems([
    { str: 'Port', width: 30, transform: [10, 0, 0, 10, 0, 0] },
    { str: 'able', width: 28, transform: [10, 0, 0, 10, 30, 0] },
    { str: 'zero', width: 0, transform: [10, 0, 0, 10, 0, 40] },
  ], [1, 0, 0, 1, 0, 0]);
  assert.equal(two.str, 'Portablezero');
  assert.equal(textRects(two, 0, 8).length, 2);
  assert.deepEqual(textRects(two, 8, 12), []);
});

/** A value of the page, as the test runner's own (arrays and objects of the page's context
 *  are not reference-equal to the runner's). */
const json = (page, expr) => JSON.parse(page.run(`JSON.stringify(${expr})`));

/** The page with find.pdf open and the find bar's field holding `query`. */
async function searched(page, query, { cs = false } = {}) {
  page.run('findState').cs = cs;
  page.run('$("findBar")').hidden = false;
  page.run('$("findQ")').value = query;
  await page.run('runFind')();
  return { count: page.run('$("findCnt").textContent'), hits: json(page, 'findState.hits.map((h) => h.i)') };
}

test('search over a document: counts, pages, Korean spacing, rotated page, marks and wrap-around', async () => {
  const page = await openBytes(documentPage(), fs.readFileSync(path.join(NAV, 'find.pdf')), 'find.pdf');
  const cases = [
    // [query, match case, count shown, pages of the hits]
    ['portable', false, '1 / 2', [0, 0]],
    ['portable document', false, '1 / 1', [0]],
    ['a+b', false, '1 / 1', [0]],
    ['(x)', false, '1 / 1', [0]],
    ['PDF', true, '1 / 1', [0]],
    ['pdf', false, '1 / 2', [0, 0]],
    ['rotated words', false, '1 / 1', [1]],
    ['대한 민국', false, '1 / 2', [2, 2]],
    ['서울 특별시', false, '1 / 1', [2]],
    ['nowhere', false, 'No results', []],
    ['   ', false, '', []],
  ];
  for (const [query, cs, count, pages] of cases) {
    assert.deepEqual(await searched(page, query, { cs }), { count, hits: pages }, query);
  }
  // "Portable" drawn as two runs is one hit with one box per run; the line break between
  // "portable" and "document" still matches.
  await searched(page, 'portable');
  assert.equal(page.run('findState.hits[0].rects.length'), 2);

  // Marks: every hit's boxes on its page at the zoom, the shown one set apart; stepping wraps.
  await searched(page, 'pdf');
  const marks = () => json(page, '[...state.pages[0].findLayer.querySelectorAll(".fmark")].map((m) => m.className)');
  assert.deepEqual(marks(), ['fmark cur', 'fmark']);
  page.run('stepFind(1)');
  assert.deepEqual([page.run('$("findCnt").textContent'), marks()], ['2 / 2', ['fmark', 'fmark cur']]);
  page.run('stepFind(1)');
  assert.equal(page.run('$("findCnt").textContent'), '1 / 2');
  page.run('stepFind(-1)');
  assert.equal(page.run('$("findCnt").textContent'), '2 / 2');
  const k = page.run('state.scale');
  const rect = json(page, 'findState.hits[1].rects[0]');
  const mark = page.run('state.pages[0].findLayer.querySelector(".fmark.cur").style');
  assert.equal(parseFloat(mark.left), rect.x * k);
  assert.ok(rect.w > 20 && rect.h > 10, JSON.stringify(rect));

  // The rotated page's hit lies over its text, turned: taller than wide, inside the page.
  await searched(page, 'rotated words here');
  const turned = json(page, 'findState.hits[0].rects[0]');
  const size = json(page, '[state.pages[1].w1, state.pages[1].h1]');
  assert.deepEqual(size, [300, 400]);
  assert.ok(turned.h > turned.w && turned.x >= 0 && turned.x + turned.w <= 300 && turned.y + turned.h <= 400, JSON.stringify(turned));

  // Closing stops, clears the hits, the count and every mark.
  page.run('closeFind()');
  assert.deepEqual([page.run('findState.hits.length'), page.run('$("findCnt").textContent'), marks(), page.run('$("findBar").hidden')],
    [0, '', [], true]);
});

test('a new search while one runs: only the newest query\'s hits remain; the first hit after the current page is shown', async () => {
  const page = await openBytes(documentPage(), fs.readFileSync(path.join(NAV, 'find.pdf')), 'find.pdf');
  page.run('$("findQ")').value = 'a';
  const first = page.run('runFind')();
  page.run('$("findQ")').value = '민국';
  const second = page.run('runFind')();
  await Promise.all([first, second]);
  assert.deepEqual(json(page, 'findState.hits.map((h) => h.i)'), [2, 2]);
  assert.equal(page.run('findState.q'), '민국');

  // With page 2 current, the first hit on or after it is shown; after the last hit, the first.
  page.run('state.current = 1');
  await searched(page, 'e');
  const shown = page.run('findState.hits[findState.cur].i');
  assert.equal(shown, 1);
  page.run('state.current = 2');
  await searched(page, 'alpha');
  assert.equal(page.run('findState.cur'), 0);
});

test('the find bar\'s keys: typing waits for a pause, Enter and Shift+Enter step, the case button searches again, Escape closes alone', async () => {
  const page = await openBytes(documentPage(), fs.readFileSync(path.join(NAV, 'find.pdf')), 'find.pdf');
  page.run('wireFindBar()');
  page.run('openFind()');
  const field = page.run('$("findQ")');
  const count = () => page.run('$("findCnt").textContent');
  const key = (k, shiftKey = false) => {
    const e = new page.ctx.Event('keydown', { bubbles: true, cancelable: true });
    Object.assign(e, { key: k, shiftKey });
    field.dispatchEvent(e);
  };
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  // A search has ended when the count shows its outcome (waited for, never timed).
  const until = async (expected) => {
    const end = Date.now() + 10000;
    while (count() !== expected && Date.now() < end) await pause(10);
    assert.equal(count(), expected);
  };

  field.value = 'pd';
  field.dispatchEvent(new page.ctx.Event('input'));
  await pause(100);
  field.value = 'pdf';
  field.dispatchEvent(new page.ctx.Event('input'));
  await pause(150);
  assert.equal(page.run('findState.q'), '', 'no search while the keys have not paused for 250 ms');
  await until('1 / 2');
  key('Enter');
  assert.equal(count(), '2 / 2');
  key('Enter', true);
  assert.equal(count(), '1 / 2');

  page.run('$("findCase").click()');
  await until('1 / 1');
  assert.deepEqual([page.run('findState.cs'), page.run('$("findCase").classList.contains("on")')], [true, true]);
  page.run('$("findCase").click()');
  await until('1 / 2');

  // Enter with a changed query searches it instead of stepping.
  field.value = 'alpha';
  key('Enter');
  await until('1 / 1');
  assert.equal(page.run('findState.q'), 'alpha');

  let reachedPage = 0;
  page.run('document').addEventListener('keydown', () => { reachedPage += 1; });
  key('Escape');
  assert.deepEqual([page.run('$("findBar").hidden'), reachedPage, count()], [true, 0, '']);
});
