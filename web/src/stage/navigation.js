// Moving between pages: go to a page, scroll to a place on it, follow the scroll, and turn pages
// with the wheel in Single view.
import { refreshSelection, state } from '../document/index.js';
import { clamp, sleep } from '../ui/index.js';
import { renderPage } from './render.js';
import { STAGE_PAD_TOP, pageNearestMiddle } from './stage-rules.js';
import { shownFrameRects, sizePage, stageEl, stageScrollTo, wrapTop } from './stage.js';
import { scrollThumbIntoView } from './thumbs.js';
import { applyViewMode } from './views.js';
import { applyFit } from './zoom.js';

export const SCROLL_TRACK_MS = 90;
export const WHEEL_TURN_GAP_MS = 350;

/** Page i becomes current and the only selected page, and is brought into view. */
export function goto(i) {
  if (!state.numPages) return;
  i = clamp(Math.round(i), 0, state.numPages - 1);
  state.current = i;
  state.selected = new Set([i]);
  state.anchor = i;
  refreshSelection();
  sizePage(i).then(() => {
    if (state.view === 'single' && state.fit !== 'custom') return applyFit();
    return renderPage(i);
  });
  scrollToPage(i, state.view !== 'single');
  scrollThumbIntoView(i);
}

/** Scrolls page i's wrapper to the top of the stage (Single view: shows page i first). */
export function scrollToPage(i, smooth) {
  if (state.view === 'single') applyViewMode();
  if (!state.pages[i]) return;
  stageScrollTo(Math.max(0, wrapTop(i) - STAGE_PAD_TOP), undefined, smooth);
}

/** Brings height y (points) of page i to `frac` of the stage height from the top. */
export async function revealAt(i, y, frac = 0.35) {
  if (!state.pages[i]) return;
  await sizePage(i);
  if (state.view === 'single' && i !== state.current) {
    goto(i);
    await sleep(60);
  }
  const stage = stageEl();
  stage.scrollTop = Math.max(0, wrapTop(i) + y * state.scale - stage.clientHeight * frac);
  if (state.view !== 'single') {
    state.current = i;
    refreshSelection();
  }
  await renderPage(i);
}

/** In Single view every page change re-applies the fit. */
export function pageChanged() {
  if (state.view !== 'single') return;
  applyViewMode();
  sizePage(state.current).then(() => (state.fit !== 'custom' ? applyFit() : renderPage(state.current)));
}

// Scroll tracking: the first scroll event of a burst starts the wait; later ones are ignored.
export function onStageScroll() {
  if (state.view === 'single' || state._st) return;
  state._st = setTimeout(() => {
    state._st = null;
    trackCurrentPage();
  }, SCROLL_TRACK_MS);
}

export function trackCurrentPage() {
  const stage = stageEl();
  const sr = stage.getBoundingClientRect();
  const i = pageNearestMiddle(shownFrameRects(), sr.top + stage.clientHeight / 2);
  if (i < 0 || i === state.current) return;
  state.current = i;
  refreshSelection();
  scrollThumbIntoView(i);
}

/** Single view: the wheel at the bottom or top of the page turns to the next or previous page. */
export function onSingleViewWheel(e) {
  if (state.view !== 'single' || e.ctrlKey || e.metaKey || Math.abs(e.deltaY) < 4 || !state.numPages) return;
  const stage = stageEl();
  const down = e.deltaY > 0;
  const atEdge = down ? stage.scrollTop + stage.clientHeight >= stage.scrollHeight - 2 : stage.scrollTop <= 0;
  if (!atEdge) return;
  const target = state.current + (down ? 1 : -1);
  if (target < 0 || target >= state.numPages) return;
  e.preventDefault();
  const now = Date.now();
  if (state._wh && now - state._wh < WHEEL_TURN_GAP_MS) return;
  state._wh = now;
  goto(target);
}
