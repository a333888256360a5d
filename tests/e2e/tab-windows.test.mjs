// Tabs across windows in the real program under a window manager: a tab dropped over another
// window moves there with its page, one dropped in empty space opens a window at the pointer, a
// window's only tab dropped nowhere stays; the drag ghost follows the pointer.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startTarvo, waitFor, sleep, x11Windows } from './harness.mjs';
import { invoke } from './shell-calls.mjs';
import { clientGeometry, frameGeometry, pointTo, windowPixel } from './x11-screen.mjs';

const waitForBridge = (t) => waitFor(() => t.exec(() => !!(window.tarvo && window.tarvo.native)), { what: 'the bridge' });

// The program's document windows (the ghost and small helper windows left out), in creation order.
function documentWindows(pid) {
  return x11Windows(pid)
    .filter((w) => clientGeometry(w).width >= 700)
    .sort((a, b) => Number(a) - Number(b));
}

// Marks the current page and starts recording the tab lists the shell pushes to it.
async function markPage(t, mark) {
  await waitForBridge(t);
  await t.exec((mark) => {
    window.__mark = mark;
    window.__lists = [];
    window.tarvo.onTabs((list) => window.__lists.push(list));
  }, mark);
}

// Marks the one page that has no mark yet, once it is there (a tab or window just opened).
async function markNewPage(t, mark) {
  await waitFor(async () => {
    for (const handle of await t.client.getWindowHandles()) {
      await t.client.switchToWindow(handle);
      if (await t.exec(() => !!window.tarvo && !window.__mark)) return handle;
    }
    return null;
  }, { what: `the page to mark ${mark}` });
  await markPage(t, mark);
}

const atPage = (t, mark) => t.switchToTab((m) => window.__mark === m, mark);

// The last tab list a page was sent, as "id*" for the active tab.
async function strip(t, mark) {
  await atPage(t, mark);
  return t.exec(() => {
    const list = window.__lists[window.__lists.length - 1] || [];
    return list.map((e) => e.id + (e.active ? '*' : ''));
  });
}

async function waitForStrip(t, mark, expected) {
  let last;
  await waitFor(async () => {
    last = await strip(t, mark);
    return JSON.stringify(last) === JSON.stringify(expected);
  }, { what: `the strip of page ${mark} to be ${expected} (last: ${JSON.stringify(last)})`, timeout: 8000 });
}

const centre = (g) => ({ x: g.x + g.width / 2, y: g.y + g.height / 2 });

async function detachFrom(t, mark, id) {
  await atPage(t, mark);
  return invoke(t, 'tab_detach', { id });
}

