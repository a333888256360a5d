// The page's side of tabs across windows, driven by a real pointer (xdotool) under a window
// manager: the title-bar strip drawn from the shell's lists, reordering and dragging a tab out
// with its card following the pointer, the only-tab notice, a tab that could open nothing, and
// two windows scrolling in step only with synchronized scrolling on.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startTarvo, waitFor, sleep, x11Windows } from './harness.mjs';
import { clientGeometry, pointTo } from './x11-screen.mjs';

const FIXTURES = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/open');

async function textPdf(count) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 1; k <= count; k++) doc.addPage([400, 500]).drawText('Page ' + k, { x: 30, y: 440, size: 20, font });
  return Buffer.from(await doc.save());
}

function documentWindows(pid) {
  return x11Windows(pid).filter((w) => clientGeometry(w).width >= 700).sort((a, b) => Number(a) - Number(b));
}

// The strip as the shown page draws it: each tab's name, "*" for the active one.
const stripOf = (t) => t.exec(() => Array.from(document.querySelectorAll('#docTabs .dtab'))
  .map((el) => el.querySelector('.nm').textContent + (el.classList.contains('on') ? '*' : '')));

async function waitForStrip(t, expected) {
  let last;
  await waitFor(async () => {
    last = await stripOf(t);
    return JSON.stringify(last) === JSON.stringify(expected);
  }, { what: `the strip ${JSON.stringify(expected)} (last ${JSON.stringify(last)})`, timeout: 15000 });
}

// The page whose document has this name (a page that shows a tab's own file).
const atDocument = (t, name) => t.switchToTab((n) => typeof state === 'object' && state.name === n
  && document.visibilityState === 'visible', name);

// Screen point of the middle of a strip tab, in the window `win` showing the current page.
async function tabPoint(t, win, index) {
  const r = await t.exec((i) => {
    const b = document.querySelectorAll('#docTabs .dtab')[i].getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  }, index);
  const g = clientGeometry(win);
  return { x: g.x + r.x, y: g.y + r.y };
}

