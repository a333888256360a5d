import test from 'node:test';
import assert from 'node:assert/strict';
import * as ctx from '../../web/src/pdf/range.js';

const { partsEvery, partsOfRanges, partsAtBookmarks, distinctStarts, splitProblem } = ctx;
const sorted = (set) => [...set].sort((a, b) => a - b);

// [text, page count, expected 0-based indices]
const RANGE_CASES = [
  ['1-3, 7, 10-12', 12, [0, 1, 2, 6, 9, 10, 11]],
  ['7-3, x, 0, 12', 10, [2, 3, 4, 5, 6]],
  ['0', 10, []],
  ['3-1', 10, [0, 1, 2]],
  ['1,,2', 10, [0, 1]],
  ['abc', 10, []],
  ['99999', 10, []],
  ['8-99999', 10, [7, 8, 9]],
  ['0-2', 10, [0, 1]],
  [' 4 - 6 ', 10, [3, 4, 5]],
  ['2;3', 10, []], // a semicolon is not a separator of a range text
  ['1.5, -2, 2-, 3', 10, [2]],
  ['', 10, []],
  ['1-5', 0, []],
  ['1\u20133, 7', 10, [0, 1, 2, 6]], // an en dash, as word processors type it
  ['2 \u2014 4', 10, [1, 2, 3]], // an em dash
];

test('parseRange keeps the pages that the text names within the document', () => {
  for (const [text, max, want] of RANGE_CASES) {
    assert.deepEqual(sorted(ctx.parseRange(text, max)), want, `"${text}" of ${max}`);
  }
});

test('parseGroups keeps the typed order, one sorted group per piece, empty groups dropped', () => {
  const cases = [
    ['1-3; 2-4', 7, [[0, 1, 2], [1, 2, 3]]],
    ['5, 1-2; x; 9', 7, [[4], [0, 1]]],
    ['3-1', 7, [[0, 1, 2]]],
  ];
  for (const [text, max, want] of cases) {
    assert.deepEqual(JSON.parse(JSON.stringify(ctx.parseGroups(text, max))), want, text);
  }
});

test('safeName turns forbidden characters and white space into single spaces and cuts at 48', () => {
  const cases = [
    ['Intro: part 1/2', 'Intro part 1 2'],
    ['a*?"<>|b', 'a b'],
    ['  tabs\tand\nlines  ', 'tabs and lines'],
    ['\u0001ctl\u001f', 'ctl'],
    ['x'.repeat(60), 'x'.repeat(48)],
    ['..\\..\\evil', '.. .. evil'],
  ];
  for (const [text, want] of cases) assert.equal(ctx.safeName(text), want, JSON.stringify(text));
});

// [parts as built by the dialog, expected file names]
test('split file names: padded number, page label or bookmark title', () => {
  const cases = [
    [partsEvery(3, 7), ['stem-01-p1-3.pdf', 'stem-02-p4-6.pdf', 'stem-03-p7.pdf']],
    [partsOfRanges("1-3; 2-4", 7), ['stem-01-p1-3.pdf', 'stem-02-p2-4.pdf']],
    [partsAtBookmarks([{i: 2, title: "Intro"}, {i: 4, title: "Part: two/three"}], 7),
      ['stem-01-front.pdf', 'stem-02-Intro.pdf', 'stem-03-Part two three.pdf']],
    [partsAtBookmarks([{i: 0, title: "***"}, {i: 1, title: "B"}], 3), ['stem-01.pdf', 'stem-02-B.pdf']],
  ];
  for (const [parts, want] of cases) assert.deepEqual([...ctx.splitFileNames('stem', parts)], want);
});

test('split names are unique even when titles collide, and the number widens past 99 parts', () => {
  const same = partsAtBookmarks([{i: 0, title: "Same"}, {i: 1, title: "Same"}, {i: 2, title: "Same?"}], 3);
  const names = [...ctx.splitFileNames('doc', same)];
  assert.deepEqual(names, ['doc-01-Same.pdf', 'doc-02-Same.pdf', 'doc-03-Same.pdf']);
  assert.equal(new Set(names.map((n) => n.toLowerCase())).size, names.length);
  const many = [...ctx.splitFileNames('doc', partsEvery(1, 120))];
  assert.equal(many[0], 'doc-001-p1.pdf');
  assert.equal(many[119], 'doc-120-p120.pdf');
  // A stem that would climb out of the archive's folder stays one plain entry name.
  assert.deepEqual([...ctx.splitFileNames('..\\..\\x/y', partsEvery(1, 1))], ['.._.._x_y-01-p1.pdf']);
  // A line break or tab in the document's name does not reach the entry names.
  assert.deepEqual([...ctx.splitFileNames('two\nlines\tand\u007f', partsEvery(1, 1))], ['two_lines_and_-01-p1.pdf']);
});

test('the pages of a split: runs of n, ranges with repeats, bookmark spans', () => {
  assert.deepEqual(JSON.parse(JSON.stringify(partsEvery("", 3))), [{ pages: [0] }, { pages: [1] }, { pages: [2] }]);
  assert.deepEqual(JSON.parse(JSON.stringify(partsEvery(2.9, 5))).map((p) => p.pages), [[0, 1], [2, 3], [4]]);
  const marks = JSON.parse(JSON.stringify(partsAtBookmarks(distinctStarts([{i: 3, title: "C"}, {i: 0, title: "A"}, {i: 3, title: "C2"}]), 5)));
  assert.deepEqual(marks, [{ pages: [0, 1, 2], title: 'A' }, { pages: [3, 4], title: 'C' }]);
});

test('a split that gives nothing, or one file with every page, is refused', () => {
  assert.equal(splitProblem([], 4), 'No valid pages.');
  assert.equal(splitProblem(partsEvery(9, 4), 4), 'That gives one file with every page — nothing to split.');
  assert.equal(splitProblem(partsOfRanges("1-4", 4), 4), 'That gives one file with every page — nothing to split.');
  assert.equal(splitProblem(partsOfRanges("1-3", 4), 4), '');
  assert.equal(splitProblem(partsEvery(2, 4), 4), '');
});
