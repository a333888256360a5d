// Synchronized scrolling in numbers: distances in pages, sub-pixel remainders, clamping, and a
// window's own scroll never sent back.
import test from 'node:test';
import assert from 'node:assert/strict';
import { pageUnit, outgoingScroll, incomingScroll } from '../../web/src/sync/sync-rules.js';

test('one page is the page element plus its gap, or the visible height before layout', () => {
  assert.equal(pageUnit(1000, 18, 700), 1018);
  assert.equal(pageUnit(41, 18, 700), 59);
  assert.equal(pageUnit(40, 18, 700), 700);
  assert.equal(pageUnit(0, 10, 500), 500);
});

test('a scroll is sent in pages, only with the mode on, never when it is the answer to another window', () => {
  const base = { last: 1000, expect: null, on: true, unit: 500 };
  assert.deepEqual(outgoingScroll({ ...base, top: 1500 }), { last: 1500, expect: null, send: { dy: 1 } });
  assert.deepEqual(outgoingScroll({ ...base, top: 750 }), { last: 750, expect: null, send: { dy: -0.5 } });
  assert.deepEqual(outgoingScroll({ ...base, top: 1500, on: false }).send, null);
  assert.deepEqual(outgoingScroll({ ...base, top: 1000 }).send, null, 'no distance');
  assert.deepEqual(outgoingScroll({ ...base, top: 1502, expect: 1500 }), { last: 1502, expect: null, send: null });
  assert.deepEqual(outgoingScroll({ ...base, top: 1503, expect: 1500 }).send, { dy: 503 / 500 }, 'beyond 2 px: the user');
});

test('two zooms: one page in one window is one page in the other', () => {
  // 100 % pages of 860 px in the sender, 200 % pages of 1720 px in the receiver.
  const out = outgoingScroll({ top: 860, last: 0, expect: null, on: true, unit: 860 });
  const got = incomingScroll({ acc: 0, dy: out.send.dy, unit: 1720, top: 0, max: 100000 });
  assert.deepEqual(got, { acc: 0, target: 1720 });
});

test('0.3-pixel steps add up to one pixel every third or fourth message; the end clamps', () => {
  let acc = 0;
  let top = 100;
  const moves = [];
  for (let i = 0; i < 10; i++) {
    const r = incomingScroll({ acc, dy: 0.3, unit: 1, top, max: 1000 });
    acc = r.acc;
    if (r.target != null) top = r.target;
    moves.push(r.target == null ? 0 : 1);
  }
  // Each pixel comes after three or four messages (the remainders are not exact in binary).
  assert.deepEqual(moves, [0, 1, 0, 0, 0, 1, 0, 0, 1, 0]);
  assert.equal(top, 103);
  assert.deepEqual(incomingScroll({ acc: 0, dy: 2, unit: 500, top: 950, max: 1000 }), { acc: 0, target: 1000 });
  assert.deepEqual(incomingScroll({ acc: 0, dy: 2, unit: 500, top: 1000, max: 1000 }), { acc: 0, target: null }, 'at the end: stays');
  assert.deepEqual(incomingScroll({ acc: 0, dy: -1, unit: 500, top: 200, max: 1000 }), { acc: 0, target: 0 });
  assert.deepEqual(incomingScroll({ acc: 0, dy: -0.001, unit: 500, top: 200, max: 1000 }), { acc: -0.5, target: null }, 'halves upwards');
});
