// The thumbnail rail: one button per page, drawn once per build when first seen, with page
// selection by click, Ctrl-click and Shift-click, and drag to reorder.
import { refreshSelection, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { $ } from '../ui/index.js';
import { endTurn, pageLeftView, takeTurn } from './draw-turns.js';
import { pageChanged, scrollToPage } from './navigation.js';
import { nearView } from './render.js';
import { rendererCanvas } from './renderer.js';
import { pageOf, placeInOrder, renumber } from './stage.js';

export const THUMB_MARGIN_PX = 300;
export let thumbObserver = null;
export let thumbDragFrom = -1;

export function thumbElements() {
  const host = $('thumbs');
  return host ? host.children : [];
}

export function ensureThumbObserver() {
  if (thumbObserver || typeof IntersectionObserver !== 'function') return thumbObserver;
  thumbObserver = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      thumbObserver.unobserve(entry.target);
      renderThumb(Number(entry.target.dataset.i));
    }
  }, { root: $('thumbs'), rootMargin: THUMB_MARGIN_PX + 'px' });
  return thumbObserver;
}

export function buildThumbs() {
  const host = $('thumbs');
  if (thumbObserver) thumbObserver.disconnect();
  host.replaceChildren();
  releaseThumbPictures();
  const observer = ensureThumbObserver();
  const frag = document.createDocumentFragment();
  for (let i = 0; i < state.numPages; i++) frag.appendChild(makeThumb(i));
  host.appendChild(frag);
  if (observer) for (const el of host.children) observer.observe(el);
  refreshSelection();
}

/** The rail brought to a changed document in place, like the stage (`updateStage`): thumbnails
 *  of pages that only moved keep their pictures; new and changed pages get new ones. */
export function updateThumbs(view) {
  const host = $('thumbs');
  const old = [...thumbElements()];
  const observer = ensureThumbObserver();
  const kept = new Set();
  const thumbs = view.prev.map((j, i) => {
    const el = j >= 0 && !view.touched.has(i) ? old[j] : null;
    if (!el) return makeThumb(i);
    kept.add(el);
    renumber(el, el.querySelector('.tnum'), i, String(i + 1));
    return el;
  });
  for (const el of old) {
    if (kept.has(el)) continue;
    if (observer) observer.unobserve(el);
    el.remove();
    releaseThumbPicture(el);
  }
  placeInOrder(host, thumbs);
  if (observer) for (const el of thumbs) if (!kept.has(el)) observer.observe(el);
  refreshSelection();
}

export function makeThumb(i) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'thumb';
  button.draggable = true;
  button.dataset.i = String(i);
  const pic = document.createElement('div');
  pic.className = 'tpic';
  const num = document.createElement('span');
  num.className = 'tnum';
  num.textContent = String(i + 1);
  button.append(pic, num);
  // The page a thumbnail stands for changes when pages move: it is read when it is needed.
  button.addEventListener('click', (e) => onThumbClick(Number(button.dataset.i), e));
  wireThumbDrag(button);
  return button;
}

export function wireThumbDrag(button) {
  const at = () => Number(button.dataset.i);
  button.addEventListener('dragstart', (e) => {
    thumbDragFrom = at();
    button.classList.add('dragging');
    if (e.dataTransfer) {
      e.dataTransfer.effectAllowed = 'move';
      e.dataTransfer.setData('text/plain', String(at() + 1));
    }
  });
  button.addEventListener('dragend', () => {
    thumbDragFrom = -1;
    button.classList.remove('dragging');
    for (const el of thumbElements()) el.classList.remove('dropmark');
  });
  button.addEventListener('dragover', (e) => {
    if (thumbDragFrom < 0) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
    button.classList.toggle('dropmark', thumbDragFrom !== at());
  });
  button.addEventListener('dragleave', () => button.classList.remove('dropmark'));
  button.addEventListener('drop', (e) => {
    if (thumbDragFrom < 0) return;
    e.preventDefault();
    e.stopPropagation();
    const from = thumbDragFrom;
    button.classList.remove('dropmark');
    if (from !== at()) services.reorderMove(from, at());
  });
}

/** Whether a thumbnail lies within THUMB_MARGIN_PX of the visible part of the rail. */
export function thumbNearRail(el) {
  const rail = $('thumbs');
  if (!rail || !el.isConnected) return false;
  const rr = rail.getBoundingClientRect();
  const r = el.getBoundingClientRect();
  return r.bottom >= rr.top - THUMB_MARGIN_PX && r.top <= rr.bottom + THUMB_MARGIN_PX;
}

/** Draws page i's thumbnail, once per build, at display resolution with all annotation
 *  appearances, in its turn after the pages of the view. A thumbnail that left the rail's view
 *  before its turn is drawn when it is seen again. Failures leave the placeholder. */
export async function renderThumb(i) {
  const el = thumbElements()[i];
  if (!el || !state.pages[i]) return;
  // A change in place may move the thumbnail meanwhile: its place is read again after the wait.
  if (!(await takeTurn(el, { wanted: () => el.isConnected && thumbNearRail(el), thumb: true }))) {
    if (el.isConnected && thumbObserver) thumbObserver.observe(el);
    return;
  }
  i = Number(el.dataset.i);
  const rec = state.pages[i];
  try {
    if (!rec) return;
    await drawThumb(el, rec, i);
  } finally {
    endTurn();
    // Only the thumbnail needed the page: the renderer may let go of it.
    if (rec && !nearView(rec)) pageLeftView(rec);
  }
}

