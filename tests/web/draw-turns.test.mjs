import test from 'node:test';
import assert from 'node:assert/strict';
import { pageContext } from './page-context.mjs';

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
};

// A line of keys with how far each is from the middle of the view and whether it is still wanted.
function line(ctx) {
  const got = [];
  const wanted = {};
  const distance = {};
  const take = (key, dist, thumb = false) => {
    wanted[key] = true;
    distance[key] = dist;
    return ctx.takeTurn(key, { wanted: () => wanted[key], distance: () => distance[key], thumb })
      .then((ok) => got.push(`${key} ${ok ? 'draws' : 'skipped'}`));
  };
  return { got, wanted, take };
}

test('two pages draw at a time, the nearest waiting page next, thumbnails last, pages gone not at all', async () => {
  const ctx = pageContext();
  const { got, wanted, take } = line(ctx);
  take('far', 900);
  take('near', 100);
  take('thumb', 0, true);
  take('passed', 5);
  take('middle', 0);
  take('next', 50);
  await settle();
  assert.deepEqual(got, ['far draws', 'near draws'], 'the first two take the two turns at once');
  assert.equal(ctx.waitingToDraw(), 4);

  wanted.passed = false; // scrolled past before its turn
  ctx.endTurn();
  await settle();
  assert.deepEqual(got.slice(2), ['passed skipped', 'middle draws']);
  ctx.endTurn();
  await settle();
  assert.deepEqual(got.slice(4), ['next draws'], 'a page before any thumbnail, however near');
  ctx.leaveLine('thumb'); // left the view: its wait ends without a turn
  await settle();
  assert.deepEqual(got.slice(5), ['thumb skipped']);
  assert.equal(ctx.waitingToDraw(), 0);
  assert.equal(ctx.drawsRunning(), 2);

  // Asking again for a key that waits gives up its earlier place.
  take('again', 10);
  take('again', 10);
  await settle();
  assert.deepEqual(got.slice(6), ['again skipped']);
  ctx.endTurn();
  await settle();
  assert.deepEqual(got.slice(7), ['again draws']);
});

test('pages that left the view are released; after enough of them, with nothing drawing, so is the document', async () => {
  const ctx = pageContext();
  let docCleanups = 0;
  let finishCleanup;
  ctx.state.doc = { cleanup: () => { docCleanups += 1; return new Promise((r) => { finishCleanup = r; }); } };
  const released = [];
  const page = (n, busy = false) => ({ page: { cleanup: () => { released.push(n); return true; } }, _task: busy ? {} : null });

  // A page still being drawn keeps what it uses.
  ctx.pageLeftView(page('drawing', true));
  assert.deepEqual(released, []);

  // One page is being drawn while the others leave: the document waits for it.
  const { got, take } = line(ctx);
  take('shown', 0);
  await settle();
  const limit = ctx.PAGES_LEFT_PER_CLEANUP;
  for (let n = 0; n < limit + 3; n++) ctx.pageLeftView(page(n));
  assert.equal(released.length, limit + 3);
  assert.equal(docCleanups, 0, 'not while a page is drawn');
  ctx.endTurn();
  await settle();
  assert.equal(docCleanups, 1);

  // While the document is cleaned up nothing is drawn; afterwards drawing goes on.
  take('after', 0);
  await settle();
  assert.deepEqual(got, ['shown draws']);
  finishCleanup();
  await settle();
  assert.deepEqual(got, ['shown draws', 'after draws']);
  ctx.endTurn();
  await settle();
  assert.equal(docCleanups, 1, 'the count starts again after a cleanup');
});
