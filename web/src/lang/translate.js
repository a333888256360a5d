// Turning one interface text into the other language. Pure: no DOM, no page state, so Node tests
// run it directly and the page's translation layer and the source scan share it.
//
// Texts are written in English in the code. In Korean a text is looked up whole in the exact
// table, then matched against the ordered patterns (messages built from pieces); a text of
// several sentences that neither covers is translated sentence by sentence when every sentence
// has a translation. In English only the few texts written in Korean are turned back.
import { UI_KO, UI_EN } from './tables.js';
import { UI_KO_RE } from './patterns.js';

/** Runs of whitespace as one space, without leading or trailing whitespace: the table key. */
export function collapseText(text) {
  return String(text).replace(/\s+/g, ' ').trim();
}

// Sentence breaks: whitespace after ".", "!", "?", ":" or ")" and before a capital letter, "(",
// an opening quotation mark or a double quote.
const SENTENCE_BREAK = /(?<=[.!?:)])\s+(?=[A-Z(“"])/;

/** The sentences of a collapsed text, split where a new sentence starts. */
export function splitSentences(key) {
  return key.split(SENTENCE_BREAK);
}

/** The Korean of a whole collapsed text by the exact table (an empty value counts), then by
 *  the first matching pattern; null when neither has it. */
function koreanOfWhole(key, table, patterns) {
  if (Object.hasOwn(table, key)) return table[key];
  for (const [re, replacement] of patterns) {
    if (re.test(key)) return key.replace(re, replacement);
  }
  return null;
}

/** The Korean of a collapsed text, whole or sentence by sentence; null when it stays English. */
function korean(key, table, patterns) {
  const whole = koreanOfWhole(key, table, patterns);
  if (whole !== null) return whole;
  const sentences = splitSentences(key);
  if (sentences.length < 2) return null;
  const parts = sentences.map((s) => koreanOfWhole(s, table, patterns));
  return parts.includes(null) ? null : parts.join(' ');
}

/**
 * `text` in `lang` ("ko" or "en"), with the source's leading and trailing whitespace kept, or
 * null when it has no translation (it then stays as written). `tables` replaces the page's
 * tables (tests).
 */
export function translateText(text, lang, tables = {}) {
  const { ko = UI_KO, en = UI_EN, patterns = UI_KO_RE } = tables;
  const source = String(text);
  const key = collapseText(source);
  if (!key) return null;
  let out;
  if (lang === 'ko') out = korean(key, ko, patterns);
  else out = Object.hasOwn(en, key) ? en[key] : null;
  if (out === null) return null;
  return source.match(/^\s*/)[0] + out + source.match(/\s*$/)[0];
}
