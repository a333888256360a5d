import test from 'node:test';
import assert from 'node:assert/strict';
import { rendererContext, makePdf } from './renderer-context.mjs';

// A page with a loaded document of `pages` pages, its history empty and clean.
async function loaded(pages = 3, globals = {}) {
  const page = rendererContext(globals);
  await page.run('loadBytes')(await makePdf(pages), 'doc.pdf');
  return page;
}

// One comment-only change: a snapshot, then a new comment on page 0.
const COMMENT_STEP = `(() => { pushHistory(); (state.annos[0] = state.annos[0] || []).push({ id: uid++, type: 'note', x: 1, y: 2, color: '#ffd84d', text: 'n' }); })()`;

test('31 changes keep 30 undo steps; Undo is disabled after the 30th undo', async () => {
  const { run } = await loaded();
  for (let k = 0; k < 31; k++) run(COMMENT_STEP);
  assert.equal(run('state.history.length'), 30);
  assert.equal(run('state.edits'), 31);
  for (let k = 0; k < 30; k++) {
    assert.equal(run('$("bUndo").disabled'), false, `before undo ${k + 1}`);
    await run('undo()');
  }
  assert.equal(run('$("bUndo").disabled'), true);
  assert.equal(run('state.edits'), 1);
  // The oldest state (no comments) fell out; the first change is what is left.
  assert.equal(run('state.annos[0].length'), 1);
  await run('undo()');
  assert.equal(run('state.edits'), 1, 'an empty history undoes nothing');
});

test('a change that does not happen keeps every undo step, also with the history full', async () => {
  const { run } = await loaded();
  for (let k = 0; k < 30; k++) run(COMMENT_STEP);
  const steps = run('JSON.stringify(state.history.map((h) => h.a))');
  run('pushHistory()');
  assert.equal(run('state.history.length'), 30, 'the push let the oldest step go');
  run('dropHistory()');
  assert.equal(run('JSON.stringify(state.history.map((h) => h.a))'), steps, 'the dropped change gave it back');
  assert.equal(run('state.edits'), 30);
  // A later push that is kept lets the oldest go as before.
  run(COMMENT_STEP);
  assert.equal(run('state.history.length'), 30);
  assert.equal(run('state.history[0].a'), JSON.parse(steps)[1]);
});

// Sequences of change (c), save (s), undo (u) and dropped step (d): whether the document reads
// dirty afterwards. A save stores the edit counter as the saved one, as the save flow does.
const DIRTY_CASES = [
  ['', false],
  ['c', true],
  ['cs', false],
  ['csu', true],
  ['csuc', true], // the counter is back at the saved value, but the document differs
  ['csucu', true],
  ['ccsuu', true],
  ['ccsucu', true],
  ['ccscu', false], // undoing a change made after the save returns to the saved state
  ['cscuu', true],
  ['cd', false],
  ['cscd', false],
  ['csus', false],
  ['csusc', true],
];

test('dirty state after change, save, undo and dropped steps', async () => {
  for (const [steps, dirty] of DIRTY_CASES) {
    const { run } = await loaded(1);
    for (const s of steps) {
      if (s === 'c') run(COMMENT_STEP);
      if (s === 's') run('state.savedEdits = state.edits');
      if (s === 'u') await run('undo()');
      if (s === 'd') run('dropHistory()');
    }
    assert.equal(run('isDirty()'), dirty, `sequence "${steps}"`);
  }
});

test('a dropped one-point step leaves no history entry and no change of the counter', async () => {
  const { run } = await loaded(1);
  run(COMMENT_STEP);
  const before = { len: run('state.history.length'), edits: run('state.edits') };
  run('pushHistory()');
  run('dropHistory()');
  assert.deepEqual({ len: run('state.history.length'), edits: run('state.edits') }, before);
});

test('a snapshot is not changed by later changes to the live comments and form values', async () => {
  const { run } = await loaded(1);
  run(`state.annos = { 0: [{ id: 7, type: 'text', x: 1, y: 1, size: 16, color: '#000000', text: 'before' }] }`);
  run(`state.form = { name: 'Kim' }`);
  run('pushHistory()');
  run(`state.annos[0][0].text = 'after'; state.annos[0].push({ id: 8, type: 'note' }); state.form.name = 'Lee'; state.form.extra = 'x'`);
  await run('undo()');
  assert.equal(run('state.annos[0].length'), 1);
  assert.equal(run('state.annos[0][0].text'), 'before');
  assert.equal(run('JSON.stringify(state.form)'), '{"name":"Kim"}');
});

test('undo restores an empty form and clears the selected comment', async () => {
  const { run } = await loaded(1);
  run('pushHistory()');
  run(`state.form = { a: '1' }; state.selAnno = 3`);
  await run('undo()');
  assert.equal(run('JSON.stringify(state.form)'), '{}');
  assert.equal(run('state.selAnno'), null);
});

test('snapshots share the working bytes instead of copying them', async () => {
  const { run } = await loaded(2);
  for (let k = 0; k < 30; k++) run(COMMENT_STEP);
  assert.equal(run('state.history.every((h) => h.b === state.bytes)'), true);
});

