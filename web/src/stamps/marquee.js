// Marking an area of a page under the Select tool: it follows the pointer, stays on the page,
// and becomes `state.region` with a small bar of copy buttons under it. The crop dialog takes its
// margins from it too.
import { evToPt, trackPointer } from '../comments/index.js';
import { state } from '../document/index.js';
import { services } from '../services.js';
import { REGION_MIN, regionBetween } from './stamp-rules.js';

// The bar sits this far below the area (pixels).
export const REGION_BAR_GAP = 6;
// Presses on these start no area: fields, buttons and links keep their own behaviour.
const OWN_PRESS = 'input, textarea, select, button, a, [contenteditable="true"], .regionbar';

/** The marked area's element and bar on page i, created when missing. */
function regionElements(rec) {
  let box = rec.frame.querySelector(':scope > .region');
  if (!box) {
    box = document.createElement('div');
    box.className = 'region';
    rec.frame.appendChild(box);
  }
  return box;
}

function removeRegionElements() {
  for (const el of document.querySelectorAll('.pageframe > .region, .pageframe > .regionbar')) el.remove();
}

/** Removes the marked area and its bar. */
export function clearMarquee() {
  state.region = null;
  removeRegionElements();
}

/** Draws the rectangle r (points) on page i at the current zoom. */
export function placeRegionBox(i, r) {
  const rec = state.pages[i];
  if (!rec) return null;
  const s = state.scale;
  const box = regionElements(rec);
  box.style.left = r.x * s + 'px';
  box.style.top = r.y * s + 'px';
  box.style.width = r.w * s + 'px';
  box.style.height = r.h * s + 'px';
  return box;
}

/** The bar under the marked area: Copy, Text, ×. */
export function showRegionBar(i, r) {
  const rec = state.pages[i];
  if (!rec) return;
  let bar = rec.frame.querySelector(':scope > .regionbar');
  if (!bar) {
    bar = document.createElement('div');
    bar.className = 'regionbar';
    const button = (label, title, run) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = label;
      b.title = title;
      b.addEventListener('click', run);
      bar.appendChild(b);
    };
    button('Copy', 'Copy as picture and text (⌘/Ctrl+C)', () => services.copyRegion('both'));
    button('Text', 'Copy only the text', () => services.copyRegion('text'));
    button('×', 'Clear selection (Esc)', () => clearMarquee());
    // Presses on the bar are the bar's: they neither deselect nor start a new area.
    bar.addEventListener('pointerdown', (e) => e.stopPropagation());
    rec.frame.appendChild(bar);
  }
  const s = state.scale;
  // Under the area, kept inside the page so that an area at the bottom keeps its bar in view.
  const below = (r.y + r.h) * s + REGION_BAR_GAP;
  const lowest = rec.h1 * s - (bar.offsetHeight || 0);
  bar.style.left = r.x * s + 'px';
  bar.style.top = Math.max(0, Math.min(below, lowest)) + 'px';
}

/** Page i laid out again (zoom): its marked area follows. */
export function relayoutRegion(i) {
  const r = state.region;
  if (!r || r.i !== i) return;
  placeRegionBox(i, r);
  showRegionBar(i, r);
}

/** The page whose frame holds the press target, or -1. */
function pressedPage(target) {
  const frame = target && target.closest ? target.closest('.pageframe') : null;
  return frame ? state.pages.findIndex((rec) => rec.frame === frame) : -1;
}

/**
 * Starts marking an area (a press under Select on a page, beside the comments and the bars):
 * any earlier area goes; on release an area of at least REGION_MIN × REGION_MIN points stays.
 */
export function startMarquee(e) {
  if (e.button !== 0 || state.tool !== 'select') return;
  if (e.target && e.target.closest && e.target.closest(OWN_PRESS)) return;
  clearMarquee();
  const i = pressedPage(e.target);
  const rec = state.pages[i];
  if (!rec || !state.bytes || state.hwp) return;
  e.preventDefault();
  const start = evToPt(e, rec);
  let r = null;
  trackPointer(e, (ev) => {
    if (state.pages[i] !== rec) return;
    r = regionBetween(start, evToPt(ev, rec), rec.w1, rec.h1);
    placeRegionBox(i, r);
  }, () => {
    if (state.pages[i] !== rec) return;
    if (!r || r.w < REGION_MIN || r.h < REGION_MIN) {
      removeRegionElements();
      return;
    }
    state.region = { i, ...r };
    showRegionBar(i, r);
  });
}
