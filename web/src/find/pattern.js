// The search pattern: tolerant of the way PDFs split words. Whitespace in the query matches any
// whitespace or none, and between Korean (or other CJK) characters spaces are optional, so a
// query finds its words written together, apart or across a line end. No DOM here.
import { isCjk } from './text-index.js';

// Characters with a meaning in a regular expression, matched literally instead.
const SPECIAL = /[.*+?^${}()|[\]\\/-]/g;
const GAP = '\\s*';

const escapeChar = (ch) => ch.replace(SPECIAL, '\\$&');

/** One word of the query as a pattern: its characters literally, with an optional gap between
 *  two neighbours when either is CJK. */
function wordPattern(word) {
  const chars = [...word];
  let out = '';
  chars.forEach((ch, k) => {
    if (k > 0 && (isCjk(ch) || isCjk(chars[k - 1]))) out += GAP;
    out += escapeChar(ch);
  });
  return out;
}

/** The search pattern of a query (global; case ignored unless `caseSensitive`), or null for a
 *  blank query. */
export function findRegex(query, caseSensitive = false) {
  const words = String(query ?? '').trim().split(/\s+/).filter(Boolean);
  if (!words.length) return null;
  return new RegExp(words.map(wordPattern).join(GAP), caseSensitive ? 'g' : 'gi');
}

/** Every non-empty match of `re` in `str` as {a, b} (from a to before b). */
export function matchRanges(re, str) {
  const out = [];
  re.lastIndex = 0;
  for (let m = re.exec(str); m; m = re.exec(str)) {
    if (!m[0].length) {
      re.lastIndex += 1;
      continue;
    }
    out.push({ a: m.index, b: m.index + m[0].length });
  }
  return out;
}
