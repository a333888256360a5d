// The tab strip's rules: drag start, leaving the strip, drop places, switching keys, the drag
// card's size, files spread over tabs and a closed tab's message.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  isDrag, isOutOfStrip, dropIndex, reorderTarget, tabSwitchStep, switchTarget, cardRatio, cardSize, tabGroups,
  freshTabMessage,
} from '../../web/src/tabs/strip-rules.js';

test('a press becomes a drag at 6 px; the tab is out 41 px below or 31 px above the strip or off the page', () => {
  assert.equal(isDrag(5, 0), false);
  assert.equal(isDrag(3, 4), false);
  assert.equal(isDrag(0, -6), true);
  assert.equal(isDrag(4.3, 4.3), true);
  const viewport = { width: 1000, height: 700 };
  const strip = { top: 40, bottom: 70 };
  const cases = [
    [500, 110, false, '40 px below'], [500, 111, true, '41 px below'],
    [500, 10, false, '30 px above'], [500, 9, true, '31 px above'],
    [-1, 50, true, 'left of the page'], [1001, 50, true, 'right of the page'], [1000, 50, false, 'on the right edge'],
    [500, -1, true, 'above the page'], [500, 701, true, 'below the page'], [500, 55, false, 'on the strip'],
  ];
  for (const [x, y, out, what] of cases) assert.equal(isOutOfStrip(x, y, viewport, strip), out, what);
});

test('drop index and the move it makes: tab 1 of [0 1 2 3] dropped before tab 3 goes to index 2', () => {
  const middles = [50, 150, 250, 350];
  assert.equal(dropIndex(10, middles), 0);
  assert.equal(dropIndex(300, middles), 3);
  assert.equal(dropIndex(350, middles), 4, 'on a middle: after it');
  assert.equal(dropIndex(999, middles), 4);
  const cases = [[1, 3, 2], [1, 1, null], [1, 2, null], [3, 0, 0], [0, 4, 3], [2, 4, 3]];
  for (const [from, index, to] of cases) assert.equal(reorderTarget(from, index), to, `${from} before ${index}`);
});

test('Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+PageDown/PageUp switch tabs, wrapping around', () => {
  const key = (key, mods = {}) => ({ key, ctrlKey: true, shiftKey: false, altKey: false, metaKey: false, ...mods });
  const cases = [
    [key('Tab'), 1], [key('Tab', { shiftKey: true }), -1], [key('PageDown'), 1], [key('PageUp'), -1],
    [key('PageDown', { shiftKey: true }), 0], [key('Tab', { altKey: true }), 0], [key('Tab', { metaKey: true }), 0],
    [key('Tab', { ctrlKey: false }), 0], [key('a'), 0],
  ];
  for (const [e, step] of cases) assert.equal(tabSwitchStep(e), step, JSON.stringify(e));
  const list = [{ id: 't2' }, { id: 't3', active: true }, { id: 't4' }];
  assert.equal(switchTarget(list, 1), 't4');
  assert.equal(switchTarget(list, -1), 't2');
  assert.equal(switchTarget([{ id: 't2' }, { id: 't3' }, { id: 't4', active: true }], 1), 't2');
  assert.equal(switchTarget([{ id: 't2', active: true }, { id: 't3' }], -1), 't3');
  assert.equal(switchTarget([{ id: 't2', active: true }], 1), null, 'one tab: nothing to switch to');
});

test('the drag card follows the page\'s shape within 0.5–1.6 and has a placeholder without a picture', () => {
  assert.equal(cardRatio(10, 300), null);
  assert.equal(cardRatio(300, 10), null);
  assert.equal(cardRatio(595, 842), 842 / 595);
  assert.equal(cardRatio(100, 1000), 1.6);
  assert.equal(cardRatio(1000, 100), 0.5);
  assert.deepEqual(cardSize(842 / 595), { picture: 170, w: 134, h: 205 });
  assert.deepEqual(cardSize(0.5), { picture: 60, w: 134, h: 95 });
  assert.deepEqual(cardSize(null), { picture: 64, w: 134, h: 99 });
});

test('documents each get a group, pictures share the last one, other files are left out', () => {
  const kinds = { 'a.pdf': 'document', 'b.png': 'picture', 'c.hwp': 'document', 'd.jpg': 'picture', 'e.txt': 'other' };
  const groups = tabGroups(Object.keys(kinds), (f) => kinds[f]);
  assert.deepEqual(groups, [['a.pdf'], ['c.hwp'], ['b.png', 'd.jpg']]);
  assert.deepEqual(tabGroups(['x.png', 'y.png', 'z.png'], () => 'picture'), [['x.png', 'y.png', 'z.png']]);
  assert.deepEqual(tabGroups([], () => 'document'), []);
});

test('a closed tab\'s message is shown while it is less than 4 s old', () => {
  const now = 1_700_000_000_000;
  const stored = (m, t) => JSON.stringify({ m, t });
  assert.equal(freshTabMessage(stored('Couldn\'t open a.pdf', now - 3999), now), 'Couldn\'t open a.pdf');
  assert.equal(freshTabMessage(stored('old', now - 4000), now), null);
  assert.equal(freshTabMessage(stored('future', now + 10), now), null);
  for (const raw of [null, '', '{', '[]', '{"m":"x"}', '{"m":3,"t":1}', stored('', now)]) assert.equal(freshTabMessage(raw, now), null, String(raw));
});
