// Input and size changes of the stage.
import { state } from '../document/index.js';
import { isTypingTarget } from '../commands/index.js';
import { onStagePress } from '../ui/index.js';
import { wireFloatbar } from './floatbar.js';
import { dialogShown, onCtrlWheel, wireGestureZoom, wireHand } from './gestures.js';
import { onSingleViewWheel, onStageScroll } from './navigation.js';
import { rerenderVisible } from './render.js';
import { stageEl } from './stage.js';
import { applyFit } from './zoom.js';

export const STAGE_RESIZE_MS = 120;
export const WINDOW_RESIZE_MS = 150;

export function wireStage() {
  const stage = stageEl();
  stage.addEventListener('scroll', onStageScroll, { passive: true });
  stage.addEventListener('wheel', onSingleViewWheel, { passive: false });
  stage.addEventListener('pointerdown', onStagePress);
  document.addEventListener('wheel', onCtrlWheel, { passive: false, capture: true });
  wireGestureZoom();
  wireHand();
  wireFloatbar();
  if (typeof ResizeObserver === 'function') {
    new ResizeObserver(() => {
      clearTimeout(state._rz);
      state._rz = setTimeout(() => applyFit(), STAGE_RESIZE_MS);
    }).observe(stage);
  }
  window.addEventListener('resize', () => {
    clearTimeout(state._rt);
    state._rt = setTimeout(rerenderVisible, WINDOW_RESIZE_MS);
  });
}

/** A document just opened takes the keyboard, so Page Down, Page Up, the arrows and Space scroll
 *  it at once; the focus stays where it is while a dialog is open or a text field has it. */
export function focusStageOnOpen({ opened } = {}) {
  if (!opened || dialogShown() || isTypingTarget(document.activeElement)) return;
  const stage = stageEl();
  if (stage && document.activeElement !== stage) stage.focus({ preventScroll: true });
}
