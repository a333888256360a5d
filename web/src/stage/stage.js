// The stage: one element set per page, laid out at the current zoom, drawn lazily when it comes
// near the view.
import { pageRecord, state } from '../document/index.js';
import { bus } from '../events.js';
import { logCaught } from '../log.js';
import { $, SVG_NS } from '../ui/index.js';
import { scrollToPage } from './navigation.js';
import { cancelRender, drawMissingNearView, releaseBitmap, renderPage } from './render.js';
import { applyViewMode, fitRowsWidth } from './views.js';

export const LAZY_MARGIN_PX = 400;

export let pageObserver = null;

export function stageEl() {
  return $('stage');
}

// A page's canvas and layers are made when the page first comes near the view, or when code asks
// for one of them: a long document's far pages are only sized placeholders (a wrapper, a frame
// and a label), so opening it does not make and style thousands of elements first.
export const PAGE_LAYERS = ['canvas', 'findLayer', 'linkLayer', 'formLayer', 'overlay', 'ink'];

function makeEl(tag, cls) {
  const el = document.createElement(tag);
  el.className = cls;
  return el;
}

// What a page record's canvas and layers read through until they are made: the first use makes
// them (`fillPage`) as the record's own members.
const LAYERS_ON_FIRST_USE = {};
for (const key of PAGE_LAYERS) {
  Object.defineProperty(LAYERS_ON_FIRST_USE, key, {
    get() {
      fillPage(this);
      return this[key];
    },
    set(value) {
      fillPage(this);
      this[key] = value;
    },
  });
}

// A page's wrapper with its frame and label, copied for each page (one copy is cheaper than
// making and nesting three elements).
let pagePlaceholder = null;

/** Creates the element set of page i: wrapper > frame + label; the frame's canvas and layers
 *  follow on first use (`fillPage`). `bare` tells that they are not made yet. */
export function createPageElements(i) {
  if (!pagePlaceholder) {
    pagePlaceholder = makeEl('div', 'pagewrap');
    pagePlaceholder.append(makeEl('div', 'pageframe'), makeEl('div', 'pagelabel'));
  }
  const wrap = pagePlaceholder.cloneNode(true);
  wrap.dataset.i = String(i);
  const frame = wrap.firstChild;
  const label = wrap.lastChild;
  label.textContent = 'Page ' + (i + 1);
  return Object.assign(Object.create(LAYERS_ON_FIRST_USE), pageRecord({ wrap, frame, label, bare: true }));
}

/** Makes a page's canvas and layers (bottom to top: canvas, find, link and form layers, the
 *  comment overlay with its drawing layer), wires the overlay ("pagecreated") and draws what
 *  lies on the page ("pagelayout"). Nothing when they exist. */
export function fillPage(rec) {
  if (!rec.bare) return;
  const layers = {
    canvas: makeEl('canvas', 'pagecanvas'),
    findLayer: makeEl('div', 'findlayer'),
    linkLayer: makeEl('div', 'linklayer'),
    formLayer: makeEl('div', 'formlayer'),
    overlay: makeEl('div', 'overlay'),
    ink: document.createElementNS(SVG_NS, 'svg'),
  };
  layers.ink.setAttribute('class', 'ink');
  layers.overlay.appendChild(layers.ink);
  for (const key of PAGE_LAYERS) {
    Object.defineProperty(rec, key, { value: layers[key], writable: true, configurable: true, enumerable: true });
  }
  rec.bare = false;
  rec.frame.append(layers.canvas, layers.findLayer, layers.linkLayer, layers.formLayer, layers.overlay);
  const i = pageIndexOf(rec);
  bus.emit('pagecreated', rec, i);
  if (state.pages[i] === rec) bus.emit('pagelayout', i);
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
      fillPage(rec);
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
  const build = ++stageBuilds;
  const i = state.current;
  // The renderer reads the page meanwhile.
  const first = state.numPages ? state.doc.getPage(i + 1) : null;
  for (let k = 0; k < state.numPages; k++) {
    const rec = createPageElements(k);
    state.pages.push(rec);
    layoutFrameBox(rec);
  }
  if (first) state.pages[i]._pageP = first.then((page) => (state.pages[i].page = page));
  // Laying out a thousand pages costs the engine a long frame: the pages around the current one
  // go in first, the others once it is painted.
  const lo = Math.max(0, i - PAGES_BEFORE_FIRST);
  const hi = Math.min(state.numPages - 1, i + PAGES_AFTER_FIRST);
  host.append(...state.pages.slice(lo, hi + 1).map((rec) => rec.wrap));
  applyViewMode();
  await showCurrentPage();
  observePages(state.pages.slice(lo, hi + 1));
  addOtherPages(build, lo, hi);
}

