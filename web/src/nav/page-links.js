// Each page's links, read in one pass over its annotations together with its form widgets (the
// forms folder draws those), and drawn as boxes that follow the zoom.
import { state } from '../document/index.js';
import { formWidgets, showFormWidgets } from '../forms/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { pageOf } from '../stage/index.js';
import { gotoDest } from './destinations.js';
import { linkTitle, linksOf } from './link-boxes.js';
import { openUrl } from './open-url.js';

/** Reads page i's links and form widgets once, then draws both. A failure stores nothing, so the
 *  page's next drawing tries again. */
export async function loadLinks(i) {
  const rec = state.pages[i];
  if (!rec || rec.links || rec.linksLoading) return;
  rec.linksLoading = true;
  let read;
  try {
    const page = await pageOf(rec, i);
    const annotations = await page.getAnnotations({ intent: 'display' });
    const viewport = page.getViewport({ scale: 1 });
    read = { links: linksOf(annotations, viewport), widgets: formWidgets(annotations, viewport) };
  } catch (err) {
    logCaught('reading the links of page ' + (i + 1), err);
    return;
  } finally {
    rec.linksLoading = false;
  }
  if (state.pages[i] !== rec) return;
  rec.links = read.links;
  renderLinks(i);
  showFormWidgets(i, read.widgets);
}

// Named actions the workbench carries out; others do nothing.
const NAMED_ACTIONS = {
  NextPage: () => state.current + 1,
  PrevPage: () => state.current - 1,
  FirstPage: () => 0,
  LastPage: () => state.numPages - 1,
};

/** Follows a link: its address, else its destination, else its named action. */
export function followLink(link) {
  if (link.url) return openUrl(link.url);
  if (link.dest) return gotoDest(link.dest);
  const target = NAMED_ACTIONS[link.act];
  if (target) {
    const i = target();
    if (i >= 0 && i < state.numPages) services.goto(i);
  }
  return null;
}

function linkBox(link) {
  const k = state.scale;
  const el = document.createElement('div');
  el.className = 'lnk';
  el.title = linkTitle(link);
  Object.assign(el.style, { left: link.x * k + 'px', top: link.y * k + 'px', width: link.w * k + 'px', height: link.h * k + 'px' });
  // A press on a link is for the link, not for the comment tools or area marking underneath.
  for (const type of ['pointerdown', 'mousedown']) el.addEventListener(type, (e) => e.stopPropagation());
  el.addEventListener('click', (e) => {
    e.preventDefault();
    followLink(link);
  });
  return el;
}

/** Draws page i's links at the current zoom (nothing while they are not read yet). */
export function renderLinks(i) {
  const rec = state.pages[i];
  if (!rec || rec.bare || !rec.linkLayer || !rec.links) return;
  rec.linkLayer.replaceChildren(...rec.links.map(linkBox));
}
