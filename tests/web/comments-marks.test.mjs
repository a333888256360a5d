// The geometry of comments without a page: text marks that follow the text (reading lines,
// columns, table cells), shapes and their Shift constraint, box resizing, the text layout used
// by edit text and the colours it samples; and the comments panel and note dialog showing
// texts from files as text.
import test from 'node:test';
import assert from 'node:assert/strict';
import { pageContext, evalIn } from './page-context.mjs';

const ctx = pageContext();
const fn = (name) => evalIn(ctx, name);
const plain = (v) => JSON.parse(JSON.stringify(v));
const near = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;

/** A text item of size 10 at (x, baseline) in display space, as the renderer gives it. */
const item = (str, x, base, width, size = 10) => ({ str, width, m: [size, 0, 0, -size, x, base] });

// Two columns of two lines each, in content order (left column first); a table row whose cells
// are further apart than a word space; two words one space apart.
const COLUMNS = [
  item('Left one two', 50, 100, 60), item('Right alpha', 300, 100, 55),
  item('Left three', 50, 114, 50), item('Right beta', 300, 114, 50),
].sort((a, b) => (a.m[4] - b.m[4]) || (a.m[5] - b.m[5]));
const TABLE = [item('Name', 50, 200, 25), item('Score', 85, 200, 25)];
const WORDS = [item('hello', 50, 300, 25), item('world', 77.5, 300, 25)];

test('text boxes keep columns apart and drop what is not horizontal text', () => {
  const { lines, flat } = plain(fn('textBoxesFromItems')([
    ...COLUMNS, item('   ', 10, 10, 5), item('zero', 10, 10, 0), { str: 'up', width: 10, m: [0, -10, -10, 0, 5, 5] },
    { str: 'back', width: 10, m: [-10, 0, 0, -10, 400, 400] },
  ]));
  assert.equal(flat.length, 4, 'blank, zero-width, vertical and right-to-left items are skipped');
  assert.equal(lines.length, 4, 'a left line is followed by its own next line, not by the right column');
  assert.deepEqual(lines.map((l) => l.boxes.map((k) => flat[k].str)), [['Left one two'], ['Left three'], ['Right alpha'], ['Right beta']]);
  const [box] = flat;
  assert.ok(near(box.y, 100 - 8.6) && near(box.h, 11) && box.n === 12);
});

test('leading and trailing spaces are cut from a box', () => {
  const { flat } = plain(fn('textBoxesFromItems')([item('  ab  ', 100, 50, 60)]));
  assert.ok(near(flat[0].x, 120) && near(flat[0].w, 20) && flat[0].n === 2);
});

test('a drag from a word in the left column to the next line marks to the line end and from the next line start', () => {
  const boxes = fn('textBoxesFromItems')(COLUMNS);
  const start = fn('hlPos')(boxes, { x: 75, y: 96 }, true);
  const end = fn('hlPos')(boxes, { x: 70, y: 111 }, false);
  const rects = plain(fn('hlRects')(boxes, start, end));
  assert.equal(rects.length, 2);
  assert.ok(near(rects[0].x + rects[0].w, 110), 'first line to its end');
  assert.ok(near(rects[1].x, 50), 'next line from its start');
  assert.ok(rects.every((r) => r.x + r.w <= 110 + 1e-9), 'never the right column');
});

test('word spaces join one rectangle; table cells give one each', () => {
  const words = fn('textBoxesFromItems')(WORDS);
  const r1 = plain(fn('hlRects')(words, { k: 0, off: 0 }, { k: 1, off: 5 }));
  assert.equal(r1.length, 1);
  assert.ok(near(r1[0].x, 50) && near(r1[0].w, 52.5));
  const table = fn('textBoxesFromItems')(TABLE);
  assert.equal(plain(table.lines).length, 1, 'the cells share a line');
  assert.equal(fn('hlRects')(table, { k: 0, off: 0 }, { k: 1, off: 5 }).length, 2);
});

