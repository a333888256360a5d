// Page ranges as people type them ("1-3, 7, 10-12"), the parts of a split and the names of the
// files a split writes. Pure functions: the dialogs in pageops.js call them.

// A piece "a-b" or "a"; anything else in a range text is ignored without a message. Typed text
// often carries an en or em dash for the hyphen ("1–3"): all three mark a range.
export const RANGE_PIECE = /^(\d+)\s*[-\u2013\u2014]\s*(\d+)$/;
export const PAGE_PIECE = /^\d+$/;
// File-name pieces are cut to this many characters.
export const SAFE_NAME_MAX = 48;

/** The 0-based page indices that `text` names within 1 … max, as a Set. */
export function parseRange(text, max) {
  const out = new Set();
  for (const raw of String(text ?? '').split(',')) {
    const piece = raw.trim();
    if (!piece) continue;
    const span = RANGE_PIECE.exec(piece);
    if (span) {
      let a = Number(span[1]);
      let b = Number(span[2]);
      if (a > b) [a, b] = [b, a];
      for (let p = Math.max(a, 1); p <= Math.min(b, max); p++) out.add(p - 1);
    } else if (PAGE_PIECE.test(piece)) {
      const p = Number(piece);
      if (p >= 1 && p <= max) out.add(p - 1);
    }
  }
  return out;
}

/** Groups of page indices, one per comma- or semicolon-separated piece, in the order typed;
 *  empty groups are dropped. */
export function parseGroups(text, max) {
  return String(text ?? '').split(/[,;]/)
    .map((piece) => [...parseRange(piece, max)].sort((a, b) => a - b))
    .filter((g) => g.length > 0);
}

/** A file-name piece: characters that file systems refuse become spaces, at most 48 long. */
export function safeName(text) {
  return String(text ?? '')
    .replace(/[\\/:*?"<>|\u0000-\u001f]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, SAFE_NAME_MAX);
}

/** Consecutive runs of n pages (the last one shorter). */
export function partsEvery(n, count) {
  n = Math.max(1, Math.floor(Number(n)) || 1);
  const parts = [];
  for (let start = 0; start < count; start += n) {
    const pages = [];
    for (let i = start; i < Math.min(start + n, count); i++) pages.push(i);
    parts.push({ pages });
  }
  return parts;
}

export function partsOfRanges(text, count) {
  return parseGroups(text, count).map((pages) => ({ pages }));
}

/** Parts from bookmark starts {i, title} sorted by page: the pages before the first start are
 *  "front", then each start runs to the next one. */
export function partsAtBookmarks(starts, count) {
  const parts = [];
  const span = (from, to, title) => {
    const pages = [];
    for (let i = from; i < to; i++) pages.push(i);
    if (pages.length) parts.push({ pages, title });
  };
  if (starts.length && starts[0].i > 0) span(0, starts[0].i, 'front');
  starts.forEach((s, k) => span(s.i, k + 1 < starts.length ? starts[k + 1].i : count, s.title));
  return parts;
}

/** Bookmark starts sorted by page, a start on the page of the one before it dropped. */
export function distinctStarts(starts) {
  const sorted = [...starts].sort((a, b) => a.i - b.i);
  return sorted.filter((s, k) => k === 0 || s.i !== sorted[k - 1].i);
}

/** Why a set of parts can't be split, or '' when it can. */
export function splitProblem(parts, count) {
  if (!parts.length) return 'No valid pages.';
  if (parts.length === 1 && parts[0].pages.length === count) return 'That gives one file with every page — nothing to split.';
  return '';
}

/** The label of a part in its file name: its title, else its first and last page. */
export function partLabel(part) {
  if (part.title) return safeName(part.title);
  const first = part.pages[0] + 1;
  const last = part.pages[part.pages.length - 1] + 1;
  return 'p' + first + (part.pages.length > 1 ? '-' + last : '');
}

/** The names of the split's files: stem-01-p1-3.pdf, stem-02-Intro.pdf, …; the number is
 *  padded to the digits of the part count (at least two). A slash or backslash in the stem
 *  (a Linux file name may hold a backslash) would make a folder path inside the archive, and a
 *  control character (a file name may hold a line break) a broken entry name: each becomes "_". */
export function splitFileNames(stem, parts) {
  stem = String(stem).replace(/[\\/\u0000-\u001f\u007f]/g, '_');
  const width = Math.max(2, String(parts.length).length);
  return parts.map((part, k) => {
    const label = partLabel(part);
    return stem + '-' + String(k + 1).padStart(width, '0') + (label ? '-' + label : '') + '.pdf';
  });
}