// Pages placed with the current one when a document is shown, and pages placed per frame after.
export const PAGES_BEFORE_FIRST = 1;
export const PAGES_AFTER_FIRST = 3;
export const PAGES_PER_FRAME = 250;

let stageBuilds = 0;

/** Places the pages before `lo` and after `hi` a batch per frame; the current page stays where
 *  it is on the screen while pages go in above it. A newer build stops it. */
async function addOtherPages(build, lo, hi) {
  const host = $('pages');
  while (lo > 0 || hi < state.pages.length - 1) {
    await afterNextPaint();
    if (build !== stageBuilds) return;
    if (hi < state.pages.length - 1) {
      const to = Math.min(state.pages.length - 1, hi + PAGES_PER_FRAME);
      const batch = state.pages.slice(hi + 1, to + 1);
      host.append(...batch.map((rec) => rec.wrap));
      observePages(batch);
      hi = to;
    } else {
      const from = Math.max(0, lo - PAGES_PER_FRAME);
      const anchor = state.pages[lo].wrap;
      const before = anchor.getBoundingClientRect().top;
      const batch = state.pages.slice(from, lo);
      host.prepend(...batch.map((rec) => rec.wrap));
      stageEl().scrollTop += anchor.getBoundingClientRect().top - before;
      observePages(batch);
      lo = from;
    }
  }
  applyViewMode();
}

/** The lazy renderer watches these pages (once each). */
function observePages(recs) {
  const observer = ensurePageObserver();
  if (!observer) return;
  for (const rec of recs) {
    if (rec.observed) continue;
    rec.observed = true;
    observer.observe(rec.wrap);
  }
}

/** Resolves once the engine has painted a frame: a second frame's callback runs after the first
 *  frame reached the screen. */
export function afterNextPaint() {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame !== 'function') resolve();
    else requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
  });
}

/** Whether page record `rec` is on the stage yet (see `buildStage`). */
export function isPlaced(rec) {
  return rec.wrap.isConnected;
}

/** The current page measured, drawn and scrolled to the top of the stage. A page whose picture
 *  is still right (`keepsPicture`: a change only moved it) is not drawn again. */
async function showCurrentPage(keepsPicture = false) {
  const i = state.current;
  await sizePage(i);
  scrollToPage(i, false);
  if (!(keepsPicture && state.pages[i] && state.pages[i].rendered)) await renderPage(i);
}

/**
 * The stage brought to a changed document in place: pages that only moved keep their element
 * sets and pictures and are put in their new order, pages the change dropped are removed, and
 * pages that are new or whose look may have changed get new element sets and are drawn again.
 * `view`: {prev, touched} (see pdf/page-changes.js).
 */
export async function updateStage(view) {
  state.region = null;
  // Pages still being placed after an open are all placed here, in their new order.
  stageBuilds += 1;
  const host = $('pages');
  const old = state.pages;
  const kept = new Set();
  const pages = view.prev.map((j, i) => {
    const rec = j >= 0 && !view.touched.has(i) ? old[j] : null;
    if (rec) kept.add(rec);
    return rec;
  });
  const observer = ensurePageObserver();
  for (const rec of old) {
    if (kept.has(rec)) continue;
    cancelRender(rec);
    if (observer) observer.unobserve(rec.wrap);
    rec.wrap.remove();
  }
  for (const el of host.querySelectorAll('.rowbreak')) el.remove();
  state.pages = pages.map((rec, i) => {
    if (rec) {
      // Its picture stands; the renderer's page is the new document's from now on.
      cancelRender(rec);
      rec.page = null;
      rec._pageP = null;
      renumber(rec.wrap, rec.label, i, 'Page ' + (i + 1));
      return rec;
    }
    const made = createPageElements(i);
    layoutFrameBox(made);
    return made;
  });
  placeInOrder(host, state.pages.map((rec) => rec.wrap));
  // Comments were read back and pages renumbered: the overlays that show or showed comments
  // are drawn again (a page without any has nothing to redraw).
  state.pages.forEach((rec, i) => {
    if (kept.has(rec) && (hasComments(i) || showsComments(rec))) layoutFrame(i);
  });
  applyViewMode();
  await showCurrentPage(kept.has(state.pages[state.current]));
  observePages(state.pages);
  drawMissingNearView();
}

/** Gives a kept page element its new index and number text. Only what changed is written: a
 *  change of one page of 5,000 keeps the others' indexes, and every write would be a mutation the
 *  page's translator reads and a text the engine lays out again. */
