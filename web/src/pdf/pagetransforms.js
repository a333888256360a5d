// The page operations as changes of a pdf-lib document (or as new documents made from one).
// They know nothing of the page's state: pageops.js runs them inside `structural`, and the
// tests and the benchmark run them on documents of their own.
import { PDFName, PDFNumber, degrees } from 'pdf-lib';
import { logCaught } from '../log.js';
import { normRotation, pageGeom } from './geometry.js';
import { INHERITED_PAGE_KEYS } from './page-subset.js';
import { distinctStarts } from './range.js';

// A crop must leave at least this much of a page, in points.
export const MIN_CROP_SIDE = 18;
export const MM_PER_PT = 25.4 / 72;

/** Turns the pages by `angle` (90 or 270) on top of their rotation. */
export function rotatePages(doc, indices, angle) {
  for (const i of indices) {
    const page = doc.getPage(i);
    page.setRotation(degrees(normRotation(page.getRotation().angle + angle)));
  }
}

/** Removes the pages, from the highest index down so the others keep their places. */
export function deletePages(doc, indices) {
  for (const i of [...indices].sort((a, b) => b - a)) doc.removePage(i);
}

/** Moves the page object itself (not a copy), so bookmarks, links and form fields that point
 *  at it keep pointing at it. What it inherited from the page-tree node it leaves (size, rotation,
 *  fonts) is set on the page first, and nothing of the node it joins is taken on. */
export function movePage(doc, from, to) {
  const page = doc.getPage(from);
  pinInherited(page);
  doc.removePage(from);
  doc.insertPage(to, page);
}

/** Sets the attributes a page takes from the page-tree nodes above it on the page itself. A
 *  page without a rotation anywhere gets 0, so that a node it is moved under cannot turn it. */
export function pinInherited(page) {
  for (const key of INHERITED_PAGE_KEYS) {
    if (page.node.has(key)) continue;
    const value = page.node.getInheritableAttribute(key);
    if (value !== undefined) page.node.set(key, value);
    else if (key === ROTATE) page.node.set(key, PDFNumber.of(0));
    else if (key === CROP_BOX && page.node.has(MEDIA_BOX)) page.node.set(key, page.node.get(MEDIA_BOX));
  }
}

const ROTATE = PDFName.of('Rotate');
const CROP_BOX = PDFName.of('CropBox');
const MEDIA_BOX = PDFName.of('MediaBox');

/** An empty page of the displayed size of page `like`, unrotated, at index `at`. */
export function insertBlankPage(doc, at, like) {
  const g = pageGeom(doc.getPage(like));
  const page = doc.insertPage(at);
  page.setSize(g.DW, g.DH);
  return page;
}

/** The crop box that leaves the margins {top, right, bottom, left} (points, displayed space)
 *  of a page's visible box, or an error naming the page when nothing would be left. */
export function cropRect(page, margins, pageNumber) {
  const g = pageGeom(page);
  const w = g.DW - margins.left - margins.right;
  const h = g.DH - margins.top - margins.bottom;
  if (w < MIN_CROP_SIDE || h < MIN_CROP_SIDE) throw new Error('the margins leave nothing of page ' + pageNumber);
  const a = g.map(margins.left, margins.top);
  const b = g.map(margins.left + w, margins.top + h);
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(a.x - b.x), height: Math.abs(a.y - b.y) };
}

/** Crops the pages; every page is checked before any is changed. */
export function cropPages(doc, indices, margins) {
  const rects = indices.map((i) => cropRect(doc.getPage(i), margins, i + 1));
  indices.forEach((i, k) => {
    const r = rects[k];
    doc.getPage(i).setCropBox(r.x, r.y, r.width, r.height);
  });
}

export function uncropPages(doc, indices) {
  for (const i of indices) doc.getPage(i).node.delete(PDFName.of('CropBox'));
}

/** Millimetres shown in the crop dialog: rounded to 0.1, never negative. */
export function ptToMm(pt) {
  return Math.round(Math.max(0, pt) * MM_PER_PT * 10) / 10;
}

export function mmToPt(mm) {
  return (Math.max(0, Number(mm) || 0) * 72) / 25.4;
}

/** Crop margins from an area marked on a page of displayed size w × h. */
export function marginsOfRegion(region, w, h) {
  return {
    top: region.y,
    right: w - (region.x + region.w),
    bottom: h - (region.y + region.h),
    left: region.x,
  };
}

/** Bookmark starts {i, title} of the renderer's top-level outline items, using `resolve`
 *  (destination → {i} or null) to find their pages. */
export async function bookmarkStarts(items, resolve) {
  const starts = [];
  for (const item of items || []) {
    if (!item || item.dest == null) continue;
    let found = null;
    try {
      found = await resolve(item.dest);
    } catch (err) {
      logCaught('bookmark destination', err); // the bookmark starts no part
      found = null;
    }
    if (found && Number.isInteger(found.i)) starts.push({ i: found.i, title: String(item.title || '') });
  }
  return distinctStarts(starts);
}
