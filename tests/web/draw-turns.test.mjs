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

test('pages draw a few at a time, the nearest waiting page next; thumbnails alone when no page draws; pages gone not at all', async () => {
  const ctx = pageContext();
  const { got, wanted, take } = line(ctx);
  const limit = ctx.PARALLEL_DRAWS;
  for (let k = 0; k < limit; k++) take(`p${k}`, 900 + k);
  take('thumb', 0, true);
  take('passed', 5);
  take('middle', 0);
  take('next', 50);
  await settle();
  assert.equal(got.length, limit, 'the first pages take every turn at once');
  assert.equal(ctx.waitingToDraw(), 4);

  wanted.passed = false; // scrolled past before its turn
  ctx.endTurn();
  await settle();
  assert.deepEqual(got.slice(limit), ['passed skipped', 'middle draws']);
  ctx.endTurn();
  await settle();
  assert.deepEqual(got.slice(limit + 2), ['next draws'], 'a page before any thumbnail, however near');
  for (let k = 0; k < limit - 1; k++) ctx.endTurn();
  await settle();
  assert.deepEqual(got.slice(limit + 3), [], 'no thumbnail while a page is drawn');
  ctx.endTurn();
  await settle();
  assert.deepEqual(got.slice(limit + 3), ['thumb draws']);
  take('thumb2', 0, true);
  await settle();
  assert.deepEqual(got.slice(limit + 4), [], 'one thumbnail at a time');
  ctx.leaveLine('thumb2'); // left the view: its wait ends without a turn
  await settle();
  assert.deepEqual(got.slice(limit + 4), ['thumb2 skipped']);
  ctx.endTurn();
  assert.equal(ctx.waitingToDraw(), 0);
  assert.equal(ctx.drawsRunning(), 0);

  // Asking again for a key that waits gives up its earlier place.
  for (let k = 0; k < limit; k++) take(`q${k}`, 0);
  take('again', 10);
  take('again', 10);
  await settle();
  assert.deepEqual(got.slice(-1), ['again skipped']);
  ctx.endTurn();
  await settle();
  assert.deepEqual(got.slice(-1), ['again draws']);
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test('pages that left the view are released; after enough of them, once the view is quiet, so is the document', async () => {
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
  assert.equal(docCleanups, 0, 'not before the view has been quiet a moment');
  // A request to draw within that moment puts it off again.
  take('passing', 0);
  await settle();
  ctx.endTurn();
  await sleep(ctx.QUIET_BEFORE_CLEANUP_MS / 2);
  assert.equal(docCleanups, 0);
  await sleep(ctx.QUIET_BEFORE_CLEANUP_MS + 100);
  assert.equal(docCleanups, 1);

  // While the document is cleaned up nothing is drawn; afterwards drawing goes on.
  take('after', 0);
  await settle();
  assert.deepEqual(got, ['shown draws', 'passing draws']);
  finishCleanup();
  await settle();
  assert.deepEqual(got, ['shown draws', 'passing draws', 'after draws']);
  ctx.endTurn();
  await sleep(ctx.QUIET_BEFORE_CLEANUP_MS + 100);
  assert.equal(docCleanups, 1, 'the count starts again after a cleanup');

  // A reader who never pauses: at the latest after PAGES_LEFT_FORCING_CLEANUP pages, between two
  // drawings.
  take('reading', 0);
  await settle();
  for (let n = 0; n < ctx.PAGES_LEFT_FORCING_CLEANUP; n++) ctx.pageLeftView(page(n));
  take('next', 0);
  ctx.endTurn();
  await settle();
  assert.equal(docCleanups, 1, 'the next page is drawing');
  ctx.endTurn();
  await settle();
  assert.equal(docCleanups, 2);
  finishCleanup();
});
