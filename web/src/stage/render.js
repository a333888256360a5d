// Drawing pages into their canvases at the current zoom.
import { state, waitsForComments } from '../document/index.js';
import { bus } from '../events.js';
import { logCaught } from '../log.js';
import { endTurn, leaveLine, pageLeftView, takeTurn } from './draw-turns.js';
import { renderRatio, rendererCanvas } from './renderer.js';
import { pageUnderPoint } from './stage-rules.js';
import { fillPage, isPlaced, layoutFrame, pageOf, shownFrameRects, sizePage, stageEl } from './stage.js';
import { fitRowsWidth } from './views.js';

export const REDRAW_BAND_PX = 600;

/** Stops the drawing of a page: its render is cancelled, and the page may be asked for again. */
export function cancelRender(rec) {
  if (!rec) return;
  rec._drawing = null;
  cancelTask(rec);
}

function cancelTask(rec) {
  if (!rec._task) return;
  try {
    rec._task.cancel();
  } catch (err) {
    logCaught('cancelling a render', err); // already finished
  }
  rec._task = null;
}

/** Gives a page's bitmap back, and what the renderer kept for it; the page is drawn again when
 *  it comes near. */
export function releaseBitmap(rec) {
  cancelRender(rec);
  leaveLine(rec);
  rec.rendered = false;
  if (!rec.bare && (rec.canvas.width || rec.canvas.height)) {
    rec.canvas.width = 0;
    rec.canvas.height = 0;
  }
  pageLeftView(rec);
}

/** Whether a page lies within REDRAW_BAND_PX of the visible part of the stage. */
export function nearView(rec) {
  const stage = stageEl();
  if (!stage || !rec || rec.wrap.hidden || !rec.wrap.isConnected) return false;
  const sr = stage.getBoundingClientRect();
  const r = rec.frame.getBoundingClientRect();
  return r.bottom >= sr.top - REDRAW_BAND_PX && r.top <= sr.bottom + REDRAW_BAND_PX;
}

/** How far a page's middle is from the middle of the view, in pixels. */
export function distanceFromMiddle(rec) {
  const sr = stageEl().getBoundingClientRect();
  const r = rec.frame.getBoundingClientRect();
  return Math.abs((r.top + r.bottom) / 2 - (sr.top + sr.bottom) / 2);
}

/** Draws page i at the current zoom, when it is near the view or the current page: in its turn
 *  (draw-turns.js), and not at all when it left the view before. The picture is drawn into a fresh canvas that replaces
 *  the shown one only when complete, so the old (stretched) bitmap stays up meanwhile. A render
 *  superseded by a newer one of the same page is cancelled; failures leave the page as it was. */
export async function renderPage(i) {
  const rec = state.pages[i];
  // The current page is wanted before the view reaches it: after a jump it is drawn while the
  // stage scrolls there, ahead of everything else.
  const wanted = () => state.pages[i] === rec && (i === state.current || nearView(rec));
  if (!rec || !wanted()) return;
  fillPage(rec);
  // Asked for again while a drawing of it at this zoom is under way (a jump asks for the page it
  // goes to, and the lazy renderer again as the page comes near): that drawing goes on instead
  // of being cancelled by a second one; it is asked again only if it ends without a picture.
  const key = state.scale + '@' + renderRatio();
  if (rec._drawing && rec._drawing.key === key) {
    rec._drawing.again = true;
    return;
  }
  const drawing = { key, again: false };
  rec._drawing = drawing;
  let drawn = false;
  try {
    const distance = () => (i === state.current ? 0 : distanceFromMiddle(rec));
    if (!(await takeTurn(rec, { wanted, distance }))) return;
    try {
      drawn = await drawPage(rec, i, wanted);
    } finally {
      endTurn();
      // Left the view while it was being drawn: the renderer may let go of it now.
      if (!wanted()) pageLeftView(rec);
    }
  } finally {
    if (rec._drawing === drawing) rec._drawing = null;
  }
  if (drawn) bus.emit('pagerendered', i);
  else if (drawing.again) renderPage(i);
}

