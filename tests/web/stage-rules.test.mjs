import test from 'node:test';
import assert from 'node:assert/strict';
import * as rules from '../../web/src/stage/stage-rules.js';

const fn = (name) => rules[name];
const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} vs ${b}`);

// Stage 1000 × 800 inner, floating bar 40 high; paddings 22 top, 16 sides, 0 bottom.
const GEO = { stageW: 1000, stageH: 800, barH: 40 };
const W = 1000 - 32 - 4;          // usable width
const WS = (W - 10) / 2;          // per page in a spread
const H_SINGLE = 800 - 22 - (0 + 18 + 40) - 4;
const H_OTHER = 800 - 22 - (24 + 40) - 4;

test('fit results per mode and view', () => {
  const cases = [
    ['actual', 'cont', 595, 842, 1],
    ['width', 'cont', 595, 842, W / 595],
    ['width', 'single', 595, 842, W / 595],
    ['width', 'spread', 595, 842, WS / 595],
    ['width', 'spreadc', 595, 842, WS / 595],
    ['page', 'single', 595, 842, H_SINGLE / 842],
    ['page', 'cont', 595, 842, H_OTHER / 842],
    ['page', 'spread', 595, 842, Math.min(WS / 595, H_OTHER / 842)],
    // A landscape page in a portrait window fits its width.
    ['page', 'cont', 842, 595, W / 842],
  ];
  for (const [mode, view, w1, h1, want] of cases) {
    near(fn('fitZoom')(mode, { ...GEO, view, w1, h1 }), want, `${mode} ${view} ${w1}×${h1}`);
  }
  const tall = fn('fitZoom')('page', { stageW: 1000, stageH: 500, barH: 40, view: 'cont', w1: 842, h1: 595 });
  near(tall, (500 - 22 - 64 - 4) / 595, 'landscape page in a short stage fits its height');
  assert.equal(fn('fitZoom')('width', { ...GEO, view: 'cont', w1: 0, h1: 0 }), null);
});

test('spread rows break after odd pages ("spread") or even pages ("spreadc"), never after the last', () => {
  const rows = (count, view) => {
    const breaks = new Set(fn('spreadBreaks')(count, view));
    const out = [];
    let row = [];
    for (let i = 0; i < count; i++) {
      row.push(i + 1);
      if (breaks.has(i) || i === count - 1) {
        out.push(row.join('-'));
        row = [];
      }
    }
    return out.join(' ');
  };
  const cases = [
    [1, 'spreadc', '1'],
    [1, 'spread', '1'],
    [3, 'spread', '1-2 3'],
    [4, 'spread', '1-2 3-4'],
    [3, 'spreadc', '1 2-3'],
    [6, 'spreadc', '1 2-3 4-5 6'],
    [4, 'cont', '1-2-3-4'],
    [4, 'single', '1-2-3-4'],
  ];
  for (const [count, view, want] of cases) assert.equal(rows(count, view), want, `${count} pages, ${view}`);
});

test('the page under a point: nearest frame vertically, the one holding x in a spread row', () => {
  const col = [
    { i: 0, left: 100, right: 300, top: 0, bottom: 280 },
    { i: 1, left: 100, right: 300, top: 300, bottom: 580 },
    { i: 2, left: 100, right: 300, top: 600, bottom: 880 },
  ];
  const row = [
    { i: 4, left: 0, right: 200, top: 0, bottom: 280 },
    { i: 5, left: 210, right: 410, top: 0, bottom: 280 },
  ];
  const cases = [
    [col, 200, 100, 0],
    [col, 200, 290, 0], // in the gap, nearer page 0 (10 px) than page 1 (10 px): the first wins
    [col, 200, 295, 1],
    [col, 200, 2000, 2],
    [col, 900, 400, 1], // outside horizontally still picks by height
    [row, 300, 100, 5],
    [row, 50, 100, 4],
    [row, 205, 100, 4], // in the gap between them: the first
    [[], 0, 0, -1],
  ];
  for (const [rects, x, y, want] of cases) assert.equal(fn('pageUnderPoint')(rects, x, y), want, `(${x}, ${y})`);
});

test('the current page while scrolling: frame centre nearest to the middle, ties to the lower index', () => {
  const rects = [
    { i: 0, top: 0, bottom: 100 },
    { i: 1, top: 120, bottom: 220 },
    { i: 2, top: 120, bottom: 220 },
    { i: 3, top: 240, bottom: 340 },
  ];
  const cases = [[10, 0], [110, 0], [111, 1], [170, 1], [400, 3]];
  for (const [mid, want] of cases) assert.equal(fn('pageNearestMiddle')(rects, mid), want, `middle ${mid}`);
});

test('zoom limits and the Ctrl+wheel factor', () => {
  for (const [s, want] of [[0.1, 0.3], [0.3, 0.3], [1.7, 1.7], [3, 3], [9, 3]]) near(fn('clampZoom')(s), want, `zoom ${s}`);
  const cases = [
    [{ deltaY: 100, deltaMode: 0 }, Math.exp(-0.2)],
    [{ deltaY: -3, deltaMode: 1 }, Math.exp(99 * 0.002)],
    [{ deltaY: 1, deltaMode: 2 }, 0.8], // a page step is clamped
    [{ deltaY: -500, deltaMode: 0 }, 1.25],
  ];
  for (const [e, want] of cases) near(fn('wheelZoomFactor')(fn('wheelPixels')(e)), want, JSON.stringify(e));
});
