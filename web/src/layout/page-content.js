// What the exports rebuild a page from: its text lines and cells, and its figures cut out as
// pictures, with the text that lies inside a figure left to the picture.
import { releaseCanvas } from '../stage/index.js';
import { centreIn, figureBoxes, paddedBox } from './figure-search.js';
import { canvasPng, renderCanvas } from './page-render.js';
import { pageLayout } from './text-layout.js';

// Figures are cut from a render at this many pixels per point, sharp enough for print.
export const FIGURE_SCALE = 2;
// Room left around a figure's ink (points).
export const FIGURE_PAD = 3;

/** The RGBA pixels of a whole canvas. */
function canvasPixels(canvas) {
  return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
}

/** The part `box` (points) of a render at `scale` as PNG bytes, on white, at least 1 × 1 pixel. */
export async function cutPng(render, box, scale) {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(scale * box.w));
  canvas.height = Math.max(1, Math.round(scale * box.h));
  try {
    const context = canvas.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(render, scale * box.x, scale * box.y, scale * box.w, scale * box.h, 0, 0, canvas.width, canvas.height);
    return await canvasPng(canvas);
  } finally {
    releaseCanvas(canvas);
  }
}

/** The figures {x, y, w, h, png} of a renderer page, found on a render without text and cut
 *  from a sharper render with it. */
export async function pageFigures(page, layout) {
  const bare = await renderCanvas(page, 1, true);
  let boxes;
  try {
    boxes = figureBoxes(canvasPixels(bare), layout);
  } finally {
    releaseCanvas(bare);
  }
  if (!boxes.length) return [];
  const render = await renderCanvas(page, FIGURE_SCALE, false);
  try {
    const figures = [];
    for (const box of boxes) {
      const padded = paddedBox(box, layout.W, layout.H, FIGURE_PAD);
      if (!padded.w || !padded.h) continue;
      figures.push({ ...padded, png: await cutPng(render, padded, FIGURE_SCALE) });
    }
    return figures;
  } finally {
    releaseCanvas(render);
  }
}

/** A layout without the cells whose centre lies in one of the figures; lines left empty go. */
export function layoutWithoutFigures(layout, figures) {
  if (!figures.length) return layout;
  const lines = [];
  for (const line of layout.lines) {
    const cells = line.cells.filter((cell) => !figures.some((fig) => centreIn(cell, fig)));
    if (!cells.length) continue;
    lines.push({ ...line, cells, x0: cells[0].x0, text: cells.map((c) => c.text).join('\t') });
  }
  return { ...layout, lines };
}

/** A renderer page's layout and figures: {lay, figs}. */
export async function pageContent(page) {
  const layout = await pageLayout(page);
  const figs = await pageFigures(page, layout);
  return { lay: layoutWithoutFigures(layout, figs), figs };
}

/**
 * The body text size of several layouts: line sizes rounded to half points, each weighted by its
 * text's length; the heaviest wins, a tie going to the one met first with whole sizes walked in
 * ascending order before half sizes in the order they first occurred. 11 without lines.
 */
export function bodySize(layouts) {
  const weight = new Map();
  for (const layout of layouts) {
    for (const line of layout.lines) {
      const size = Math.round(line.size * 2) / 2;
      weight.set(size, (weight.get(size) || 0) + [...line.text].length);
    }
  }
  if (!weight.size) return 11;
  const whole = [...weight.keys()].filter(Number.isInteger).sort((a, b) => a - b);
  const halves = [...weight.keys()].filter((s) => !Number.isInteger(s));
  let best = 11;
  let heaviest = -1;
  for (const size of [...whole, ...halves]) {
    if (weight.get(size) > heaviest) {
      best = size;
      heaviest = weight.get(size);
    }
  }
  return best;
}