// A press, a move in small steps (as a hand moves) and a release.
async function drag(from, to, { steps = 12, whileHeld } = {}) {
  pointTo(from.x, from.y);
  await sleep(150);
  execFileSync('xdotool', ['mousedown', '1']);
  await sleep(100);
  for (let i = 1; i <= steps; i++) {
    pointTo(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await sleep(30);
  }
  await sleep(150);
  if (whileHeld) await whileHeld();
  execFileSync('xdotool', ['mouseup', '1']);
}

function tempFiles(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-tabs-'));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  return dir;
}

test('the strip shows file names as text; a real drag reorders, drags a tab out under its card, and a lone tab stays', async () => {
  const hostile = '<img src=x onerror="window.__pwned=1">.pdf';
  const dir = tempFiles({ 'first.pdf': await textPdf(2), [hostile]: await textPdf(3) });
  const t = await startTarvo({ args: [path.join(dir, 'first.pdf'), path.join(dir, hostile)] });
  try {
    await atDocument(t, 'first.pdf');
    await waitForStrip(t, ['first.pdf*', hostile]);
    await waitFor(() => t.exec(() => !!state.pages[0] && state.pages[0].rendered), { what: 'the first page drawn', timeout: 30000 });
    assert.deepEqual(await t.exec(() => [document.getElementById('docTabs').classList.contains('notr'),
      document.querySelector('#docTabs img') === null, !!window.__pwned,
      document.querySelector('.app').classList.contains('has-tabs')]), [true, true, false, true]);
    const [win] = await waitFor(() => documentWindows(t.pid).length === 1 && documentWindows(t.pid), { what: 'the window' });

    // The second tab dragged before the first: the strip reorders in every page of the window.
    const first = await tabPoint(t, win, 0);
    const second = await tabPoint(t, win, 1);
    await drag(second, { x: first.x - 20, y: first.y });
    await waitForStrip(t, [hostile, 'first.pdf*']);

    // The shown tab dragged 200 px below the strip: its card follows the pointer, and on release
    // it opens in a new window at the pointer.
    const from = await tabPoint(t, win, 1);
    const to = { x: from.x + 150, y: from.y + 200 };
    let ghostAt = null;
    await drag(from, to, {
      whileHeld: async () => {
        const ghost = await waitFor(() => x11Windows(t.pid).find((w) => {
          const g = clientGeometry(w);
          return g.mapped && g.width === 134;
        }), { what: 'the drag card', timeout: 5000 });
        ghostAt = await waitFor(() => {
          const g = clientGeometry(ghost);
          return g.x === Math.round(to.x) + 14 && g.y === Math.round(to.y) + 18 ? g : null;
        }, { what: 'the card beside the pointer', timeout: 3000 });
        ghostAt.win = ghost;
      },
    });
    assert.ok(ghostAt && ghostAt.height > 99, 'the card carries a picture of the first page');
    await waitFor(() => !clientGeometry(ghostAt.win).mapped, { what: 'the card to go when the tab drops' });
    const moved = await waitFor(() => documentWindows(t.pid).find((w) => w !== win), { what: 'the new window' });
    await atDocument(t, 'first.pdf');
    await waitForStrip(t, ['first.pdf*']);
    await atDocument(t, hostile);
    await waitForStrip(t, [hostile + '*']);

    // A window's only tab dragged out and dropped over no other window: it stays, and says why.
    const lone = await tabPoint(t, win, 0);
    await drag(lone, { x: lone.x + 40, y: lone.y + 300 });
    await waitFor(() => t.exec(() => document.getElementById('toast').textContent), { what: 'the notice' });
    assert.equal(await t.exec(() => document.getElementById('toast').textContent),
      'This is the window\'s only tab — drop it on another Tarvo window to move it there.');
    assert.equal(documentWindows(t.pid).length, 2);
    assert.ok(documentWindows(t.pid).includes(moved));
  } finally {
    await t.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('three PDFs opened over the sample: the first opens here, the others each in a new tab', async () => {
  const t = await startTarvo();
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true), { what: 'the sample', timeout: 30000 });
    const pdfs = await Promise.all([2, 3, 4].map(async (n) => Array.from(await textPdf(n))));
    await t.exec((list) => {
      const files = list.map((bytes, i) => new File([new Uint8Array(bytes)], ['a.pdf', 'b.pdf', 'c.pdf'][i]));
      openFiles(files); // as Open or a drop hands them over
    }, pdfs);
    await waitFor(() => t.exec(() => state.name === 'a.pdf' && state.numPages === 2), { what: 'a.pdf here' });
    await atDocument(t, 'c.pdf');
    await waitForStrip(t, ['a.pdf', 'b.pdf', 'c.pdf*']);
    await waitFor(() => t.exec(() => state.numPages === 4), { what: 'c.pdf in its tab' });
    await t.switchToTab(() => typeof state === 'object' && state.name === 'b.pdf' && state.numPages === 3);
  } finally {
    await t.close();
  }
});

test('a handed file that cannot be opened closes its fresh tab, and the shown tab tells why once', async () => {
  const dir = tempFiles({ 'good.pdf': await textPdf(2) });
  fs.copyFileSync(path.join(FIXTURES, 'not-a-pdf.pdf'), path.join(dir, 'broken.pdf'));
  const t = await startTarvo({ args: [path.join(dir, 'good.pdf')] });
  try {
    await atDocument(t, 'good.pdf');
    await waitForStrip(t, ['good.pdf*']);
    // As the open flow does for a second document: it goes to a new tab of its own.
    const bytes = Array.from(fs.readFileSync(path.join(dir, 'broken.pdf')));
    await t.execAsync((data) => window.tarvo.tabNew([{ name: 'broken.pdf', data: new Uint8Array(data), dir: '' }]), bytes);
    await waitForStrip(t, ['good.pdf*']);
    const shown = await waitFor(() => t.exec(() => {
      const el = document.getElementById('toast');
      return el.classList.contains('show') && el.classList.contains('err') && el.textContent;
    }), { what: 'the message of the closed tab', timeout: 15000 });
    assert.match(shown, /^Couldn't open/);
    assert.equal(await t.exec(() => localStorage.getItem('tarvo-tabmsg')), null, 'told once');
    assert.equal((await t.client.getWindowHandles()).length, 1);
  } finally {
    await t.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('two windows scroll in step, page for page at different zooms, only with synchronized scrolling on', async () => {
  const dir = tempFiles({ 'left.pdf': await textPdf(30), 'right.pdf': await textPdf(30) });
  const t = await startTarvo({ args: [path.join(dir, 'left.pdf')] });
  try {
    await atDocument(t, 'left.pdf');
    await t.execAsync(() => window.tarvo.newWindow());
    await waitFor(() => documentWindows(t.pid).length === 2, { what: 'the second window' });
    await t.switchToTab(() => typeof state === 'object' && state.sample === true);
    const right = Array.from(fs.readFileSync(path.join(dir, 'right.pdf')));
    await t.execAsync(async (data) => {
      await openFiles([new File([new Uint8Array(data)], 'right.pdf')], { here: true });
      await reloadQueue;
    }, right);
    // The right window at twice the zoom of the left one.
    await t.execAsync(async () => {
      setZoom(state.scale * 2);
      await new Promise((r) => setTimeout(r, 400));
    });

    const pageUnit = () => {
      const rec = state.pages[state.current] || state.pages[0];
      return rec.wrap.offsetHeight + 18;
    };
    const stageTop = () => document.getElementById('stage').scrollTop;
    const settle = () => sleep(600);

    const base = await t.exec(stageTop); // where zooming left the right document

    // Off (the default): scrolling the left document leaves the right one alone.
    await atDocument(t, 'left.pdf');
    assert.equal(await t.exec(() => syncScrollOn()), false);
    await t.exec((dy) => { document.getElementById('stage').scrollTop += dy; }, await t.exec(pageUnit));
    await settle();
    await atDocument(t, 'right.pdf');
    assert.equal(await t.exec(stageTop), base);

    // On in the left window: the right window follows the setting without a toast of its own.
    await atDocument(t, 'left.pdf');
    await t.exec(() => setSyncScroll(true));
    await atDocument(t, 'right.pdf');
    await waitFor(() => t.exec(() => syncScrollOn()), { what: 'the right window to take the setting' });
    const rightUnit = await t.exec(pageUnit);

    // One page down on the left is one page down on the right, at twice the pixels.
    await atDocument(t, 'left.pdf');
    const leftUnit = await t.exec(pageUnit);
    await t.exec((dy) => { document.getElementById('stage').scrollTop += dy; }, leftUnit);
    await atDocument(t, 'right.pdf');
    const moved = await waitFor(async () => { const top = await t.exec(stageTop); return top !== base && top; }, { what: 'the right window to follow' });
    assert.ok(Math.abs(moved - base - rightUnit) <= 2, `moved ${moved - base} for a page of ${rightUnit}`);
    assert.ok(rightUnit > 1.8 * leftUnit, 'the right window shows larger pages');
    await settle();
    // The answer to the left window's scroll is not sent back to it.
    await atDocument(t, 'left.pdf');
    assert.equal(await t.exec(stageTop), 2 * leftUnit);

    // Off again: nothing follows.
    await t.exec(() => setSyncScroll(false));
    await t.exec((dy) => { document.getElementById('stage').scrollTop += dy; }, leftUnit);
    await settle();
    await atDocument(t, 'right.pdf');
    assert.equal(await t.exec(stageTop), moved);
  } finally {
    await t.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