test('reloads apply in the order they were started, even when an earlier one is slower', async () => {
  const firstBytes = await makePdf(4);
  const secondBytes = await makePdf(2);
  // The comment import runs inside every reload: holding the first one back lets the second
  // overtake it unless reloads are queued.
  const page = rendererContext();
  page.ctx.services.importAnnots = async (b) => {
    if (b.length === firstBytes.length) await new Promise((r) => setTimeout(r, 80));
    return b;
  };
  const load = page.run('loadBytes');
  const a = load(firstBytes, 'first.pdf');
  const b = load(secondBytes, 'second.pdf');
  await Promise.all([a, b]);
  assert.equal(page.run('state.numPages'), 2);
  assert.equal(page.run('state.name'), 'second.pdf');
  assert.equal(page.run('state.pages.length'), 2);
  assert.equal(page.run('document.getElementById("thumbs").children.length'), 2);
});

test('quick undos end with the bytes and comments of the same step', async () => {
  const sizes = { three: await makePdf(3), five: await makePdf(5), two: await makePdf(2) };
  // Holding back the reload of the 5-page bytes lets the next reload overtake it unless reloads
  // are queued; the page would then show 5 pages with the comments of the 3-page step.
  const page = rendererContext();
  page.ctx.services.importAnnots = async (b) => {
    if (b.length === sizes.five.length) await new Promise((r) => setTimeout(r, 80));
    return b;
  };
  const { run } = page;
  await run('loadBytes')(await makePdf(1), 'doc.pdf');
  for (const bytes of [sizes.three, sizes.five, sizes.two]) {
    run(COMMENT_STEP);
    await run('loadBytes')(bytes);
  }
  // Now: 2 pages and 3 comments; one undo back is 5 pages and 2 comments, two back 3 and 1.
  await Promise.all([run('undo()'), run('undo()')]);
  assert.equal(run('state.numPages'), 3);
  assert.equal(run('state.annos[0].length'), 1);
});

test('an unreadable PDF keeps the previous document and reports the error', async () => {
  const { run, toasts } = await loaded(3);
  const bytes = run('state.bytes');
  await assert.rejects(run('loadBytes')(new Uint8Array([37, 80, 68, 70, 1, 2, 3])));
  assert.equal(run('state.numPages'), 3);
  assert.equal(run('state.bytes'), bytes);
  assert.deepEqual(toasts.at(-1), ["Couldn't read this PDF — it may be encrypted or damaged.", true]);
  // The queue goes on after a failure.
  await run('loadBytes')(await makePdf(2));
  assert.equal(run('state.numPages'), 2);
});

test('a reload with fewer pages shows the last page and forgets selections past the end', async () => {
  const { run } = await loaded(6);
  run('state.current = 5; state.selected = new Set([1, 4, 5])');
  await run('loadBytes')(await makePdf(3));
  assert.equal(run('state.current'), 2);
  assert.equal(run('JSON.stringify([...state.selected])'), '[1]');
});

test('while an HWP document is open a late reload changes nothing', async () => {
  const { run } = await loaded(3);
  run(`state.hwp = { name: 'a.hwp', pages: 1, dirty: false }; state.name = 'a.hwp'`);
  await run('loadBytes')(await makePdf(1), 'sample.pdf');
  assert.equal(run('state.numPages'), 3);
  assert.equal(run('state.name'), 'a.hwp');
});

test('undo steps stay within the memory budget: the oldest go first, and the user is told once', async () => {
  const { run, toasts } = await loaded(2);
  // Earlier versions of the document stand in as objects of their size: 600 MB each.
  const version = (mb) => `({ length: ${mb} * 1024 * 1024 })`;
  run(`v1 = ${version(600)}; v2 = ${version(600)}; v3 = ${version(300)}`);
  const steps = () => run('state.history.map((h) => h.b === state.bytes ? "current" : h.b === v1 ? "v1" : h.b === v2 ? "v2" : h.b === v3 ? "v3" : "?").join(" ")');
  const cases = [
    // [history before, history after, told]
    ['[v1, v1, v1, state.bytes]', 'v1 v1 v1 current', false], // one version held by three steps counts once
    ['[v1, v2, state.bytes]', 'v2 current', true], // 1.2 GB of earlier versions: the oldest goes
    ['[v1, v2, v3, state.bytes]', 'v2 v3 current', false], // 900 MB left; told only once per document
  ];
  for (const [before, after, told] of cases) {
    toasts.length = 0;
    run(`state.history = ${before}.map((b) => ({ b, a: '{}', f: '{}' })); keepHistoryInBudget()`);
    assert.equal(steps(), after, before);
    const notice = toasts.filter(([m]) => m.startsWith('Older changes can no longer be undone'));
    assert.equal(notice.length, told ? 1 : 0, before);
  }
  // Comment-only steps share the document's bytes and cost nothing.
  run('state.history = Array.from({ length: 30 }, () => ({ b: state.bytes, a: "{}", f: "{}" })); keepHistoryInBudget()');
  assert.equal(run('state.history.length'), 30);
  // A newly opened document is told again.
  run('resetDocumentState(null)');
  toasts.length = 0;
  run(`state.history = [v1, v2, state.bytes].map((b) => ({ b, a: '{}', f: '{}' })); keepHistoryInBudget()`);
  assert.equal(toasts.filter(([m]) => m.startsWith('Older changes')).length, 1);
});
