// Finding a page's figures (pictures, charts, diagrams) on a render of the page without its
// text, one pixel per point: ink is counted on a coarse grid, grown so that the parts of one
// drawing touch, split into connected regions, and the regions that are rules, bullets, ruled
// tables, text frames or page backgrounds are dropped. Short labels next to a figure (axis
// labels, legends) join it. Pure: pixels and text cells in, boxes in points out.

// Grid cells are this many pixels (points) square: small enough to keep thin gaps apart, large
// enough that a page's grid stays a few tens of thousands of small integers.
export const GRID = 3;
// A pixel is ink when any of its channels is below this: anti-aliased edges and paper tints
// lighter than it are not.
export const INK_LEVEL = 235;
// Ink this many cells apart (9 pt) still belongs to one drawing.
export const REACH = 3;
// A region narrower or lower than this (points) is a rule, a bullet or an underline.
export const MIN_SIDE = 24;
// A region over this share of the page with more than BACKGROUND_CELLS text cells over it is
// a background behind text.
export const BACKGROUND_SHARE = 0.6;
export const BACKGROUND_CELLS = 8;
// A ruled table or text frame: nearly all of its ink thin and on rules across the whole box.
export const THIN_SHARE = 0.9;
export const RULE_SHARE = 0.85;
export const FULL_RULE = 0.9;
// Labels that join a figure: short, no larger than body text, within this distance (points).
export const LABEL_WORDS = 4;
export const LABEL_CHARS = 30;
export const LABEL_SIZE = 1.15;
export const LABEL_REACH = 12;
// A caption begins with one of these words and a number; it stays text.
export const CAPTION_START = /^(?:fig\.?|figure\.?|table|chart|그림|표|도표)\s*\d/i;

/** Ink counts per grid cell of RGBA pixels {data, width, height}: {cols, rows, ink}. */
export function inkGrid({ data, width, height }) {
  const cols = Math.ceil(width / GRID);
  const rows = Math.ceil(height / GRID);
  const ink = new Uint8Array(cols * rows);
  for (let y = 0; y < height; y++) {
    const rowBase = Math.floor(y / GRID) * cols;
    for (let x = 0, p = y * width * 4; x < width; x++, p += 4) {
      if (data[p] < INK_LEVEL || data[p + 1] < INK_LEVEL || data[p + 2] < INK_LEVEL) ink[rowBase + Math.floor(x / GRID)] += 1;
    }
  }
  return { cols, rows, ink };
}

/** Cells with ink within REACH cells across, then within REACH cells down or up of that. */
export function dilatedGrid({ cols, rows, ink }) {
  const across = new Uint8Array(cols * rows);
  const sums = new Int32Array(Math.max(cols, rows) + 1);
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) sums[c + 1] = sums[c] + (ink[r * cols + c] ? 1 : 0);
    for (let c = 0; c < cols; c++) {
      if (sums[Math.min(cols, c + REACH + 1)] - sums[Math.max(0, c - REACH)] > 0) across[r * cols + c] = 1;
    }
  }
  const on = new Uint8Array(cols * rows);
  for (let c = 0; c < cols; c++) {
    for (let r = 0; r < rows; r++) sums[r + 1] = sums[r] + across[r * cols + c];
    for (let r = 0; r < rows; r++) {
      if (sums[Math.min(rows, r + REACH + 1)] - sums[Math.max(0, r - REACH)] > 0) on[r * cols + c] = 1;
    }
  }
  return on;
}

/** The 4-connected regions of the dilated grid, each {c0, r0, c1, r1, cells}: the bounding box of
 *  its inked cells (not of the dilation) and those cells' indices. Regions without ink are left
 *  out. */
export function inkRegions(grid) {
  const { cols, rows, ink } = grid;
  const on = dilatedGrid(grid);
  const seen = new Uint8Array(cols * rows);
  const stack = new Int32Array(cols * rows);
  const regions = [];
  for (let start = 0; start < on.length; start++) {
    if (!on[start] || seen[start]) continue;
    let top = 0;
    stack[top++] = start;
    seen[start] = 1;
    const cells = [];
    let c0 = Infinity; let r0 = Infinity; let c1 = -1; let r1 = -1;
    while (top) {
      const k = stack[--top];
      const r = Math.floor(k / cols);
      const c = k - r * cols;
      if (ink[k]) {
        cells.push(k);
        if (c < c0) c0 = c;
        if (c > c1) c1 = c;
        if (r < r0) r0 = r;
        if (r > r1) r1 = r;
      }
      const push = (n) => {
        if (on[n] && !seen[n]) {
          seen[n] = 1;
          stack[top++] = n;
        }
      };
      if (c > 0) push(k - 1);
      if (c < cols - 1) push(k + 1);
      if (r > 0) push(k - cols);
      if (r < rows - 1) push(k + cols);
    }
    if (cells.length) regions.push({ c0, r0, c1, r1, cells });
  }
  return regions;
}

/** A region's box in points. */
export function regionBox({ c0, r0, c1, r1 }) {
  return { x: c0 * GRID, y: r0 * GRID, w: (c1 - c0 + 1) * GRID, h: (r1 - r0 + 1) * GRID };
}

/** Where a text cell's middle is: half way across, half its size below its top. */
export function cellCentre(cell) {
  return { x: (cell.x0 + cell.x1) / 2, y: cell.top + 0.5 * cell.size };
}

/** Whether a text cell's centre lies in a box, edges included. */
export function centreIn(cell, box) {
  const p = cellCentre(cell);
  return p.x >= box.x && p.x <= box.x + box.w && p.y >= box.y && p.y <= box.y + box.h;
}

