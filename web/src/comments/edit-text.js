// Edit text: a line of the page is covered by a box in its background colour and typed anew in
// its ink colour. The original text stays in the file underneath (only redaction removes it).
import { findAnno, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { pageLayout } from '../layout/index.js';
import { pageOf } from '../stage/index.js';
import { toast } from '../ui/index.js';
import { addComment, boxBody, evToPt, placeCaret, renderOverlay, selectAnno, trackPointer } from './overlay.js';
import { setTool } from './tools.js';

// Pixels whose luminance differs from the background's by more than this are ink.
export const INK_CONTRAST = 60;

export function luminance(r, g, b) {
  return 0.3 * r + 0.59 * g + 0.11 * b;
}

export function hexOfBytes(r, g, b) {
  return '#' + [r, g, b].map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
}

/**
 * The background and ink colours of a line from RGBA pixel data: the background is the most
 * frequent exact colour of the strips around the box (white when there are none); the ink is
 * the average of the fifth of the inside pixels that differ most from it ("#000000" when none
 * differs by more than INK_CONTRAST).
 */
export function colorsFromPixels(strips, inside) {
  const counts = new Map();
  let best = null;
  for (const data of strips) {
    for (let k = 0; k + 3 < data.length; k += 4) {
      const key = (data[k] << 16) | (data[k + 1] << 8) | data[k + 2];
      const n = (counts.get(key) || 0) + 1;
      counts.set(key, n);
      if (!best || n > best.n) best = { key, n };
    }
  }
  const bg = best ? [(best.key >> 16) & 255, (best.key >> 8) & 255, best.key & 255] : [255, 255, 255];
  const L = luminance(...bg);
  const ink = [];
  for (let k = 0; inside && k + 3 < inside.length; k += 4) {
    const d = Math.abs(luminance(inside[k], inside[k + 1], inside[k + 2]) - L);
    if (d > INK_CONTRAST) ink.push({ d, r: inside[k], g: inside[k + 1], b: inside[k + 2] });
  }
  let inkHex = '#000000';
  if (ink.length) {
    ink.sort((p, q) => q.d - p.d);
    const top = ink.slice(0, Math.max(1, Math.ceil(ink.length / 5)));
    const avg = (c) => top.reduce((sum, p) => sum + p[c], 0) / top.length;
    inkHex = hexOfBytes(avg('r'), avg('g'), avg('b'));
  }
  return { bg: hexOfBytes(...bg), ink: inkHex };
}

/** The four strips around a box, 2 points thick, and the box itself, in points. */
export function sampleAreas(x, y, w, h) {
  return {
    strips: [
      { x: x - 3, y: y - 3, w: w + 6, h: 2 },
      { x: x - 3, y: y + h + 1, w: w + 6, h: 2 },
      { x: x - 3, y, w: 2, h },
      { x: x + w + 1, y, w: 2, h },
    ],
    inside: { x, y, w, h },
  };
}

/** Colours of a box on a page from its rendered canvas; unreadable pixels count as white. */
export function sampleColors(rec, x, y, w, h) {
  try {
    const canvas = rec.canvas;
    const k = canvas.width / rec.w1;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const read = (r) => {
      const px = Math.round(r.x * k);
      const py = Math.round(r.y * k);
      const pw = Math.max(1, Math.round(r.w * k));
      const ph = Math.max(1, Math.round(r.h * k));
      const x0 = Math.max(0, px);
      const y0 = Math.max(0, py);
      const x1 = Math.min(canvas.width, px + pw);
      const y1 = Math.min(canvas.height, py + ph);
      if (x1 <= x0 || y1 <= y0) return new Uint8ClampedArray(0);
      return ctx.getImageData(x0, y0, x1 - x0, y1 - y0).data;
    };
    const areas = sampleAreas(x, y, w, h);
    return colorsFromPixels(areas.strips.map(read), read(areas.inside));
  } catch (err) {
    logCaught('sampling the colours of a line', err); // unreadable pixels count as white
    return { bg: '#ffffff', ink: '#000000' };
  }
}

/** The line of a layout under a point, with a little slack around it. */
export function lineAt(lines, p) {
  return lines.find((l) => p.y >= l.top - 2 && p.y <= l.base + 0.3 * l.size && p.x >= l.x0 - 4 && p.x <= l.x1 + 4) || null;
}

/** The edited-text record covering a line: box, size to one decimal and the line's text. */
export function editRecordOf(line, colors) {
  return {
    type: 'edit',
    x: line.x0 - 1, y: line.top - 1, w: line.x1 - line.x0 + 2, h: 1.18 * line.size + 2,
    size: Math.round(line.size * 10) / 10, bg: colors.bg, color: colors.ink,
    text: line.runs.map((r) => r.str).join('').replace(/\s+/g, ' ').trim(),
  };
}

/** Edit text on page i at the pointer: covers the clicked line and starts typing once the
 *  pointer is released. */
export async function startEditText(e, rec, i) {
  const p = evToPt(e, rec);
  let released = false;
  let whenReleased = null;
  trackPointer(e, null, () => {
    released = true;
    if (whenReleased) whenReleased();
  });
  let layout;
  try {
    layout = await pageLayout(await pageOf(rec, i));
  } catch (err) {
    logCaught('text layout of page ' + (i + 1), err);
    layout = { lines: [] };
  }
  if (state.pages[i] !== rec) return;
  const line = lineAt(layout.lines, p);
  if (!line) {
    toast('Click on a line of text to edit it');
    return;
  }
  const draft = editRecordOf(line, { bg: '#ffffff', ink: '#000000' });
  const colors = sampleColors(rec, draft.x, draft.y, draft.w, draft.h);
  draft.bg = colors.bg;
  draft.color = colors.ink;
  addComment(i, draft, (a) => {
    setTool('select');
    selectAnno(a.id);
    const begin = () => beginEdit(i, a.id);
    if (released) begin();
    else whenReleased = begin;
  });
}

/** Types into an edited-text box, all of it selected; Enter ends, line breaks become spaces. */
export function beginEdit(i, id) {
  const shown = boxBody(i, id);
  if (!shown) return;
  const { el, body } = shown;
  el.classList.add('editing');
  body.contentEditable = 'true';
  placeCaret(body, true);
  const onKey = (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      body.blur();
    }
  };
  body.addEventListener('keydown', onKey);
  body.addEventListener('blur', () => {
    body.removeEventListener('keydown', onKey);
    body.removeAttribute('contenteditable');
    el.classList.remove('editing');
    const live = findAnno(id);
    if (!live) return;
    live.a.text = String(body.innerText ?? body.textContent ?? '').replace(/[\r\n]+/g, ' ');
    renderOverlay(live.i);
  }, { once: true });
}
