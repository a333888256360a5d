// Colour swatches of the drawing tools.
import { findAnno, pushHistory, state } from '../document/index.js';
import { $ } from '../ui/index.js';
import { commentsLocked, renderOverlay } from './overlay.js';

export const PALETTE = ['#2b50e0', '#171a21', '#c5362b', '#1c824f', '#e0a000', '#ffffff'];
export const HL_PALETTE = ['#ffe14d', '#8be38f', '#ff9bd2', '#80c8ff', '#ffb347'];

export function usesHighlightPalette() {
  return state.tool === 'highlight' || state.tool === 'marker';
}

export function buildSwatches() {
  const host = $('swatches');
  if (!host) return;
  host.replaceChildren();
  const hl = usesHighlightPalette();
  const current = String(hl ? state.hlColor : state.color).toLowerCase();
  for (const color of hl ? HL_PALETTE : PALETTE) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'sw';
    b.dataset.color = color;
    b.title = color;
    b.style.background = color;
    b.classList.toggle('on', color === current);
    b.addEventListener('click', () => pickColor(color, hl));
    host.appendChild(b);
  }
}

/** Sets the pen or highlight colour; a selected comment (not a picture) takes it too, as one
 *  undo step. */
export function pickColor(color, hl) {
  if (hl) state.hlColor = color;
  else state.color = color;
  for (const b of $('swatches').children) b.classList.toggle('on', b.dataset.color === color);
  if (state.selAnno === null || state.selAnno === undefined) return;
  const found = findAnno(state.selAnno);
  if (!found || found.a.type === 'image' || commentsLocked()) return;
  pushHistory();
  found.a.color = color;
  renderOverlay(found.i);
}
