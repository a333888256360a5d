// Pages drawn onto white canvases outside the stage: for exports, page pictures, OCR, printing,
// area copies and page rebuilds. A render may leave the text out, so that what remains on the
// canvas is the page's pictures and drawings alone.
import { canvasBytes } from '../formats/index.js';
import { releaseCanvas, rendererCanvas } from '../stage/index.js';

// Renders without text running now. Scratch canvases that the renderer makes meanwhile (for
// transparency groups and soft masks, such as a flattened highlight) draw no text either.
let noTextDepth = 0;

export function noTextRendering() {
  return noTextDepth > 0;
}

function noop() {}

/** Makes a 2D context's text-fill and text-stroke operations draw nothing. */
export function silenceText(context) {
  if (!context) return context;
  context.fillText = noop;
  context.strokeText = noop;
  return context;
}

/** The canvas factory that exports hand the renderer when they open their copy of a document:
 *  like the renderer's own, but its canvases draw no text while a no-text render runs. */
export const exportCanvasFactory = {
  create(width, height) {
    if (!(width > 0 && height > 0)) throw new Error('Invalid canvas size');
    const canvas = rendererCanvas(width, height);
    const context = canvas.getContext('2d');
    if (noTextRendering()) silenceText(context);
    return { canvas, context };
  },
  reset(entry, width, height) {
    if (!entry.canvas) throw new Error('Canvas is not specified');
    if (!(width > 0 && height > 0)) throw new Error('Invalid canvas size');
    entry.canvas.width = width;
    entry.canvas.height = height;
  },
  destroy(entry) {
    if (!entry.canvas) throw new Error('Canvas is not specified');
    releaseCanvas(entry.canvas);
    entry.canvas = null;
    entry.context = null;
  },
};

/**
 * Draws a renderer page at `scale` onto a new white canvas of ceil(width) × ceil(height) pixels,
 * with the print intent (no pacing by animation frames). With `noText` no glyph is drawn.
 * `annotationMode` is the renderer's annotation mode when given. On failure the canvas is
 * released and the error goes on.
 */
export async function renderCanvas(page, scale, noText = false, annotationMode) {
  const viewport = page.getViewport({ scale });
  const canvas = rendererCanvas(Math.ceil(viewport.width), Math.ceil(viewport.height));
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no canvas of ' + canvas.width + ' × ' + canvas.height + ' pixels');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  if (noText) {
    silenceText(context);
    noTextDepth += 1;
  }
  try {
    const params = { canvasContext: context, viewport, intent: 'print' };
    if (annotationMode !== undefined && annotationMode !== null) params.annotationMode = annotationMode;
    await page.render(params).promise;
  } catch (err) {
    releaseCanvas(canvas);
    throw err;
  } finally {
    if (noText) noTextDepth -= 1;
  }
  return canvas;
}

/** A canvas as PNG bytes. */
export function canvasPng(canvas) {
  return canvasBytes(canvas, 'image/png');
}

/** A page rendered at `scale` as PNG bytes; the canvas is released afterwards. */
export async function pagePng(page, scale, noText = false) {
  const canvas = await renderCanvas(page, scale, noText);
  try {
    return await canvasPng(canvas);
  } finally {
    releaseCanvas(canvas);
  }
}