export function renumber(el, numberEl, i, text) {
  const index = String(i);
  if (el.dataset.i !== index) el.dataset.i = index;
  if (numberEl.textContent !== text) numberEl.textContent = text;
}

/**
 * Puts `nodes` into `host` in this order, moving as few as it can: the longest run of nodes that
 * already stand in the right order relative to each other stays, every other one is inserted
 * (a page moved from the start to the end is one move, not a thousand).
 */
export function placeInOrder(host, nodes) {
  const target = new Map(nodes.map((node, k) => [node, k]));
  const present = [...host.children].filter((node) => target.has(node)).map((node) => target.get(node));
  const stay = new Set(increasingRun(present).map((k) => nodes[k]));
  let next = null;
  for (let k = nodes.length - 1; k >= 0; k--) {
    if (!stay.has(nodes[k])) host.insertBefore(nodes[k], next);
    next = nodes[k];
  }
}

/** A longest strictly increasing subsequence of `values` (patience sorting). */
export function increasingRun(values) {
  const tails = [];
  const before = new Array(values.length);
  values.forEach((v, k) => {
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (values[tails[mid]] < v) lo = mid + 1;
      else hi = mid;
    }
    before[k] = lo > 0 ? tails[lo - 1] : -1;
    tails[lo] = k;
  });
  const run = [];
  for (let k = tails.length ? tails[tails.length - 1] : -1; k >= 0; k = before[k]) run.push(values[k]);
  return run.reverse();
}

function hasComments(i) {
  const list = state.annos[i];
  return !!list && list.length > 0;
}

function showsComments(rec) {
  return !rec.bare && (!!rec.overlay.querySelector('.anno') || !!rec.ink.querySelector('g > *'));
}

/** The index of a page's record in the shown document (it changes when pages move). */
export function pageIndexOf(rec) {
  return Number(rec.wrap.dataset.i);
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
  let measured = false;
  if (!rec.sized) {
    try {
      const page = await pageOf(rec, i);
      const vp = page.getViewport({ scale: 1 });
      measured = rec.w1 !== vp.width || rec.h1 !== vp.height;
      rec.w1 = vp.width;
      rec.h1 = vp.height;
      rec.sized = true;
    } catch (err) {
      logCaught('measuring page ' + (i + 1), err);
      return;
    }
  }
  if (state.pages[i] !== rec) return;
  if (measured) keepingView(i, () => layoutFrame(i));
  else layoutFrame(i);
  fitRowsWidth();
}

/** Runs `change`, which resizes page i, keeping the pages in view where they are on the screen
 *  when page i comes before them: a page measured above the page just gone to, or while the
 *  view moves up over it, must not push them away. They follow the current page when page i
 *  comes before it, else (page i above the view) the next page. */
function keepingView(i, change) {
  const stage = stageEl();
  const rec = state.pages[i];
  if (!stage || state.view === 'single' || !isPlaced(rec) || rec.wrap.hidden) return change();
  let k = state.current;
  if (k <= i) {
    if (rec.wrap.getBoundingClientRect().bottom > stage.getBoundingClientRect().top) return change();
    k = i + 1;
  }
  const after = state.pages[k];
  if (!after || !isPlaced(after) || after.wrap.hidden) return change();
  const before = after.wrap.getBoundingClientRect().top;
  change();
  const shift = after.wrap.getBoundingClientRect().top - before;
  if (shift) stage.scrollTop += shift;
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
  // A page without its layers has nothing on it to lay out: that is drawn when they are made.
  if (!rec.bare) bus.emit('pagelayout', i);
}

/** Frame rectangles of the shown pages, in window coordinates. */
export function shownFrameRects() {
  const out = [];
  for (let i = 0; i < state.pages.length; i++) {
    const rec = state.pages[i];
    if (rec.wrap.hidden || !isPlaced(rec)) continue;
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

// A smooth scroll goes no farther than this many heights of the stage; a longer one jumps.
export const SMOOTH_SCROLL_SCREENS = 3;

/** Scrolls the stage to `top` (and `left`). Smoothly when asked and near: across a long document
 *  an animation shows nothing but makes the engine measure and draw every page it passes, whose
 *  new sizes then move its target, so a far scroll jumps there. */
export function stageScrollTo(top, left, smooth) {
  const stage = stageEl();
  const near = Math.abs(top - stage.scrollTop) <= SMOOTH_SCROLL_SCREENS * stage.clientHeight;
  if (smooth && near && typeof stage.scrollTo === 'function') {
    stage.scrollTo({ top, left, behavior: 'smooth' });
    return;
  }
  stage.scrollTop = top;
  if (left !== undefined) stage.scrollLeft = left;
}
