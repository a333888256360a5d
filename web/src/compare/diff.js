// Comparing two sequences with Myers' O(ND) difference algorithm, and the changes between two
// documents' lines found with it: first line by line, then word by word inside each changed
// block, so that one changed number in a long sentence is a change of its own. Pure.

// The largest edit distance searched: the tables kept grow with its square.
export const MAX_EDITS = 4000;

// Edit operations: [EQUAL, a index, b index], [DELETE, a index, null], [INSERT, null, b index].
export const EQUAL = 0;
export const DELETE = 1;
export const INSERT = 2;

/**
 * The edit operations that turn `a` into `b` (elements compared with ===), in order, or null
 * when no script of at most MAX_EDITS + 1 steps exists. The greedy forward search keeps, for
 * every distance D, the furthest x reached on each diagonal k (-D … D), and traces the path
 * back through those tables.
 */
export function myersDiff(a, b) {
  const n = a.length;
  const m = b.length;
  // trace[d][k + d]: the furthest x reached on diagonal k with d edits.
  const trace = [];
  for (let d = 0; ; d++) {
    const prev = trace[d - 1];
    const row = new Int32Array(2 * d + 1);
    for (let k = -d; k <= d; k += 2) {
      let x;
      if (d === 0) x = 0;
      else if (k === -d) x = prev[k + d];
      else if (k === d) x = prev[k + d - 2] + 1;
      else {
        const left = prev[k + d - 2];
        const right = prev[k + d];
        x = left < right ? right : left + 1;
      }
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x += 1;
        y += 1;
      }
      row[k + d] = x;
      if (x >= n && y >= m) {
        trace.push(row);
        return backtrack(trace, n, m);
      }
    }
    trace.push(row);
    if (d > MAX_EDITS) return null;
  }
}

/** The operations of the path that ends at (n, m) after trace.length − 1 edits: each round's
 *  step came from diagonal k + 1 (an insertion) or k − 1 (a deletion), as the search chose. */
function backtrack(trace, n, m) {
  const ops = [];
  let x = n;
  let y = m;
  for (let d = trace.length - 1; d > 0; d--) {
    const prev = trace[d - 1];
    const k = x - y;
    const down = k === -d || (k !== d && prev[k + d - 2] < prev[k + d]);
    const prevK = down ? k + 1 : k - 1;
    const prevX = prev[prevK + d - 1];
    const prevY = prevX - prevK;
    while (x > prevX && y > prevY) {
      x -= 1;
      y -= 1;
      ops.push([EQUAL, x, y]);
    }
    if (down) {
      y -= 1;
      ops.push([INSERT, null, y]);
    } else {
      x -= 1;
      ops.push([DELETE, x, null]);
    }
  }
  while (x > 0 && y > 0) {
    x -= 1;
    y -= 1;
    ops.push([EQUAL, x, y]);
  }
  return ops.reverse();
}

/** The words of lines (their `words` lists) in order. */
function wordsOf(lines) {
  return lines.flatMap((line) => line.words);
}

/**
 * The changes between this document's lines `aLines` and the other's `bLines` (each {i, text,
 * words}, words {t, i, …}): hunks {a, b, del, ins, at} where `a` and `b` are the changed lines,
 * `del` the words removed or changed here, `ins` the other's words in their place, and `at` the
 * place {i, w, after} where the other's words belong (w may be null: the top of page i). Throws
 * when the documents are too different to compare.
 */
export function diffHunks(aLines, bLines) {
  const ops = myersDiff(aLines.map((l) => l.text), bLines.map((l) => l.text));
  if (!ops) throw new Error('the documents are too different to compare line by line');
  // Per operation, the last line of this document at or before it.
  const lastA = [];
  let last = -1;
  for (const [type, ai] of ops) {
    if (type !== INSERT) last = ai;
    lastA.push(last);
  }
  const hunks = [];
  for (let k = 0; k < ops.length;) {
    if (ops[k][0] === EQUAL) {
      k += 1;
      continue;
    }
    const start = k;
    while (k < ops.length && ops[k][0] !== EQUAL) k += 1;
    const span = ops.slice(start, k);
    const a = span.filter((op) => op[0] === DELETE).map((op) => aLines[op[1]]);
    const b = span.filter((op) => op[0] === INSERT).map((op) => bLines[op[2]]);
    const hunk = { a, b, ...changedWords(wordsOf(a), wordsOf(b)) };
    if (!hunk.del.length && !hunk.ins.length) continue;
    const firstInsert = span.findIndex((op) => op[0] === INSERT);
    hunk.at = insertionAnchor(hunk, lastA[start + Math.max(0, firstInsert)], aLines);
    hunks.push(hunk);
  }
  return hunks;
}

/** The words deleted and inserted between two blocks, compared word by word when both have
 *  words; all of both when they cannot be compared. */
export function changedWords(aWords, bWords) {
  if (aWords.length && bWords.length) {
    const ops = myersDiff(aWords.map((w) => w.t), bWords.map((w) => w.t));
    if (ops) {
      return {
        del: ops.filter((op) => op[0] === DELETE).map((op) => aWords[op[1]]),
        ins: ops.filter((op) => op[0] === INSERT).map((op) => bWords[op[2]]),
      };
    }
  }
  return { del: aWords, ins: bWords };
}

/** Where a hunk's inserted words go: after its last deleted word; else before the first word
 *  of its first line here; else after the last word of the line here before the insertion;
 *  else at the top of the first page. */
function insertionAnchor(hunk, lastLine, aLines) {
  if (hunk.del.length) {
    const w = hunk.del[hunk.del.length - 1];
    return { i: w.i, w, after: true };
  }
  const firstHere = hunk.a.find((line) => line.words.length);
  if (firstHere) return { i: firstHere.words[0].i, w: firstHere.words[0], after: false };
  const before = lastLine >= 0 ? aLines[lastLine] : null;
  if (before && before.words.length) {
    const w = before.words[before.words.length - 1];
    return { i: w.i, w, after: true };
  }
  return { i: 0, w: null, after: false };
}

/** The lines of one page's text-index string: pieces between line feeds that hold a word;
 *  words are the runs of non-space characters with their offsets. */
export function linesOfText(str, i, index = null) {
  const lines = [];
  const re = /[^\n]+/g;
  for (let piece = re.exec(str); piece; piece = re.exec(str)) {
    const words = [];
    const wordRe = /\S+/g;
    for (let w = wordRe.exec(piece[0]); w; w = wordRe.exec(piece[0])) {
      words.push({ t: w[0], i, a: piece.index + w.index, b: piece.index + w.index + w[0].length, idx: index });
    }
    if (words.length) lines.push({ i, text: words.map((w) => w.t).join(' '), words });
  }
  return lines;
}