/** The longest unbroken run of set entries among `count` entries read by `at`. */
function longestRun(count, at) {
  let best = 0;
  let run = 0;
  for (let k = 0; k < count; k++) {
    run = at(k) ? run + 1 : 0;
    if (run > best) best = run;
  }
  return best;
}

/**
 * Whether a region's ink is drawn like a ruled table or a frame around text: at least
 * THIN_SHARE of its inked cells thin (at most 2 cells thick across or down, counting up to two
 * unbroken neighbours each way) and at least RULE_SHARE on a row or column whose longest unbroken
 * run spans FULL_RULE of the box.
 */
export function isRuledDrawing(region, cols) {
  const w = region.c1 - region.c0 + 1;
  const h = region.r1 - region.r0 + 1;
  const mask = new Uint8Array(w * h);
  const places = region.cells.map((k) => {
    const r = Math.floor(k / cols) - region.r0;
    const c = (k % cols) - region.c0;
    mask[r * w + c] = 1;
    return [r, c];
  });
  const inked = (r, c) => r >= 0 && r < h && c >= 0 && c < w && mask[r * w + c] === 1;
  const fullRow = Array.from({ length: h }, (_, r) => longestRun(w, (c) => mask[r * w + c]) >= FULL_RULE * w);
  const fullCol = Array.from({ length: w }, (_, c) => longestRun(h, (r) => mask[r * w + c]) >= FULL_RULE * h);
  const reach = (r, c, dr, dc) => {
    let n = 0;
    while (n < 2 && inked(r + dr * (n + 1), c + dc * (n + 1))) n += 1;
    return n;
  };
  let thin = 0;
  let onRule = 0;
  for (const [r, c] of places) {
    const down = 1 + reach(r, c, -1, 0) + reach(r, c, 1, 0);
    const across = 1 + reach(r, c, 0, -1) + reach(r, c, 0, 1);
    if (down <= 2 || across <= 2) thin += 1;
    if (fullRow[r] || fullCol[c]) onRule += 1;
  }
  return thin >= THIN_SHARE * places.length && onRule >= RULE_SHARE * places.length;
}

/** The rounded text size that carries the most characters over the cells (the smaller on a
 *  tie; 11 with no cells). */
export function cellBodySize(cells) {
  const chars = new Map();
  for (const cell of cells) {
    const size = Math.round(cell.size);
    chars.set(size, (chars.get(size) || 0) + [...cell.text].length);
  }
  let best = 11;
  let most = -1;
  for (const [size, n] of chars) {
    if (n > most || (n === most && size < best)) {
      best = size;
      most = n;
    }
  }
  return best;
}

/** Whether a text cell may be a figure's label: a few short words, not larger than body text,
 *  not a caption. */
export function isLabelCell(cell, body) {
  const words = cell.text.split(/\s+/).filter(Boolean).length;
  return words <= LABEL_WORDS && [...cell.text].length <= LABEL_CHARS && cell.size <= LABEL_SIZE * body
    && !CAPTION_START.test(cell.text);
}

/** The distance between two intervals (0 when they overlap). */
function gapBetween(a0, a1, b0, b1) {
  return Math.max(0, b0 - a1, a0 - b1);
}

/** Grows each figure in turn over the label cells near it, until a full pass adds none; a cell
 *  goes to one figure at most. */
export function pullLabels(figures, cells) {
  const body = cellBodySize(cells);
  const taken = new Set();
  for (const fig of figures) {
    for (let added = true; added;) {
      added = false;
      for (const cell of cells) {
        if (taken.has(cell) || !isLabelCell(cell, body)) continue;
        const top = cell.top;
        const bottom = cell.top + 1.1 * cell.size;
        if (gapBetween(cell.x0, cell.x1, fig.x, fig.x + fig.w) > LABEL_REACH) continue;
        if (gapBetween(top, bottom, fig.y, fig.y + fig.h) > LABEL_REACH) continue;
        taken.add(cell);
        const x1 = Math.max(fig.x + fig.w, cell.x1);
        const y1 = Math.max(fig.y + fig.h, bottom);
        fig.x = Math.min(fig.x, cell.x0);
        fig.y = Math.min(fig.y, top);
        fig.w = x1 - fig.x;
        fig.h = y1 - fig.y;
        added = true;
      }
    }
  }
  return figures;
}

/**
 * The figure boxes {x, y, w, h} (points) of a page from its text-less render at one pixel per
 * point and its layout {W, H, lines}.
 */
export function figureBoxes(pixels, layout) {
  const grid = inkGrid(pixels);
  const cells = layout.lines.flatMap((line) => line.cells);
  const pageArea = layout.W * layout.H;
  const figures = [];
  for (const region of inkRegions(grid)) {
    const box = regionBox(region);
    if (box.w < MIN_SIDE || box.h < MIN_SIDE) continue;
    const textInside = cells.filter((cell) => centreIn(cell, box)).length;
    if (box.w * box.h > BACKGROUND_SHARE * pageArea && textInside > BACKGROUND_CELLS) continue;
    if (textInside >= 1 && isRuledDrawing(region, grid.cols)) continue;
    figures.push(box);
  }
  return pullLabels(figures, cells);
}

/** A figure box padded by `pad` points on every side and clipped to a W × H page. */
export function paddedBox(box, W, H, pad = 3) {
  const x0 = Math.max(0, box.x - pad);
  const y0 = Math.max(0, box.y - pad);
  const x1 = Math.min(W, box.x + box.w + pad);
  const y1 = Math.min(H, box.y + box.h + pad);
  return { x: x0, y: y0, w: Math.max(0, x1 - x0), h: Math.max(0, y1 - y0) };
}
