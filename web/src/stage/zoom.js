// Zoom and fit modes.
import { state } from '../document/index.js';
import { $ } from '../ui/index.js';
import { scrollToPage } from './navigation.js';
import { anchorAt, rerenderVisible, restoreAnchor } from './render.js';
import { clampZoom, fitZoom } from './stage-rules.js';
import { layoutFrame, shownFrameRects, sizePage, stageEl } from './stage.js';
import { fitRowsWidth } from './views.js';

export const ZOOM_SETTLE_MS = 160;

export function zoomText() {
  return Math.round(state.scale * 100) + '%';
}

/** Shows the zoom in the floating bar and the zoom selector. */
export function showZoom() {
  $('zLbl').textContent = zoomText();
  const select = $('zMode');
  const custom = select.querySelector('option[value="custom"]');
  if (custom) custom.textContent = zoomText();
  select.value = state.fit;
}

/** Sets the zoom. Live (wheel, pinch): only the visible frames are re-laid out and the old
 *  bitmaps stretch; otherwise the pages near the view are drawn again. */
export function setZoom(s, keepFit, live) {
  if (!keepFit) state.fit = 'custom';
  state.scale = clampZoom(s);
  showZoom();
  if (live) layoutVisibleFrames();
  else rerenderVisible();
}

export function zoomBy(delta) {
  setZoom(state.scale + delta);
}

export function layoutVisibleFrames() {
  const stage = stageEl();
  const sr = stage.getBoundingClientRect();
  for (const r of shownFrameRects()) {
    if (r.bottom >= sr.top && r.top <= sr.bottom) layoutFrame(r.i);
  }
  fitRowsWidth();
}

/** Zooms keeping the page point under (cx, cy) (window coordinates; the stage centre when
 *  absent) where it is. Live (wheel, pinch): the sharp redraw waits until the input pauses. */
export function zoomAt(s, cx, cy, live) {
  s = clampZoom(s);
  if (!state.doc || Math.abs(s - state.scale) < 0.0005) return;
  const stage = stageEl();
  if (cx === undefined || cx === null) {
    const sr = stage.getBoundingClientRect();
    cx = sr.left + stage.clientWidth / 2;
    cy = sr.top + stage.clientHeight / 2;
  }
  const anchor = burstAnchor(cx, cy) || anchorAt(cx, cy);
  setZoom(s, false, true);
  restoreAnchor(anchor, true);
  state._za = anchor && { anchor, top: stage.scrollTop, left: stage.scrollLeft };
  clearTimeout(state._zt);
  if (live) state._zt = setTimeout(settleZoom, ZOOM_SETTLE_MS);
  else settleZoom();
}

/** Within a burst of zoom steps at the same point, the page point of the first step is kept, so
 *  whole-pixel scrolling does not let it creep. Any scroll in between starts afresh. */
export function burstAnchor(cx, cy) {
  const z = state._za;
  const stage = stageEl();
  if (!z || z.anchor.x !== cx || z.anchor.y !== cy) return null;
  if (stage.scrollTop !== z.top || stage.scrollLeft !== z.left) return null;
  return z.anchor;
}

export function settleZoom() {
  const z = state._za;
  const stage = stageEl();
  const still = z && stage.scrollTop === z.top && stage.scrollLeft === z.left;
  state._za = null;
  rerenderVisible(still ? z.anchor : undefined);
}

/** The stage geometry the fit rules need. */
export function stageGeometry() {
  const stage = stageEl();
  const bar = $('floatBar');
  const rec = state.pages[state.current];
  return {
    stageW: stage.clientWidth,
    stageH: stage.clientHeight,
    barH: bar ? bar.offsetHeight : 0,
    view: state.view,
    w1: rec ? rec.w1 : 0,
    h1: rec ? rec.h1 : 0,
  };
}

/** The zoom of a fit mode for the current page; the current zoom when it cannot be computed. */
export function fitScale(mode) {
  if (!state.pages[state.current] && mode !== 'actual') return state.scale;
  const s = fitZoom(mode, stageGeometry());
  return s === null ? state.scale : s;
}

/** Re-applies the fit mode (nothing in "custom"), once the current page is measured. */
export async function applyFit() {
  if (state.fit === 'custom') return;
  await sizePage(state.current);
  if (state.fit === 'custom') return;
  setZoom(fitScale(state.fit), true, false);
  if (state.view === 'single') stageEl().scrollTop = 0;
}

/** A fit mode, or a zoom value given as digits and dots ("2" is 200 %). */
export function setFit(mode) {
  const text = String(mode);
  if (/^[\d.]+$/.test(text)) {
    setZoom(parseFloat(text));
    return;
  }
  state.fit = text;
  showZoom();
  applyFit().then(() => {
    if (text === 'page' && state.view !== 'single') setTimeout(() => scrollToPage(state.current, false), 50);
  });
}

export function fitWidth() {
  setFit('width');
}
