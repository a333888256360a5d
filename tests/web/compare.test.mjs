// Compare without a display: Myers' difference and its limit, the changes between two
// documents' lines (words inside changed blocks, reflowed text, insertions and where they
// belong), and a password-protected other file through the page's own renderer.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { documentPage, openBytes } from './document-context.mjs';
import { pageContext, evalIn, root } from './page-context.mjs';
import { dialogTitled, settle, typePassword, press } from './security-support.mjs';
import { withScratchFile } from '../scratch.mjs';

const ctx = pageContext();
const fn = (name) => evalIn(ctx, name);
const plain = (v) => JSON.parse(JSON.stringify(v));

/** Applies edit operations to `a` and checks they give `b`; answers the count of edits. */
function applyOps(ops, a, b) {
  const out = [];
  let edits = 0;
  let ai = 0;
  for (const [type, x, y] of ops) {
    if (type === 0) {
      assert.equal(x, ai);
      assert.equal(a[x], b[y]);
      out.push(a[x]);
      ai += 1;
    } else if (type === 1) {
      assert.equal(x, ai);
      ai += 1;
      edits += 1;
    } else {
      out.push(b[y]);
      edits += 1;
    }
  }
  assert.equal(ai, a.length);
  assert.deepEqual(out, b);
  return edits;
}

test('Myers difference: a shortest edit script, in order', () => {
  const diff = (a, b) => plain(fn('myersDiff')([...a], [...b]));
  const cases = [['', '', 0], ['abc', 'abc', 0], ['', 'abc', 3], ['abc', '', 3], ['ABCABBA', 'CBABAC', 5], ['kitten', 'sitting', 5], ['xaby', 'ab', 2]];
  for (const [a, b, d] of cases) assert.equal(applyOps(diff(a, b), [...a], [...b]), d, a + ' → ' + b);
  assert.deepEqual(diff('ab', 'axb'), [[0, 0, 0], [2, null, 1], [0, 1, 2]]);
  // Random sequences against a dynamic-programming edit distance.
  let seed = 7;
  const rand = (k) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % k; };
  for (let trial = 0; trial < 200; trial++) {
    const a = Array.from({ length: rand(12) }, () => 'xyz'[rand(3)]);
    const b = Array.from({ length: rand(12) }, () => 'xyz'[rand(3)]);
    const dist = Array.from({ length: a.length + 1 }, (_, i) => Array.from({ length: b.length + 1 }, (_, j) => (i === 0 ? j : j === 0 ? i : 0)));
    for (let i = 1; i <= a.length; i++) {
      for (let j = 1; j <= b.length; j++) dist[i][j] = a[i - 1] === b[j - 1] ? dist[i - 1][j - 1] : 1 + Math.min(dist[i - 1][j], dist[i][j - 1]);
    }
    assert.equal(applyOps(diff(a, b), a, b), dist[a.length][b.length]);
  }
});

test('Myers difference: 4001 edits are still found, more are refused', () => {
  const lines = (n, tag) => Array.from({ length: n }, (_, k) => tag + k);
  assert.equal(applyOps(plain(fn('myersDiff')([], lines(4001, 'b'))), [], lines(4001, 'b')), 4001);
  assert.equal(fn('myersDiff')([], lines(4002, 'b')), null);
  assert.equal(fn('myersDiff')(lines(2001, 'a'), lines(2001, 'b')), null, '4002 edits');
});

/** Lines of pages of text: each page a string whose lines end with a line feed. */
function docLines(...pages) {
  return pages.flatMap((str, i) => fn('linesOfText')(str, i));
}
const summary = (hunks) => plain(hunks).map((h) => ({
  del: h.del.map((w) => w.t).join(' '), ins: h.ins.map((w) => w.t).join(' '),
  at: h.at.w ? [h.at.i, h.at.w.t, h.at.after] : [h.at.i, null],
}));

test('changes: one number in a long sentence, reflowed text, lines added at the end and at the start', () => {
  const a = docLines('The total for the year was 1,234 units sold\nacross all the regions we serve.\n', 'Second page line\n');
  assert.deepEqual(summary(fn('diffHunks')(a, docLines('The total for the year was 1,243 units sold\nacross all the regions we serve.\n', 'Second page line\n'))),
    [{ del: '1,234', ins: '1,243', at: [0, '1,234', true] }]);
  assert.deepEqual(summary(fn('diffHunks')(a, docLines('The total for the year\nwas 1,234 units sold across all\nthe regions we serve.\n', 'Second page line\n'))), [],
    'other line breaks, same words');
  assert.deepEqual(summary(fn('diffHunks')(a, docLines('The total for the year was 1,234 units sold\nacross all the regions we serve.\n', 'Second page line\nAdded at the end\n'))),
    [{ del: '', ins: 'Added at the end', at: [1, 'line', true] }]);
  assert.deepEqual(summary(fn('diffHunks')(a, docLines('New first line\nThe total for the year was 1,234 units sold\nacross all the regions we serve.\n', 'Second page line\n'))),
    [{ del: '', ins: 'New first line', at: [0, null] }]);
  assert.deepEqual(summary(fn('diffHunks')(a, docLines('The total for the year was 1,234 units sold\n', 'Second page line\n'))),
    [{ del: 'across all the regions we serve.', ins: '', at: [0, 'serve.', true] }]);
  assert.deepEqual(plain(fn('diffHunks')(a, a)), []);
});

