// A page's links as the renderer reports them, in displayed space. No DOM here.
import { viewportBox } from '../pdf/geometry.js';

// The renderer's annotation type of links.
const LINK = 2;

/**
 * The links among a page's annotations, each {x, y, w, h, dest, url, act} with at least one of
 * the last three: a destination, a web address (the renderer's checked one, else the raw one,
 * which the opener then refuses unless it is of an allowed kind) or a named action.
 */
export function linksOf(annotations, viewport) {
  const links = [];
  for (const a of annotations || []) {
    if (!a || a.annotationType !== LINK || !Array.isArray(a.rect)) continue;
    const dest = a.dest ?? null;
    const url = a.url || a.unsafeUrl || null;
    const act = typeof a.action === 'string' ? a.action : null;
    if (!dest && !url && !act) continue;
    links.push({ ...viewportBox(a.rect, viewport), dest, url, act });
  }
  return links;
}

/** The hover title of a link: its address, else its action, else a plain jump. */
export function linkTitle(link) {
  return link.url || link.act || 'Go to target';
}
