// The floating page and zoom bar fades out while the user does nothing and comes back on input.
import { $ } from '../ui/index.js';
import { stageEl } from './stage.js';

export const FLOATBAR_IDLE_MS = 2500;
export let floatbarTimer = null;

export function showFloatbar() {
  const bar = $('floatBar');
  if (!bar) return;
  bar.classList.remove('faded');
  clearTimeout(floatbarTimer);
  floatbarTimer = setTimeout(fadeFloatbar, FLOATBAR_IDLE_MS);
}

export function fadeFloatbar() {
  const bar = $('floatBar');
  if (bar.matches(':hover') || bar.contains(document.activeElement)) {
    floatbarTimer = setTimeout(fadeFloatbar, FLOATBAR_IDLE_MS);
    return;
  }
  bar.classList.add('faded');
}

export function wireFloatbar() {
  for (const type of ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart']) {
    document.addEventListener(type, showFloatbar, { capture: true, passive: true });
  }
  stageEl().addEventListener('scroll', showFloatbar, { passive: true });
  showFloatbar();
}
