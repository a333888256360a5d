// What recognition gives back, turned into words on the page: the render scale, the words kept
// from a result in page points, Korean syllables glued back into words, and the progress texts.
// Pure: no DOM, no page state.

// Pages are recognised at 300 dpi, the longer side at most this many pixels.
export const OCR_DPI = 300;
export const OCR_MAX_SIDE = 3300;
// Words the engine is less sure of than this (0–100) are noise.
export const MIN_CONFIDENCE = 15;

/** The render scale of a W × H point page. */
export function ocrScale(W, H) {
  return Math.min(OCR_DPI / 72, OCR_MAX_SIDE / Math.max(W, H));
}

/** Words {t, x0, y0, x1, y1, base} in page points from the engine's words (canvas pixels at
 *  scale `sc`): blank ones and those of confidence 15 or less are dropped. The baseline is the
 *  lower end of the engine's baseline when it lies below the box top, else a fifth of the box
 *  height above its bottom. */
export function recognisedWords(words, sc) {
  const out = [];
  for (const w of words || []) {
    const t = String(w.text || '').trim();
    if (!t || !(w.confidence > MIN_CONFIDENCE)) continue;
    const { x0, y0, x1, y1 } = w.bbox;
    const line = w.baseline;
    const base = line && line.y1 > y0 ? Math.max(line.y0, line.y1) : y1 - 0.2 * (y1 - y0);
    out.push({ t, x0: x0 / sc, y0: y0 / sc, x1: x1 / sc, y1: y1 / sc, base: base / sc });
  }
  return out;
}

// Hangul jamo, compatibility jamo and syllables.
const HANGUL = /[\u1100-\u11FF\u3130-\u318F\uAC00-\uD7AF]/;

export function isHangul(ch) {
  return HANGUL.test(ch || '');
}

/** Words with Korean syllables that recognition split apart glued back: a word joins the one
 *  before when they share a baseline, touch or nearly touch, and the join is between Hangul. */
export function joinHangul(words) {
  const out = [];
  for (const w of words) {
    const prev = out[out.length - 1];
    const h = w.y1 - w.y0;
    if (prev && Math.abs(prev.base - w.base) < 0.35 * h && w.x0 >= prev.x1 - 0.2 * h && w.x0 - prev.x1 < 0.3 * h
      && (isHangul([...prev.t].pop()) || isHangul([...w.t][0]))) {
      prev.t += w.t;
      prev.x1 = w.x1;
      prev.y0 = Math.min(prev.y0, w.y0);
      prev.y1 = Math.max(prev.y1, w.y1);
      continue;
    }
    out.push({ ...w });
  }
  return out;
}

/** The progress strip's text and fill for an engine message while page p (from 0) of `count`
 *  is recognised, or null when the message changes nothing shown. `last` is the status shown
 *  before. */
export function progressOf(message, p, count, last) {
  const status = String((message && message.status) || '');
  if (status === 'recognizing text') {
    const progress = Math.max(0, Math.min(1, Number(message.progress) || 0));
    return { text: 'Recognising page ' + (p + 1) + ' of ' + count + '…', fraction: (p + progress) / count };
  }
  if (!status || status === last) return null;
  return { text: /load|download|initializ/i.test(status) ? 'Loading the OCR engine and language data…' : status, fraction: 0 };
}

/** The count of non-whitespace characters of a text. */
export function inkCharacters(text) {
  return String(text || '').replace(/\s+/g, '').length;
}