test('hlPos: exact needs a box within 2 points; otherwise the nearest line wins, vertical distance weighing more', () => {
  const boxes = fn('textBoxesFromItems')(WORDS);
  assert.equal(fn('hlPos')(boxes, { x: 40, y: 296 }, true), null);
  assert.deepEqual(plain(fn('hlPos')(boxes, { x: 48.5, y: 296 }, true)), { k: 0, off: 0 });
  assert.deepEqual(plain(fn('hlPos')(boxes, { x: 88, y: 296 }, true)), { k: 1, off: 2 });
  assert.deepEqual(plain(fn('hlPos')(boxes, { x: 500, y: 250 }, false)), { k: 1, off: 5 }, 'beyond the line end: its last box, clamped');
  const offsets = fn('hlRects')(boxes, { k: 1, off: 4 }, { k: 0, off: 1 });
  assert.ok(near(plain(offsets)[0].x, 55), 'positions in either order');
  assert.deepEqual(plain(fn('keptRects')([{ x: 0, y: 0, w: 1.9, h: 10 }, { x: 0, y: 0, w: 5, h: 2 }])), [{ x: 0, y: 0, w: 5, h: 2 }]);
});

test('shapes: rectangle corners, ellipse arcs, arrow head, and the Shift constraint', () => {
  const rect = plain(fn('shapeSegs')({ kind: 'rect', x1: 30, y1: 40, x2: 10, y2: 20 }));
  assert.deepEqual(rect, [['m', 10, 20], ['l', 30, 20], ['l', 30, 40], ['l', 10, 40], ['h']]);
  const ell = plain(fn('shapeSegs')({ kind: 'ellipse', x1: 0, y1: 0, x2: 20, y2: 10 }));
  assert.deepEqual(ell[0], ['m', 20, 5]);
  assert.deepEqual(ell[1].slice(5), [10, 10], 'the first arc runs to the bottom point');
  assert.ok(near(ell[1][2], 5 + 5 * 0.5523));
  const arrow = plain(fn('shapeSegs')({ kind: 'arrow', x1: 0, y1: 0, x2: 100, y2: 0, width: 4 }));
  assert.equal(arrow.length, 5);
  const barb = arrow[2];
  assert.ok(near(Math.hypot(barb[1] - 100, barb[2]), 14), 'barbs are 3.5 × width long (at least 7)');
  assert.deepEqual(arrow[3], ['l', 100, 0]);
  const c = (k, x2, y2) => plain(fn('constrainEnd')(k, 0, 0, x2, y2));
  const at40 = c('line', 100 * Math.cos(0.698), 100 * Math.sin(0.698));
  assert.ok(near(at40.x, 100 * Math.SQRT1_2, 1e-3) && near(at40.y, 100 * Math.SQRT1_2, 1e-3), 'a 40° line snaps to 45°, same length');
  assert.deepEqual(c('rect', 10, -30), { x: 30, y: -30 });
  assert.deepEqual(c('ellipse', 0, 7), { x: 7, y: 7 }, 'a zero offset counts as positive');
});

test('marks: line thickness and height of underline and strike-out', () => {
  const u = plain(fn('markLine')({ x: 0, y: 100, w: 10, h: 14 }, 'underline'));
  assert.ok(near(u.t, 1) && near(u.y1, 112.8) && near(u.y2, 112.8) && near(u.x1, 0) && near(u.x2, 10));
  const s = plain(fn('markLine')({ x: 0, y: 100, w: 10, h: 7 }, 'strike'));
  assert.ok(near(s.t, 0.6) && near(s.y1, 103.85));
});

