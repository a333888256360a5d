// The four page layouts: continuous, single page, two pages, two pages with the cover alone.
import { state } from '../document/index.js';
import { $ } from '../ui/index.js';
import { scrollToPage } from './navigation.js';
import { rerenderVisible } from './render.js';
import { SPREAD_GAP, VIEWS, isSpreadView, spreadBreaks } from './stage-rules.js';
import { sizePage, stageEl } from './stage.js';
import { applyFit, showZoom } from './zoom.js';

export function applyViewMode() {
  const single = state.view === 'single';
  const spread = isSpreadView(state.view);
  const host = $('pages');
  state.pages.forEach((rec, i) => {
    rec.wrap.hidden = single && i !== state.current;
    rec.wrap.classList.remove('rowstart', 'rowend');
  });
  for (const el of host.querySelectorAll('.rowbreak')) el.remove();
  host.classList.toggle('spread', spread);
  if (spread && state.pages.length) {
    const breaks = spreadBreaks(state.pages.length, state.view);
    let start = 0;
    for (const i of [...breaks, state.pages.length - 1]) {
      state.pages[start].wrap.classList.add('rowstart');
      state.pages[i].wrap.classList.add('rowend');
      start = i + 1;
    }
    for (const i of breaks) {
      const br = document.createElement('div');
      br.className = 'rowbreak';
      state.pages[i].wrap.after(br);
    }
  }
  fitRowsWidth();
  $('vCont').classList.toggle('on', state.view === 'cont');
  $('vSingle').classList.toggle('on', single);
  stageEl().classList.toggle('single', single);
  showPageIndicator();
}

export function setView(v) {
  if (!VIEWS.includes(v)) return;
  state.view = v;
  if (v !== 'cont' && state.fit === 'custom') state.fit = 'page';
  showZoom();
  applyViewMode();
  const i = state.current;
  sizePage(i).then(() => {
    if (state.fit !== 'custom') return applyFit();
    rerenderVisible();
  }).then(() => scrollToPage(state.current, false));
}

export function showPageIndicator() {
  const ind = $('pgInd');
  if (ind) ind.textContent = (state.numPages ? state.current + 1 : 1) + ' / ' + Math.max(1, state.numPages);
}

/** In the spread views the page container is made as wide as its widest row, so that a row
 *  wider than the stage scrolls sideways instead of wrapping its second page below the first. */
export function fitRowsWidth() {
  const host = $('pages');
  if (!isSpreadView(state.view) || !state.pages.length) {
    host.style.minWidth = '';
    return;
  }
  const breaks = new Set(spreadBreaks(state.pages.length, state.view));
  let widest = 0;
  let row = 0;
  state.pages.forEach((rec, i) => {
    row += rec.w1 * state.scale + SPREAD_GAP;
    if (breaks.has(i) || i === state.pages.length - 1) {
      widest = Math.max(widest, row);
      row = 0;
    }
  });
  host.style.minWidth = Math.ceil(widest) + 'px';
}