async function drawThumb(el, rec, i) {
  const pic = el.querySelector('.tpic');
  try {
    const page = await pageOf(rec, i);
    const width = pic.clientWidth || 100;
    const vp = page.getViewport({ scale: width / page.getViewport({ scale: 1 }).width });
    const canvas = rendererCanvas(Math.max(1, Math.floor(vp.width)), Math.max(1, Math.floor(vp.height)));
    const context = canvas.getContext('2d');
    if (!context) return;
    await page.render({
      canvasContext: context,
      viewport: vp,
      annotationMode: pdfjsLib.AnnotationMode.ENABLE,
    }).promise;
    if (thumbElements()[i] !== el) return;
    pic.replaceChildren(await keptPicture(canvas));
    pic.classList.add('drawn');
  } catch (err) {
    logCaught('thumbnail ' + (i + 1), err); // the placeholder stays
  }
}

// The pictures of the current thumbnails, given back when the rail is built again.
const thumbPictureUrls = new Set();

// A thumbnail's picture is shown only while the thumbnail is near the rail's view. A shown picture
// holds its decoded pixels and its compressed bytes in the page, some 70 KB a page, which a long
// book read end to end (the rail follows the reader) piled up for every page; set aside, it keeps
// only its address and is shown again from it when the rail comes back to it.
export const PICTURE_MARGIN_PX = 2 * THUMB_MARGIN_PX;
let pictureObserver = null;

function ensurePictureObserver() {
  if (pictureObserver || typeof IntersectionObserver !== 'function') return pictureObserver;
  pictureObserver = new IntersectionObserver((entries) => {
    for (const { target: img, isIntersecting } of entries) showPicture(img, isIntersecting);
  }, { root: $('thumbs'), rootMargin: PICTURE_MARGIN_PX + 'px' });
  return pictureObserver;
}

function showPicture(img, shown) {
  const url = img.dataset.picture;
  if (!url || !thumbPictureUrls.has(url)) return;
  if (shown && img.getAttribute('src') !== url) img.src = url;
  else if (!shown && img.hasAttribute('src')) img.removeAttribute('src');
}

/** A drawn thumbnail as it is kept in the rail: a compressed picture rather than the canvas, whose
 *  bitmap would stay in memory for every page of the document (about 100 KB each; a thousand
 *  pages' thumbnails took some 100 MB). The canvas itself when it cannot be compressed. */
async function keptPicture(canvas) {
  const blob = await new Promise((resolve) => {
    try {
      canvas.toBlob(resolve, 'image/png');
    } catch {
      resolve(null);
    }
  });
  if (!blob) return canvas;
  const img = document.createElement('img');
  img.alt = '';
  img.width = canvas.width;
  img.height = canvas.height;
  // Its place keeps the picture's shape while the picture is set aside.
  img.style.aspectRatio = `${canvas.width} / ${canvas.height}`;
  img.dataset.picture = URL.createObjectURL(blob);
  thumbPictureUrls.add(img.dataset.picture);
  img.src = img.dataset.picture;
  const observer = ensurePictureObserver();
  if (observer) observer.observe(img);
  canvas.width = 0;
  canvas.height = 0;
  return img;
}

function releaseThumbPicture(el) {
  const img = el.querySelector('.tpic img');
  if (!img) return;
  if (pictureObserver) pictureObserver.unobserve(img);
  const url = img.dataset.picture;
  if (url && thumbPictureUrls.delete(url)) URL.revokeObjectURL(url);
}

function releaseThumbPictures() {
  if (pictureObserver) pictureObserver.disconnect();
  for (const url of thumbPictureUrls) URL.revokeObjectURL(url);
  thumbPictureUrls.clear();
}

/** Ctrl/Cmd toggles a page in the selection, Shift selects from the anchor, a plain click selects
 *  one page. The page becomes current and the stage scrolls to it. */
export function onThumbClick(i, e) {
  if (e && (e.ctrlKey || e.metaKey)) {
    if (state.selected.has(i)) state.selected.delete(i);
    else state.selected.add(i);
    state.anchor = i;
  } else if (e && e.shiftKey) {
    const lo = Math.min(state.anchor, i);
    const hi = Math.max(state.anchor, i);
    state.selected = new Set();
    for (let k = lo; k <= hi; k++) state.selected.add(k);
  } else {
    state.selected = new Set([i]);
    state.anchor = i;
  }
  state.current = i;
  refreshSelection();
  pageChanged();
  scrollToPage(i, true);
}

export function scrollThumbIntoView(i) {
  const el = thumbElements()[i];
  if (el && typeof el.scrollIntoView === 'function') el.scrollIntoView({ block: 'nearest' });
}

export function selectAllPages() {
  state.selected = new Set();
  for (let i = 0; i < state.numPages; i++) state.selected.add(i);
  refreshSelection();
}