test('marks on text that runs down, up or upside down the displayed page follow the text', () => {
  // A line of 14-point text 100 points long, read from a file as a quad (text top-left,
  // top-right, bottom-left, bottom-right): upright, turned a quarter clockwise (a page rotated
  // by 90°), upside down and turned anticlockwise. The line keeps the text's thickness and runs
  // along the text, at the text's bottom for an underline and just below its middle for a
  // strike-out.
  const cases = [
    { q: [0, 0, 100, 0, 0, 14, 100, 14], under: [0, 12.8, 100, 12.8], strike: [0, 7.7, 100, 7.7] },
    { q: [14, 0, 14, 100, 0, 0, 0, 100], under: [1.2, 0, 1.2, 100], strike: [6.3, 0, 6.3, 100] },
    { q: [100, 14, 0, 14, 100, 0, 0, 0], under: [100, 1.2, 0, 1.2], strike: [100, 6.3, 0, 6.3] },
    { q: [0, 100, 0, 0, 14, 100, 14, 0], under: [12.8, 100, 12.8, 0], strike: [7.7, 100, 7.7, 0] },
  ];
  for (const { q, under, strike } of cases) {
    const rect = { ...plain(fn('quadExtent')(q)), q };
    for (const [mark, want] of [['underline', under], ['strike', strike]]) {
      const l = plain(fn('markLine')(rect, mark));
      assert.ok(near(l.t, 1), `${mark} ${q}: thickness of 14-point text, not of the rectangle`);
      assert.ok([l.x1, l.y1, l.x2, l.y2].every((v, k) => near(v, want[k])), `${mark} ${q}: ${JSON.stringify(l)}`);
    }
  }
});

test('resizing: text size clamped to 6..240, boxes at least 24 × 16, pictures keep proportions', () => {
  const r = (type, orig, dx, dy) => plain(fn('resizedBox')(type, orig, dx, dy));
  assert.deepEqual(r('text', { size: 16 }, 0, -40), { size: 6 });
  assert.deepEqual(r('text', { size: 200 }, 0, 100), { size: 240 });
  assert.deepEqual(r('text', { size: 16 }, 0, 3.4), { size: 19 });
  assert.deepEqual(r('stamp', { w: 120, h: 44 }, -200, -100), { w: 24, h: 16 });
  assert.deepEqual(r('image', { w: 180, h: 30 }, 60, 999), { w: 240, h: 40 });
});

test('kinds and texts of comments for the panel', () => {
  const kind = fn('annoKind');
  assert.equal(kind({ type: 'highlight', mark: 'strike' }), 'strike');
  assert.equal(kind({ type: 'stroke', alpha: 0.4 }), 'marker');
  assert.equal(kind({ type: 'image' }), 'signature');
  assert.equal(kind({ type: 'image', pasted: true }), 'image');
  assert.equal(fn('annoText')({ type: 'stamp', label: 'DRAFT', contents: 'x' }), 'DRAFT');
  assert.equal(fn('annoText')({ type: 'shape', contents: 'remark' }), 'remark');
  assert.equal(fn('annoTop')({ type: 'shape', y1: 50, y2: 20 }), 20);
});

test('page layout: cells split at 1 em, a space inserted beyond 0.15 em', () => {
  const lay = plain(fn('layoutOfItems')([
    item('Alpha', 0, 100, 30), item('Beta', 42, 100, 20), item('Gamma', 67, 100, 30), item('Delta', 98, 100, 30),
    item('up', 200, 98, 10, 6),
  ], 595, 842));
  assert.equal(lay.lines.length, 1, 'a raised run within 0.45 em stays on the line');
  assert.deepEqual(lay.lines[0].cells.map((c) => c.text), ['Alpha', 'Beta GammaDelta', 'up']);
  assert.equal(lay.lines[0].text, 'Alpha\tBeta GammaDelta\tup');
  const line = lay.lines[0];
  assert.ok(near(line.top, 100 - 8.6));
  const hit = fn('lineAt')(lay.lines, { x: 20, y: 101 });
  assert.equal(hit.text, line.text);
  assert.equal(fn('lineAt')(lay.lines, { x: 20, y: 110 }), null);
  const rec = plain(fn('editRecordOf')(hit, { bg: '#ffffff', ink: '#101010' }));
  assert.deepEqual({ x: rec.x, w: rec.w, size: rec.size, text: rec.text }, { x: -1, w: 212, size: 10, text: 'AlphaBetaGammaDeltaup' });
  assert.ok(near(rec.h, 13.8) && near(rec.y, 90.4));
});