test('changes: lines that only gained words point before the first word of their block', () => {
  const a = docLines('alpha beta\ngamma delta\n');
  const b = docLines('alpha beta\nnew gamma delta\n');
  assert.deepEqual(summary(fn('diffHunks')(a, b)), [{ del: '', ins: 'new', at: [0, 'gamma', false] }]);
});

test('changes: documents more than 4001 lines apart cannot be compared', () => {
  const a = docLines(Array.from({ length: 2001 }, (_, k) => 'a' + k).join('\n') + '\n');
  const b = docLines(Array.from({ length: 2001 }, (_, k) => 'b' + k).join('\n') + '\n');
  assert.throws(() => fn('diffHunks')(a, b), { message: 'the documents are too different to compare line by line' });
});

test('lines of a text index: pieces between line feeds with words and their offsets', () => {
  const lines = plain(fn('linesOfText')('Hello  world\n\n   \nnext\n', 2));
  assert.deepEqual(lines, [
    { i: 2, text: 'Hello world', words: [{ t: 'Hello', i: 2, a: 0, b: 5, idx: null }, { t: 'world', i: 2, a: 7, b: 12, idx: null }] },
    { i: 2, text: 'next', words: [{ t: 'next', i: 2, a: 18, b: 22, idx: null }] },
  ]);
});

test('compared words and file names reach the report, the marks and their tooltips as text', () => {
  const page = pageContext();
  const run = (expr) => evalIn(page, expr);
  const hostileName = '<img src=x onerror="window.__owned=1">.pdf';
  const word = (t, i) => ({ t, i, a: 0, b: t.length, idx: null });
  const del = word('<b>old</b>', 0);
  page.__diff = {
    other: hostileName, bBytes: null, cur: 0,
    hunks: [
      { a: [], b: [], del: [del], ins: [word('<i>new</i>', 0)], at: { i: 0, w: del, after: true } },
      { a: [], b: [], del: [], ins: [word('"&<script>x</script>', 1)], at: { i: 1, w: null, after: false } },
    ],
  };
  run('state.diff = __diff; state.name = "mine.pdf"; state.scale = 2');
  run('openDiffReport()');
  const dlg = run("document.querySelector('#scrim .modal')");
  assert.equal(dlg.querySelectorAll('img, b, i, script').length, 0);
  assert.equal(dlg.querySelector('h3').textContent, 'Changes compared with ' + hostileName);
  assert.deepEqual([...dlg.querySelectorAll('.diffrow')].map((r) => r.textContent), ['p.1 <b>old</b> <i>new</i>', 'p.2 "&<script>x</script>']);
  assert.match(dlg.querySelector('.lead').textContent, /^2 changes\. red = only in this document \(removed or changed\), green = only in <img/);
  run('closeModal()');
  assert.equal(run('diffReportText(state.diff, state.name)'), 'Tarvo comparison\nThis document: mine.pdf\nOther: ' + hostileName + '\n2 changes\n\n'
    + '1. page 1\n  - <b>old</b>\n  + <i>new</i>\n\n2. page 2\n  + "&<script>x</script>\n');

  // The marks of page 2: the bar at the top of the page with the inserted words as its tooltip.
  const layer = run("document.createElement('div')");
  page.__layer = layer;
  run('state.pages = [{ findLayer: document.createElement("div") }, { findLayer: __layer }]');
  run('renderDiff(1)');
  const [bar] = layer.querySelectorAll('.diffmark');
  assert.equal(bar.className, 'diffmark ins');
  assert.equal(bar.title, 'Added in ' + hostileName + ': "&<script>x</script>');
  assert.equal(layer.querySelectorAll('script, img').length, 0);
  assert.deepEqual([bar.style.left, bar.style.top, bar.style.width, bar.style.height], ['8px', '8px', '6px', '28px']);
  assert.equal(run('window.__owned'), undefined);
});

test('a password-protected other file: its password is asked; Cancel ends the comparison silently', async () => {
  const EXPORT = path.join(root, 'tests/fixtures/export');
  const report = fs.readFileSync(path.join(EXPORT, 'report.pdf'));
  const changed = fs.readFileSync(path.join(EXPORT, 'report-changed.pdf'));
  // The changed report, encrypted by qpdf with the user password "pw".
  const locked = withScratchFile(changed, 'in.pdf', (file) => {
    const out = path.join(path.dirname(file), 'locked.pdf');
    execFileSync('qpdf', ['--encrypt', 'pw', 'owner', '256', '--', file, out]);
    return new Uint8Array(fs.readFileSync(out));
  });
  const page = await openBytes(documentPage(), report, 'report.pdf');
  page.ctx.__other = [locked];
  const compare = () => page.run('compareWith(new File(__other, "locked.pdf"))');
  const shown = () => plain(page.run('({ diff: state.diff && state.diff.hunks.map((h) => [h.del.map((w) => w.t), h.ins.map((w) => w.t).length]),'
    + ' toast: $("toast").textContent, strip: !!$("ocrBar"), bar: $("diffBar").hidden })'));
  const before = shown();

  const cancelled = compare();
  await dialogTitled(page, 'Password required');
  press(page, 'cancel');
  assert.equal(await cancelled, false);
  assert.deepEqual(shown(), { ...before, strip: false }, 'no comparison, no message, no progress strip');

  const compared = compare();
  await dialogTitled(page, 'Password required');
  typePassword(page, 'pw');
  assert.equal(await compared, true);
  await settle(page);
  const after = shown();
  assert.deepEqual(after.diff, [[['1,234.50'], 1], [[], 15]], 'the same changes as with the open file');
  assert.equal(after.strip, false);
  assert.equal(after.bar, false, 'the compare bar shows');
});
