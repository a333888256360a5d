// Zoom by Ctrl+wheel and pinch, and the hand: Space held (or the middle button) pans the stage.
import { state } from '../document/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { $ } from '../ui/index.js';
import { wheelPixels, wheelZoomFactor } from './stage-rules.js';
import { stageEl } from './stage.js';
import { zoomAt } from './zoom.js';

export const PAGE_BY_SPACE = 0.9; // a tap of Space scrolls this much of the stage height

export const hand = { armed: false, dragged: false, pan: null };

export function dialogShown() {
  const scrim = $('scrim');
  return !!scrim && scrim.classList.contains('show');
}

export function overStage(target) {
  const stage = stageEl();
  return !!target && !!stage && (target === stage || stage.contains(target));
}

/** Ctrl/Cmd + wheel never zooms the web view; over the stage it zooms the document. */
export function onCtrlWheel(e) {
  if (!e.ctrlKey && !e.metaKey) return;
  e.preventDefault();
  if (state.hwp || !overStage(e.target) || dialogShown()) return;
  zoomAt(state.scale * wheelZoomFactor(wheelPixels(e)), e.clientX, e.clientY, true);
}

// Pinch gestures delivered as gesture events.
export let gestureStartZoom = 1;

export function wireGestureZoom() {
  document.addEventListener('gesturestart', (e) => {
    e.preventDefault();
    gestureStartZoom = state.scale;
  });
  document.addEventListener('gesturechange', (e) => {
    e.preventDefault();
    if (state.hwp || !overStage(e.target)) return;
    zoomAt(gestureStartZoom * e.scale, e.clientX, e.clientY, true);
  });
  document.addEventListener('gestureend', (e) => e.preventDefault());
}

export function focusTakesKeys() {
  const el = document.activeElement;
  if (!el || el === document.body) return false;
  if (el.isContentEditable) return true;
  return ['INPUT', 'TEXTAREA', 'SELECT', 'BUTTON', 'A'].includes(el.tagName);
}

export function canArmHand() {
  return !!state.doc && !state.hwp && !focusTakesKeys() && !dialogShown() && !services.slidesOpen();
}

export function setHandArmed(on) {
  hand.armed = on;
  stageEl().classList.toggle('grab', on);
}

export function onHandKeyDown(e) {
  if (e.code !== 'Space' || e.ctrlKey || e.metaKey || e.altKey) return;
  if (hand.armed) {
    e.preventDefault();
    return;
  }
  if (!canArmHand()) return;
  e.preventDefault();
  hand.dragged = false;
  setHandArmed(true);
}

export function onHandKeyUp(e) {
  if (e.code !== 'Space' || !hand.armed) return;
  e.preventDefault();
  setHandArmed(false);
  if (!hand.dragged) {
    const stage = stageEl();
    stage.scrollTop += (e.shiftKey ? -1 : 1) * PAGE_BY_SPACE * stage.clientHeight;
  }
}

/** A press with the middle button, or the left one while the hand is armed, pans the stage.
 *  Taken in the capture phase so tools and comments never see it. */
export function onPanPointerDown(e) {
  if (!(e.button === 1 || (e.button === 0 && hand.armed))) return;
  const stage = stageEl();
  e.preventDefault();
  e.stopPropagation();
  hand.pan = { id: e.pointerId, x: e.clientX, y: e.clientY, left: stage.scrollLeft, top: stage.scrollTop };
  hand.dragged = true;
  stage.classList.add('grabbing');
  try {
    stage.setPointerCapture(e.pointerId);
  } catch (err) {
    logCaught('pan pointer capture', err); // the pointer may already be gone
  }
}

export function onPanPointerMove(e) {
  if (!hand.pan || e.pointerId !== hand.pan.id) return;
  const stage = stageEl();
  stage.scrollLeft = hand.pan.left - (e.clientX - hand.pan.x);
  stage.scrollTop = hand.pan.top - (e.clientY - hand.pan.y);
}

export function endPan(e) {
  if (!hand.pan || (e && e.pointerId !== hand.pan.id)) return;
  hand.pan = null;
  stageEl().classList.remove('grabbing');
}

export function wireHand() {
  const stage = stageEl();
  document.addEventListener('keydown', onHandKeyDown, true);
  document.addEventListener('keyup', onHandKeyUp, true);
  window.addEventListener('blur', () => {
    setHandArmed(false);
    endPan();
  });
  stage.addEventListener('pointerdown', onPanPointerDown, true);
  stage.addEventListener('pointermove', onPanPointerMove, true);
  stage.addEventListener('pointerup', endPan, true);
  stage.addEventListener('pointercancel', endPan, true);
  // The middle button's own autoscroll starts from the mouse press.
  stage.addEventListener('mousedown', (e) => {
    if (e.button === 1) e.preventDefault();
  }, true);
}
