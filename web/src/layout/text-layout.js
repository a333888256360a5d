// Lines of horizontal text of a page in displayed-page points, each split into cells at wide
// gaps. Text editing finds the clicked line here; the exports, area copies and OCR read the cells.
import { displayTextItems } from '../stage/index.js';

/** Runs {x, x1, base, size, str} of left-to-right horizontal text, in content order. */
export function layoutRuns(items) {
  const runs = [];
  for (const it of items) {
    const str = String(it.str || '');
    if (!str.trim()) continue;
    const m = it.m;
    const h = Math.hypot(m[2], m[3]);
    if (!h || m[0] <= 0 || Math.abs(m[1]) > 0.05 * h) continue;
    const width = Number(it.width) > 0 ? Number(it.width) : h * [...str].length * 0.5;
    runs.push({ x: m[4], x1: m[4] + width, base: m[5], size: h, str });
  }
  return runs;
}

/** Runs joined into lines: same baseline (within 0.45 em) and starting no earlier than the
 *  line's end − 0.5 em; earlier lines are never revisited. */
export function linesOfRuns(runs) {
  const lines = [];
  for (const run of runs) {
    const last = lines[lines.length - 1];
    if (last && Math.abs(run.base - last.base) < 0.45 * run.size && run.x >= last.x1 - 0.5 * run.size) {
      last.runs.push(run);
      last.x1 = Math.max(last.x1, run.x1);
      last.size = Math.max(last.size, run.size);
    } else {
      lines.push({ base: run.base, x0: run.x, x1: run.x1, size: run.size, runs: [run] });
    }
  }
  return lines;
}

/** A line's cells: runs closer than 1 em join, with a space where the gap reads as one. */
export function cellsOfLine(line) {
  const cells = [];
  let cell = null;
  for (const run of line.runs) {
    const gap = cell ? run.x - cell.x1 : Infinity;
    if (cell && gap < run.size) {
      if (gap > 0.15 * run.size && !/\s$/.test(cell.text) && !/^\s/.test(run.str)) cell.text += ' ';
      cell.text += run.str;
      cell.x1 = Math.max(cell.x1, run.x1);
      cell.size = Math.max(cell.size, run.size);
    } else {
      cell = { x0: run.x, x1: run.x1, text: run.str, size: run.size, top: line.top };
      cells.push(cell);
    }
  }
  return cells.map((c) => ({ ...c, text: c.text.replace(/\s+/g, ' ').trim() })).filter((c) => c.text);
}

/** {W, H, lines} of displayed text items (see `displayTextItems`). */
export function layoutOfItems(items, W, H) {
  const lines = [];
  for (const line of linesOfRuns(layoutRuns(items))) {
    line.top = line.base - 0.86 * line.size;
    const cells = cellsOfLine(line);
    if (!cells.length) continue;
    lines.push({ ...line, cells, text: cells.map((c) => c.text).join('\t') });
  }
  return { W, H, lines };
}

/** The layout of a renderer page. */
export async function pageLayout(page) {
  const vp = page.getViewport({ scale: 1 });
  return layoutOfItems(await displayTextItems(page), vp.width, vp.height);
}
