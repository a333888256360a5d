'use strict';
// The floating page and zoom bar fades out while the user does nothing and comes back on input.

const FLOATBAR_IDLE_MS = 2500;
let floatbarTimer = null;

function showFloatbar() {
  const bar = $('floatBar');
  if (!bar) return;
  bar.classList.remove('faded');
  clearTimeout(floatbarTimer);
  floatbarTimer = setTimeout(fadeFloatbar, FLOATBAR_IDLE_MS);
}

function fadeFloatbar() {
  const bar = $('floatBar');
  if (bar.matches(':hover') || bar.contains(document.activeElement)) {
    floatbarTimer = setTimeout(fadeFloatbar, FLOATBAR_IDLE_MS);
    return;
  }
  bar.classList.add('faded');
}

function wireFloatbar() {
  for (const type of ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart']) {
    document.addEventListener(type, showFloatbar, { capture: true, passive: true });
  }
  stageEl().addEventListener('scroll', showFloatbar, { passive: true });
  showFloatbar();
}
