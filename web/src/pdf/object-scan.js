// Looking through a file's objects as they are written, without parsing the file: the bytes
// themselves and the contents of its object streams, inflated by the engine. A full parse of a
// long book costs far more memory than the book (and the engine keeps the heap it grew to), so
// questions a plain look can answer ("does any object name this?") are answered here first.
import { findAscii, latin1Text } from './sign/bytes.js';

/** The raw contents of every object stream, found by their dictionaries: [{contents, flate,
 *  dict}] (`dict` the dictionary's text), or null when one can't be delimited (its length is not
 *  written in its dictionary). */
export function objectStreams(bytes) {
  const found = [];
  for (let at = findAscii(bytes, '/ObjStm'); at >= 0; at = findAscii(bytes, '/ObjStm', at + 1)) {
    const keyword = findAscii(bytes, 'stream', at);
    if (keyword < 0) return null;
    const head = latin1Text(bytes, Math.max(0, at - 512), keyword);
    const dict = head.slice(head.lastIndexOf(' obj') + 1);
    const length = /\/Length\s+(\d+)\b(?!\s+\d+\s+R)/.exec(dict);
    if (!length) return null;
    let start = keyword + 'stream'.length;
    if (bytes[start] === 0x0d) start += 1;
    if (bytes[start] === 0x0a) start += 1;
    found.push({ contents: bytes.subarray(start, start + Number(length[1])), flate: /\/FlateDecode\b/.test(dict), dict });
  }
  return found;
}

/** Flate-compressed bytes inflated by the engine. */
export async function inflate(bytes) {
  const stream = new Response(bytes).body.pipeThrough(new DecompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// An object stream compressed with Flate alone (or not at all), without decoding parameters,
// is inflated here; any other is left to a full parse.
function inflatable({ dict }) {
  if (/\/DecodeParms\b/.test(dict)) return false;
  const filter = /\/Filter\s*(\/[^\s/\[\]<>]+|\[[^\]]*\])/.exec(dict);
  if (!filter) return !/\/Filter\b/.test(dict);
  const names = filter[1].match(/\/[^\s/\[\]<>]+/g) || [];
  return names.length <= 1 && names.every((name) => name === '/FlateDecode');
}

const isSpace = (b) => b === 0x20 || b === 0x0a || b === 0x0d || b === 0x09 || b === 0x0c || b === 0x00;
const isDelimiter = (b) => isSpace(b) || b === 0x2f || b === 0x25 || b === 0x28 || b === 0x29 ||
  b === 0x3c || b === 0x3e || b === 0x5b || b === 0x5d || b === 0x7b || b === 0x7d;

/** The name that starts with the slash at `at`: [name with its #xx escapes decoded, end]. */
function nameAt(text, at) {
  const end = nameEnd(text, at);
  let name = latin1Text(text, at + 1, end);
  if (name.includes('#')) name = name.replace(/#([0-9A-Fa-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
  return [name, end];
}

/** Where the next token after `at` starts, past white space and comments. */
function nextToken(text, at) {
  for (;;) {
    while (at < text.length && isSpace(text[at])) at++;
    if (text[at] !== 0x25) return at;
    while (at < text.length && text[at] !== 0x0a && text[at] !== 0x0d) at++;
  }
}

/** The end of the name that starts with the slash at `at`. */
function nameEnd(text, at) {
  let end = at + 1;
  while (end < text.length && !isDelimiter(text[end])) end++;
  return end;
}

/** Whether the name bytes [from, to) spell `key`, or may once their #xx escapes are decoded. */
function mayBeKey(text, from, to, key) {
  if (to - from === key.length) {
    let k = 0;
    while (k < key.length && text[from + k] === key.charCodeAt(k)) k++;
    if (k === key.length) return true;
  }
  for (let k = from; k < to; k++) if (text[k] === 0x23) return true;
  return false;
}

/** Adds to `values` (key → Set) the value written after each of `keys` in `text`: the name, or
 *  null for a value that is not a name (a reference, say, which only a parse can follow). Names
 *  are compared byte by byte: a long file holds hundreds of thousands of them. */
function collectValues(text, keys, values) {
  for (let at = text.indexOf(0x2f); at >= 0; at = text.indexOf(0x2f, at + 1)) {
    const end = nameEnd(text, at);
    const key = keys.find((k) => mayBeKey(text, at + 1, end, k)) && nameAt(text, at)[0];
    if (key && values.has(key)) {
      const value = nextToken(text, end);
      values.get(key).add(text[value] === 0x2f ? nameAt(text, value)[0] : null);
    }
    at = end - 1;
  }
}

/**
 * The values the file's objects give `keys` (names without their slash): a Map of key → Set of
 * names, where null stands for a value that is not a name. Read from the bytes and from every
 * object stream; null when an object stream cannot be read this way (its length not written in
 * it, a filter other than Flate, damaged data): only a parse can answer then. The bytes of
 * other streams are searched as they are, so the answer may hold more than the objects do,
 * never less.
 */
export async function valuesOfKeys(bytes, keys) {
  const values = new Map(keys.map((key) => [key, new Set()]));
  const streams = objectStreams(bytes);
  if (!streams || !streams.every(inflatable)) return null;
  let texts;
  try {
    texts = await Promise.all(streams.map(({ contents, flate }) => (flate ? inflate(contents) : contents)));
  } catch {
    return null;
  }
  for (const text of [bytes, ...texts]) collectValues(text, keys, values);
  return values;
}