/** RGBA pixels of n copies of a colour. */
const pixels = (n, [r, g, b]) => Uint8ClampedArray.from({ length: 4 * n }, (_, k) => [r, g, b, 255][k % 4]);
const concat = (...arrays) => Uint8ClampedArray.from(arrays.flatMap((a) => [...a]));

test('edit text colours: white page with black text; coloured paper; nothing readable', () => {
  const white = [255, 255, 255];
  const sample = fn('colorsFromPixels');
  let got = plain(sample([pixels(40, white), pixels(10, [250, 250, 250])], concat(pixels(70, white), pixels(45, [90, 90, 90]), pixels(5, [0, 0, 0]))));
  assert.equal(got.bg, '#ffffff');
  assert.equal(got.ink, '#2d2d2d', 'the fifth of the 50 ink pixels that differs most: the 5 black and 5 grey ones, averaged');
  got = plain(sample([pixels(30, [255, 240, 200])], concat(pixels(30, [255, 240, 200]), pixels(3, [200, 0, 0]))));
  assert.deepEqual(got, { bg: '#fff0c8', ink: '#c80000' });
  got = plain(sample([], pixels(5, [250, 250, 250])));
  assert.deepEqual(got, { bg: '#ffffff', ink: '#000000' });
});

test('the comments panel and the note dialog show texts from files as text', () => {
  const state = evalIn(ctx, 'state');
  const hostile = '<img src=x onerror="window.__owned=1">';
  state.railTab = 'comments';
  state.annos = {
    2: [{ id: 3, type: 'note', x: 0, y: 0, color: '#ffd84d', text: hostile, meta: { T: '<b>Kim</b>', NM: '', Subj: '', CreationDate: '' } }],
    0: [
      { id: 1, type: 'highlight', color: '#ffe14d', rects: [{ x: 0, y: 0, w: 5, h: 5 }], contents: 'x'.repeat(95) },
      { id: 2, type: 'image', x: 0, y: 0, w: 5, h: 5, dataUrl: 'data:image/png;base64,' },
    ],
  };
  fn('drawComments')();
  const host = fn('$')('comments');
  assert.equal(host.querySelectorAll('img').length, 0);
  assert.equal(host.querySelectorAll('b').length, 2, 'only the two kind labels are bold');
  assert.deepEqual([...host.querySelectorAll('.chead')].map((h) => h.textContent), ['Page 1', 'Page 3'], 'pages in ascending order; signatures not listed');
  const rows = [...host.querySelectorAll('.crow')];
  assert.equal(rows[0].querySelector('.ctext').textContent, ' — ' + 'x'.repeat(90) + '…');
  assert.equal(rows[1].querySelector('.ctext').textContent, ' — ' + hostile);
  assert.equal(rows[1].querySelector('.cauthor').textContent, '<b>Kim</b>');
  assert.equal(fn('$')('tabComments').textContent, 'Comments·2');

  const dlg = fn('editNote')(state.annos[2][0], () => {});
  assert.equal(dlg.querySelectorAll('img, b').length, 0);
  assert.equal(dlg.querySelector('.nby').textContent, 'by <b>Kim</b>');
  assert.equal(dlg.querySelector('textarea').value, hostile);
  fn('closeModal')();

  state.annos = {};
  fn('drawComments')();
  assert.equal(fn('$')('tabComments').textContent, 'Comments');
  assert.match(host.textContent, /^No comments yet/);
});

test('a drawing tool needs the annotate permission; refused, Select stays', () => {
  const asked = [];
  const gated = pageContext();
  gated.services.allowed = (what) => { asked.push(what); return false; };
  const tool = () => evalIn(gated, 'state.tool');
  evalIn(gated, "setTool('pen')");
  assert.equal(tool(), 'select');
  assert.deepEqual(asked, ['annotate']);
  evalIn(gated, "services.allowed = () => true; setTool('highlight')");
  assert.equal(tool(), 'highlight');
  assert.equal(evalIn(gated, "document.querySelector('#toolGroup .on').dataset.tool"), 'highlight');
  assert.equal(evalIn(gated, "document.querySelector('#swatches [data-color]').dataset.color"), '#ffe14d', 'the highlight palette');
});
