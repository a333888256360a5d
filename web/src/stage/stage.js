// The stage: one element set per page, laid out at the current zoom, drawn lazily when it comes
// near the view.
import { pageRecord, state } from '../document/index.js';
import { bus } from '../events.js';
import { logCaught } from '../log.js';
import { $, SVG_NS } from '../ui/index.js';
import { scrollToPage } from './navigation.js';
import { cancelRender, releaseBitmap, renderPage } from './render.js';
import { applyViewMode, fitRowsWidth } from './views.js';

export const LAZY_MARGIN_PX = 400;

export let pageObserver = null;

export function stageEl() {
  return $('stage');
}

/** Creates the element set of page i: wrapper > frame (canvas and layers) + label. */
export function createPageElements(i) {
  const make = (tag, cls) => {
    const el = document.createElement(tag);
    el.className = cls;
    return el;
  };
  const wrap = make('div', 'pagewrap');
  wrap.dataset.i = String(i);
  const frame = make('div', 'pageframe');
  const canvas = make('canvas', 'pagecanvas');
  const findLayer = make('div', 'findlayer');
  const linkLayer = make('div', 'linklayer');
  const formLayer = make('div', 'formlayer');
  const overlay = make('div', 'overlay');
  const ink = document.createElementNS(SVG_NS, 'svg');
  ink.setAttribute('class', 'ink');
  overlay.appendChild(ink);
  frame.append(canvas, findLayer, linkLayer, formLayer, overlay);
  const label = make('div', 'pagelabel');
  label.textContent = 'Page ' + (i + 1);
  wrap.append(frame, label);
  return pageRecord({ wrap, frame, canvas, overlay, ink, label, findLayer, linkLayer, formLayer });
}

/** The lazy renderer: a page coming within LAZY_MARGIN_PX of the view is sized and drawn; a
 *  page leaving that band gives its bitmap back and is drawn again when it returns, so a long
 *  document scrolled end to end does not keep every page's bitmap. */
export function ensurePageObserver() {
  if (pageObserver || typeof IntersectionObserver !== 'function') return pageObserver;
  pageObserver = new IntersectionObserver(onPagesNear, { root: stageEl(), rootMargin: LAZY_MARGIN_PX + 'px' });
  return pageObserver;
}

export function onPagesNear(entries) {
  for (const entry of entries) {
    const i = Number(entry.target.dataset.i);
    const rec = state.pages[i];
    if (!rec || rec.wrap !== entry.target) continue;
    if (entry.isIntersecting) {
      sizePage(i).then(() => {
        if (!rec.rendered && state.pages[i] === rec) return renderPage(i);
      });
    } else {
      releaseBitmap(rec);
    }
  }
}

export async function buildStage() {
  state.region = null;
  const host = $('pages');
  for (const rec of state.pages) cancelRender(rec);
  if (pageObserver) pageObserver.disconnect();
  host.replaceChildren();
  state.pages = [];
  const observer = ensurePageObserver();
  const frag = document.createDocumentFragment();
  for (let i = 0; i < state.numPages; i++) {
    const rec = createPageElements(i);
    state.pages.push(rec);
    frag.appendChild(rec.wrap);
    bus.emit('pagecreated', rec, i);
  }
  host.appendChild(frag);
  for (const rec of state.pages) layoutFrameBox(rec);
  applyViewMode();
  const i = state.current;
  await sizePage(i);
  await renderPage(i);
  scrollToPage(i, false);
  if (observer) for (const rec of state.pages) observer.observe(rec.wrap);
}

/** The renderer's page i (1-based for the renderer), fetched once per record. */
export function pageOf(rec, i) {
  if (!rec.page) {
    const doc = state.doc;
    rec._pageP = rec._pageP || doc.getPage(i + 1).then((page) => (rec.page = page));
    return rec._pageP;
  }
  return Promise.resolve(rec.page);
}

/** Measures page i once at scale 1 (the viewport includes rotation and crop box) and lays out
 *  its frame. Failures are ignored: the page keeps its placeholder size. */
export async function sizePage(i) {
  const rec = state.pages[i];
  if (!rec) return;
  if (!rec.sized) {
    try {
      const page = await pageOf(rec, i);
      const vp = page.getViewport({ scale: 1 });
      rec.w1 = vp.width;
      rec.h1 = vp.height;
      rec.sized = true;
    } catch (err) {
      logCaught('measuring page ' + (i + 1), err);
      return;
    }
  }
  if (state.pages[i] !== rec) return;
  layoutFrame(i);
  fitRowsWidth();
}

export function layoutFrameBox(rec) {
  const w = rec.w1 * state.scale + 'px';
  const h = rec.h1 * state.scale + 'px';
  rec.frame.style.width = w;
  rec.frame.style.height = h;
}

/** Sizes page i's frame for the current zoom; what lies on it (comments, later find marks,
 *  links and form fields) is redrawn by the listeners of "pagelayout". */
export function layoutFrame(i) {
  const rec = state.pages[i];
  if (!rec) return;
  layoutFrameBox(rec);
  bus.emit('pagelayout', i);
}

/** Frame rectangles of the shown pages, in window coordinates. */
export function shownFrameRects() {
  const out = [];
  for (let i = 0; i < state.pages.length; i++) {
    const rec = state.pages[i];
    if (rec.wrap.hidden) continue;
    const r = rec.frame.getBoundingClientRect();
    out.push({ i, left: r.left, top: r.top, right: r.right, bottom: r.bottom });
  }
  return out;
}

/** The top of page i's wrapper in the stage's scroll coordinates. */
export function wrapTop(i) {
  const stage = stageEl();
  return state.pages[i].wrap.getBoundingClientRect().top - stage.getBoundingClientRect().top + stage.scrollTop;
}

export function stageScrollTo(top, left, smooth) {
  const stage = stageEl();
  if (smooth && typeof stage.scrollTo === 'function') {
    stage.scrollTo({ top, left, behavior: 'smooth' });
    return;
  }
  stage.scrollTop = top;
  if (left !== undefined) stage.scrollLeft = left;
}