test('a dropped tab moves into the window under the pointer, into a new window in empty space, or stays', async () => {
  const t = await startTarvo();
  try {
    // w1 holds [t2 A, t3 C]; w4 holds [t5 B].
    await markPage(t, 'A');
    await t.exec(() => {
      window.__kept = { typed: 'kept across windows', at: Date.now() };
      const input = document.createElement('input');
      input.id = 'keptInput';
      input.value = 'typed before the move';
      document.body.appendChild(input);
    });
    assert.equal((await invoke(t, 'tab_new', { tokens: [] })).status, 200);
    await markNewPage(t, 'C');
    await atPage(t, 'A');
    assert.equal((await invoke(t, 'new_window', {})).status, 200);
    await markNewPage(t, 'B');
    const [w1, w4] = await waitFor(() => documentWindows(t.pid).length === 2 && documentWindows(t.pid), { what: 'two windows' });
    await waitForStrip(t, 'C', ['t2', 't3*']);
    await waitForStrip(t, 'B', ['t5*']);

    // Apart on the screen: w1 top left, w4 bottom right.
    execFileSync('xdotool', ['windowsize', w1, '800', '600', 'windowmove', w1, '0', '0']);
    execFileSync('xdotool', ['windowsize', w4, '800', '600', 'windowmove', w4, '1000', '500']);
    const f1 = await waitFor(() => { const f = frameGeometry(w1); return f.x <= 10 && f.width < 900 ? f : null; }, { what: 'w1 in place' });
    const f4 = await waitFor(() => { const f = frameGeometry(w4); return f.x >= 990 && f.width < 900 ? f : null; }, { what: 'w4 in place' });

    // Over w4: A moves there, keeps its page, and lands after B's shown tab; w1 keeps C.
    pointTo(centre(f4).x, centre(f4).y);
    assert.deepEqual((await detachFrom(t, 'A', 't2')).body, 'moved');
    await waitForStrip(t, 'A', ['t5', 't2*']);
    await waitForStrip(t, 'B', ['t5', 't2*']);
    await waitForStrip(t, 'C', ['t3*']);
    await atPage(t, 'A');
    assert.deepEqual(await t.exec(() => [window.__kept.typed, document.getElementById('keptInput').value]),
      ['kept across windows', 'typed before the move']);
    assert.equal(documentWindows(t.pid).length, 2);

    // In empty space (over neither window): A opens a window with the pointer 140, 18 inside
    // its top-left corner, as large as w4.
    const empty = { x: 1000, y: 150 };
    assert.ok(empty.x < f4.x || empty.y < f4.y);
    assert.ok(empty.x >= f1.x + f1.width);
    pointTo(empty.x, empty.y);
    assert.deepEqual((await detachFrom(t, 'A', 't2')).body, 'new');
    const w6 = await waitFor(() => documentWindows(t.pid).find((w) => w !== w1 && w !== w4), { what: 'the new window' });
    const f6 = await waitFor(() => {
      const f = frameGeometry(w6);
      return f.mapped && Math.abs(f.x - (empty.x - 140)) <= 2 && Math.abs(f.y - (empty.y - 18)) <= 2 ? f : null;
    }, { what: 'the new window at the pointer', timeout: 5000 });
    const inner4 = clientGeometry(w4);
    const inner6 = await waitFor(() => { const g = clientGeometry(w6); return g.width === inner4.width ? g : null; }, { what: 'the new window sized like w4' });
    assert.equal(inner6.height, inner4.height);
    await waitForStrip(t, 'A', ['t2*']);
    await waitForStrip(t, 'B', ['t5*']);
    await atPage(t, 'A');
    assert.equal(await t.exec(() => document.getElementById('keptInput').value), 'typed before the move');

    // A is its window's only tab: dropped in empty space it stays, nothing changes.
    pointTo(1850, 150);
    assert.deepEqual((await detachFrom(t, 'A', 't2')).body, 'only');
    pointTo(centre(f6).x, centre(f6).y);
    assert.deepEqual((await detachFrom(t, 'A', 't2')).body, 'only', 'over its own window');
    await sleep(300);
    assert.equal(documentWindows(t.pid).length, 3);
    await waitForStrip(t, 'A', ['t2*']);

    // Its only tab dropped over w1: it moves, and its emptied window closes without a question.
    pointTo(centre(f1).x, centre(f1).y);
    assert.deepEqual((await detachFrom(t, 'A', 't2')).body, 'moved');
    await waitFor(() => !documentWindows(t.pid).includes(w6), { what: 'the emptied window to close' });
    await waitForStrip(t, 'C', ['t3', 't2*']);
    await atPage(t, 'A');
    assert.equal(await t.exec(() => window.__kept.typed), 'kept across windows');

    const unknown = await invoke(t, 'tab_detach', { id: 't99' });
    assert.deepEqual([unknown.status >= 400, unknown.body], [true, 'no such tab']);
  } finally {
    await t.close();
  }
});

