// The text a rebuilt page keeps: its characters outside the marks, in runs, so the page stays
// searchable. Character boxes come from the same width estimate that places find's matches (and
// so the marks "Find and mark" makes); marks are grown by a margin first, because that estimate
// can put a character that lies under a mark just beside it. No DOM here.
import { textIndexFromItems, textRects } from '../find/index.js';
import { RUN_ABOVE, RUN_BASE, RUN_BELOW, RUN_SIZE, overlapsStrict } from '../pdf/redact/index.js';

// Of the glyph height: how far past a mark a character still counts as under it. Less than a
// word space (0.28 em) minus the 1 pt "Find and mark" adds, so a marked word's neighbours stay
// searchable; measured on Helvetica and Times text the estimate is off by 0.2 em on average.
export const KEPT_TEXT_MARGIN_EM = 0.15;

/** A box grown by `d` on every side. */
export function grownBox(box, d) {
  return { x: box.x - d, y: box.y - d, w: box.w + 2 * d, h: box.h + 2 * d };
}

// Of the glyph height: how far the written baseline lies from the run's own baseline (the
// baseline of a horizontal run's box, 0.82 of the way down).
const BASE_UP = RUN_ABOVE - RUN_BASE * (RUN_ABOVE + RUN_BELOW);

/** The geometry of a span's run along its own baseline: direction u, up direction v, glyph
 *  height h, and where along the baseline each character starts. */
function spanFrame(span) {
  const [t0, t1, t2, t3, t4, t5] = span.t;
  const h = Math.hypot(t2, t3) || 1;
  const ulen = Math.hypot(t0, t1) || 1;
  const total = span.cw[span.cw.length - 1] || 1;
  return { u: [t0 / ulen, t1 / ulen], v: [t2 / h, t3 / h], h, anchor: [t4, t5], along: (k) => (span.w * span.cw[k]) / total };
}

function openRun(text, rect, start) {
  return { t: text, x0: rect.x, y0: rect.y, x1: rect.x + rect.w, y1: rect.y + rect.h, start, end: start };
}

function extendRun(run, text, rect) {
  run.t += text;
  run.x0 = Math.min(run.x0, rect.x);
  run.y0 = Math.min(run.y0, rect.y);
  run.x1 = Math.max(run.x1, rect.x + rect.w);
  run.y1 = Math.max(run.y1, rect.y + rect.h);
}

/** A finished run: its box, `base`, and where and how big it is written along its span. */
function finishRun(run, frame) {
  const { u, v, h, anchor } = frame;
  const matrix = [u[0], u[1], v[0], v[1], anchor[0] + u[0] * run.start + v[0] * h * BASE_UP, anchor[1] + u[1] * run.start + v[1] * h * BASE_UP];
  const { t, x0, y0, x1, y1 } = run;
  return { t, x0, y0, x1, y1, base: y0 + RUN_BASE * (y1 - y0), matrix, size: RUN_SIZE * (RUN_ABOVE + RUN_BELOW) * h, len: run.end - run.start };
}

/**
 * The kept runs {t, x0, y0, x1, y1, base, matrix, size, len} (displayed space, scale 1; see
 * `runGeometry`) of a page's text items (the renderer's text content items and the page
 * viewport's transform at scale 1) under `marks`. A run is written along its own baseline, so
 * text that runs down a turned page stays where the picture shows it.
 * A character under a mark, or without a box, ends the run it would have extended; runs of
 * whitespace only are dropped.
 */
export function keptRuns(items, viewportTransform, marks) {
  const index = textIndexFromItems(items, viewportTransform);
  const runs = [];
  for (const span of index.spans) {
    const text = index.str.slice(span.s, span.e);
    if (!span.w || !text.trim()) continue;
    const frame = spanFrame(span);
    const grown = marks.map((m) => grownBox(m, KEPT_TEXT_MARGIN_EM * frame.h));
    let run = null;
    const close = () => {
      if (run && run.t.trim()) runs.push(finishRun(run, frame));
      run = null;
    };
    for (let k = 0; k < text.length;) {
      const size = text.codePointAt(k) > 0xffff ? 2 : 1;
      const ch = text.slice(k, k + size);
      const [rect] = textRects(index, span.s + k, span.s + k + size);
      if (!rect || grown.some((m) => overlapsStrict(rect, m))) close();
      else if (run) extendRun(run, ch, rect);
      else run = openRun(ch, rect, frame.along(k));
      if (run) run.end = frame.along(k + size);
      k += size;
    }
    close();
  }
  return runs;
}
