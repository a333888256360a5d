import test from 'node:test';
import assert from 'node:assert/strict';
import { pageContext, evalIn } from './page-context.mjs';

test('the subtitle: page count, selection, password and company protection', () => {
  const ctx = pageContext();
  const sub = (o) => evalIn(ctx, 'docSubtitle')(o);
  const cases = [
    [{ count: 1 }, '1 page'],
    [{ count: 12 }, '12 pages'],
    [{ count: 0 }, '0 pages'],
    [{ count: 12, selected: 3 }, '12 pages  ·  3 selected'],
    [{ count: 2, crypt: {} }, '2 pages  ·  🔒 protected'],
    [{ count: 2, selected: 1, crypt: {}, perms: {} }, '2 pages  ·  1 selected  ·  🔒 restricted'],
    [{ count: 2, mip: { label: '' } }, '2 pages  ·  🔒 Microsoft Purview'],
    [{ count: 2, mip: { label: 'Confidential' }, perms: {} }, '2 pages  ·  🔒 Confidential (restricted)'],
  ];
  for (const [input, want] of cases) assert.equal(sub(input), want, JSON.stringify(input));
});

// A page whose bridge records every document-state report.
function withBridge() {
  const sent = [];
  const ctx = pageContext({ globals: { tarvo: { native: true, docState: (st) => { sent.push({ ...st }); } } } });
  ctx.window.tarvo = ctx.tarvo;
  return { ctx, sent, run: (expr) => evalIn(ctx, expr) };
}

test('the document report: sent on change only, with the dirty mark in the page title', () => {
  const { run, sent } = withBridge();
  run(`state.bytes = new Uint8Array(1); state.name = 'report'; state.edits = 2; state.savedEdits = 0`);
  run('reportDoc()');
  assert.deepEqual(sent.at(-1), { doc: true, dirty: true, title: '● report.pdf — Tarvo', name: 'report.pdf' });
  run('state.savedEdits = state.edits');
  run('reportDoc()');
  assert.deepEqual(sent.at(-1), { doc: true, dirty: false, title: 'report.pdf — Tarvo', name: 'report.pdf' });
  assert.equal(run('document.title'), 'report.pdf — Tarvo');
  const count = sent.length;
  run('reportDoc()');
  assert.equal(sent.length, count, 'no change, no report');
  // A company-protected reopen of the same file changes only the name: it is reported.
  run(`state.mip = { label: 'Secret' }`);
  run('reportDoc()');
  assert.equal(sent.length, count + 1);
  assert.equal(sent.at(-1).name, '🔒 report.pdf');
  assert.equal(sent.at(-1).title, 'report.pdf — Tarvo');
});

test('the document report: the sample, an HWP document, upper-case names', () => {
  const cases = [
    [`state.bytes = new Uint8Array(1); state.sample = true`, { doc: false, dirty: false, title: 'Tarvo', name: '' }],
    [`state.bytes = new Uint8Array(1); state.name = 'A.PDF'`, { doc: true, dirty: false, title: 'A.PDF — Tarvo', name: 'A.PDF' }],
    [`state.hwp = { name: 'memo.hwp', dirty: false, keepDirty: true }`, { doc: true, dirty: true, title: '● memo.hwp — Tarvo', name: 'memo.hwp' }],
    [`state.bytes = null`, { doc: false, dirty: false, title: 'Tarvo', name: '' }],
  ];
  for (const [setup, want] of cases) {
    const { run, sent } = withBridge();
    run(setup);
    run('reportDoc()');
    assert.deepEqual(sent.at(-1), want, setup);
  }
});

test('without the bridge the report only sets the page title', () => {
  const ctx = pageContext();
  evalIn(ctx, `state.bytes = new Uint8Array(1); state.name = 'x.pdf'; state.edits = 1`);
  evalIn(ctx, 'reportDoc()');
  assert.equal(evalIn(ctx, 'document.title'), '● x.pdf — Tarvo');
});

test('refreshSelection writes the subtitle and marks thumbnails', () => {
  const ctx = pageContext();
  const run = (e) => evalIn(ctx, e);
  run(`state.numPages = 3; for (let i = 0; i < 3; i++) $('thumbs').appendChild(makeThumb(i))`);
  run(`state.selected = new Set([0, 2]); state.current = 2; refreshSelection()`);
  assert.equal(run(`$('docSub').textContent`), '3 pages  ·  2 selected');
  assert.equal(run(`JSON.stringify([...$('thumbs').children].map((t) => t.className))`),
    JSON.stringify(['thumb sel', 'thumb', 'thumb sel cur']));
  assert.equal(run(`$('pgInd').textContent`), '3 / 3');
});

test('thumbnail clicks: plain, Ctrl toggles and moves the anchor, Shift selects from the anchor', () => {
  const ctx = pageContext();
  const run = (e) => evalIn(ctx, e);
  run(`state.numPages = 8; for (let i = 0; i < 8; i++) $('thumbs').appendChild(makeThumb(i))`);
  const click = (i, mods = {}) => evalIn(ctx, 'onThumbClick')(i, { ctrlKey: false, metaKey: false, shiftKey: false, ...mods });
  const selected = () => run('JSON.stringify([...state.selected].sort((a, b) => a - b))');
  click(1);
  assert.equal(selected(), '[1]');
  click(4, { ctrlKey: true });
  assert.equal(selected(), '[1,4]');
  click(6, { shiftKey: true });
  assert.equal(selected(), '[4,5,6]', 'the range starts at the Ctrl-clicked page');
  assert.equal(run('state.current'), 6);
  click(4, { metaKey: true });
  assert.equal(selected(), '[5,6]');
  click(2, { shiftKey: true });
  assert.equal(selected(), '[2,3,4]');
});

test('document reports travel one at a time, and the last one the shell takes is the page\'s last state', async () => {
  // The shell answers when the test says so, the way two requests can cross in the transport.
  const sent = [];
  const answers = [];
  const ctx = pageContext({ globals: { tarvo: { native: true, docState: (st) => {
    sent.push({ ...st });
    return new Promise((resolve) => answers.push(resolve));
  } } } });
  ctx.window.tarvo = ctx.tarvo;
  const run = (expr) => evalIn(ctx, expr);
  const settle = () => new Promise((r) => setTimeout(r, 0));
  // The sample's load: a document for a moment, then the sample; then an edit, a save and an edit.
  run(`state.bytes = new Uint8Array(1); state.name = 'sample.pdf'; reportDoc()`);
  run(`state.sample = true; reportDoc()`);
  run(`state.sample = false; state.name = 'a.pdf'; state.edits = 1; reportDoc()`);
  run(`state.savedEdits = 1; reportDoc()`);
  assert.equal(sent.length, 1, 'the others wait for the answer');
  answers.shift()();
  await settle();
  assert.deepEqual(sent.slice(1), [{ doc: true, dirty: false, title: 'a.pdf — Tarvo', name: 'a.pdf' }],
    'the states passed meanwhile are skipped; the current one goes');
  run(`state.edits = 2; reportDoc()`);
  answers.shift()();
  await settle();
  assert.deepEqual(sent.at(-1), { doc: true, dirty: true, title: '● a.pdf — Tarvo', name: 'a.pdf' });
  // A refused report does not stop the next.
  answers.shift()(Promise.reject(new Error('gone')));
  await settle();
  run(`state.savedEdits = 2; reportDoc()`);
  assert.equal(sent.at(-1).dirty, false);
});