test('tab_move reorders the strip and takes a tab from another window; tab_to_window and tab_close', async () => {
  const t = await startTarvo();
  try {
    await markPage(t, 'A');
    await invoke(t, 'tab_new', { tokens: [] });
    await markNewPage(t, 'C');
    await atPage(t, 'A');
    await invoke(t, 'tab_new', { tokens: [] });
    await markNewPage(t, 'D');
    await atPage(t, 'A');
    await waitForStrip(t, 'A', ['t2', 't3', 't4*']);
    assert.equal((await invoke(t, 'tab_move', { id: 't2', to: 5 })).status, 200);
    await waitForStrip(t, 'A', ['t3', 't4*', 't2']);

    // To a new window: the shown tab leaves, its old window shows its right neighbour.
    assert.equal((await invoke(t, 'tab_to_window', { id: 't4' })).status, 200);
    await waitFor(() => documentWindows(t.pid).length === 2, { what: 'the second window' });
    await waitForStrip(t, 'A', ['t3', 't2*']);
    await waitForStrip(t, 'D', ['t4*']);

    // Back again into A's window at index 0, asked from A's page; its emptied window closes.
    await atPage(t, 'A');
    assert.equal((await invoke(t, 'tab_move', { id: 't4', to: 0 })).status, 200);
    await waitForStrip(t, 'A', ['t4*', 't3', 't2']);
    await waitFor(() => documentWindows(t.pid).length === 1, { what: 'the emptied window to close' });

    await atPage(t, 'A');
    assert.equal((await invoke(t, 'tab_close', { id: 't3' })).status, 200);
    await waitForStrip(t, 'A', ['t4*', 't2']);
    // A closes itself: its page goes with it, so the call is made after this script returned.
    await atPage(t, 'A');
    await t.exec(() => { setTimeout(() => window.tarvo.tabClose(), 100); });
    await waitForStrip(t, 'D', ['t4*']);
    assert.equal((await t.client.getWindowHandles()).length, 1);
  } finally {
    await t.close();
  }
});

test('the drag ghost shows the card beside the pointer, follows it, and hides when the drag ends', async () => {
  const t = await startTarvo();
  try {
    await waitForBridge(t);
    pointTo(400, 300);
    // "#", quotes and Korean text: a card cut short at "#" would leave the window white.
    const html = '<div title="보고서 &quot;#1&quot;" style="background:#00ff00;width:100vw;height:100vh">보고서 #1</div>';
    assert.equal((await invoke(t, 'drag_ghost', { on: true, html, w: 150, h: 200 })).status, 200);
    const ghost = await waitFor(() => x11Windows(t.pid).find((w) => {
      const g = clientGeometry(w);
      return g.width === 150 && g.height === 200;
    }), { what: 'the ghost window' });
    await waitFor(() => { const g = clientGeometry(ghost); return g.x === 414 && g.y === 318; }, { what: 'the ghost at the pointer' });
    await waitFor(() => windowPixel(ghost, 140, 190).join() === '0,255,0', { what: 'the green card', timeout: 10000 });

    for (const [x, y] of [[900, 700], [1500, 120], [30, 1000]]) {
      pointTo(x, y);
      await waitFor(() => { const g = clientGeometry(ghost); return g.x === x + 14 && g.y === y + 18; },
        { what: `the ghost to follow to ${x}, ${y}`, timeout: 2000, interval: 20 });
    }

    assert.equal((await invoke(t, 'drag_ghost', { on: false, html: null, w: null, h: null })).status, 200);
    await waitFor(() => !clientGeometry(ghost).mapped, { what: 'the ghost hidden' });
    pointTo(600, 600);
    await sleep(200);
    assert.deepEqual([clientGeometry(ghost).x, clientGeometry(ghost).y], [44, 1018], 'no longer following');

    // A second drag reuses the window with the default size.
    assert.equal((await invoke(t, 'drag_ghost', { on: true })).status, 200);
    await waitFor(() => { const g = clientGeometry(ghost); return g.mapped && g.x === 614 && g.y === 618; }, { what: 'the second ghost' });
    await invoke(t, 'drag_ghost', { on: false });
    assert.ok(t.alive());

    // The hidden ghost keeps no process alive: closing the last document window ends the program.
    await t.exec(() => { setTimeout(() => window.tarvo.winControl('close'), 100); });
    await waitFor(() => !t.alive(), { what: 'the program to end with its last window' });
  } finally {
    await t.close();
  }
});