/** Draws one page into a new canvas; true when it replaced the shown one. */
async function drawPage(rec, i, wanted) {
  try {
    const page = await pageOf(rec, i);
    // The renderer may have been busy: a page that left meanwhile is not drawn after all.
    if (!wanted()) return false;
    // Drawn once the file's comments are in the overlay, so they are not drawn twice.
    if (await waitsForComments(page)) return false;
    const ratio = renderRatio();
    const vp = page.getViewport({ scale: state.scale });
    const canvas = rendererCanvas(Math.floor(vp.width * ratio), Math.floor(vp.height * ratio));
    canvas.className = 'pagecanvas';
    canvas.style.width = vp.width + 'px';
    canvas.style.height = vp.height + 'px';
    rec.frame.style.width = vp.width + 'px';
    rec.frame.style.height = vp.height + 'px';
    const context = canvas.getContext('2d');
    if (!context) return false; // no bitmap of that size: the last one stays
    cancelTask(rec);
    const task = page.render({
      canvasContext: context,
      viewport: vp,
      transform: ratio !== 1 ? [ratio, 0, 0, ratio, 0, 0] : undefined,
      // Form widgets are live controls of their own layer; other annotations are drawn.
      annotationMode: pdfjsLib.AnnotationMode.ENABLE_FORMS,
    });
    rec._task = task;
    try {
      await task.promise;
    } finally {
      if (rec._task === task) rec._task = null;
    }
    if (state.pages[i] !== rec || !rec.wrap.isConnected) return false;
    rec.canvas.replaceWith(canvas);
    releaseCanvas(rec.canvas);
    rec.canvas = canvas;
    rec.rendered = true;
    renderCount += 1;
    return true;
  } catch (err) {
    // Cancelled (a newer render of the page took over, or it left the view) or failed: the last
    // bitmap stays.
    if (!isRenderCancelled(err)) logCaught('drawing page ' + (i + 1), err);
    return false;
  }
}

export function isRenderCancelled(err) {
  return !!err && err.name === 'RenderingCancelledException';
}

export function releaseCanvas(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

// Pages drawn since the page loaded: read by the benchmark and the end-to-end tests.
export let renderCount = 0;

/** Re-lays out every page and redraws those within REDRAW_BAND_PX of the view; the others are
 *  marked not rendered. `anchor` (default: the point at the middle of the view) stays where it
 *  is on the screen, although pages above it change size. */
export function rerenderVisible(anchor = viewAnchor()) {
  const stage = stageEl();
  if (!stage || !state.pages.length) return;
  for (let i = 0; i < state.pages.length; i++) layoutFrame(i);
  fitRowsWidth();
  restoreAnchor(anchor, false);
  for (let i = 0; i < state.pages.length; i++) {
    const rec = state.pages[i];
    if (rec.wrap.hidden || !isPlaced(rec)) {
      rec.rendered = false;
      continue;
    }
    if (nearView(rec)) renderPage(i);
    else releaseBitmap(rec);
  }
}

/** Draws the pages within REDRAW_BAND_PX of the view that have no picture yet (after a change
 *  kept the others, or after pages waited for the file's comments). */
export function drawMissingNearView() {
  if (!stageEl()) return;
  for (let i = 0; i < state.pages.length; i++) {
    const rec = state.pages[i];
    if (rec.rendered || rec._task || !isPlaced(rec)) continue;
    if (nearView(rec)) sizePage(i).then(() => renderPage(i));
  }
}

/** A point of the screen (window coordinates) tied to the page under it: page index and the
 *  point's place in the page as fractions of its frame, which do not depend on the zoom. */
export function anchorAt(x, y) {
  const i = pageUnderPoint(shownFrameRects(), x, y);
  if (i < 0) return null;
  const r = state.pages[i].frame.getBoundingClientRect();
  return { i, x, y, fx: r.width ? (x - r.left) / r.width : 0, fy: r.height ? (y - r.top) / r.height : 0 };
}

export function viewAnchor() {
  const stage = stageEl();
  const sr = stage.getBoundingClientRect();
  return anchorAt(sr.left + stage.clientWidth / 2, sr.top + stage.clientHeight / 2);
}

/** Scrolls so that the anchor's page point is back under its screen point (rounded once to the
 *  whole pixels the stage scrolls by). */
export function restoreAnchor(anchor, horizontal) {
  if (!anchor || !state.pages[anchor.i]) return;
  const stage = stageEl();
  const r = state.pages[anchor.i].frame.getBoundingClientRect();
  const dy = r.top + anchor.fy * r.height - anchor.y;
  if (dy) stage.scrollTop = Math.round(stage.scrollTop + dy);
  if (!horizontal) return;
  const dx = r.left + anchor.fx * r.width - anchor.x;
  if (dx) stage.scrollLeft = Math.round(stage.scrollLeft + dx);
}
