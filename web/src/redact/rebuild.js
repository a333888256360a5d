// Rebuilding pages: each is rendered as it looks, its marks painted black, and its content
// replaced by that picture with its kept text as invisible runs. Redaction rebuilds the marked
// pages; the archive copy rebuilds pages whose fonts are not embedded, with no marks.
import { canvasBytes } from '../formats/index.js';
import { renderCanvas } from '../layout/index.js';
import { services } from '../services.js';
import { parsePdf } from '../pdf/pdf-io.js';
import { releaseCanvas } from '../stage/index.js';
import { docFont } from '../ui/index.js';
import { keptRuns } from './kept-text.js';
import { dropMarkedAnnots, dropOrphanedResources, pruneFieldTree, pruneStructure, rewritePage, usedResources } from '../pdf/redact/index.js';

// Resolution of redacted pages (an A4 page is about 1819 × 2573 pixels).
export const REDACT_DPI = 220;
// JPEG quality of a rebuilt page's picture.
export const REBUILD_JPEG_QUALITY = 0.9;
// The renderer's annotation mode that leaves annotations out of a render.
const ANNOTATIONS_LEFT_OUT = 0;

/** Paints the marks black onto a canvas rendered at `scale`. */
export function paintMarks(canvas, marks, scale) {
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#000000';
  for (const m of marks) {
    ctx.fillRect(Math.floor(m.x * scale), Math.floor(m.y * scale), Math.ceil(m.w * scale) + 1, Math.ceil(m.h * scale) + 1);
  }
}

/** One page of the renderer's document as {jpeg, runs}: its look with the marks painted, and
 *  the text it keeps. The canvas is released as soon as it is encoded. */
async function pageShot(rendererDoc, i, marks, scale) {
  const page = await rendererDoc.getPage(i + 1);
  try {
    const canvas = await renderCanvas(page, scale, false, ANNOTATIONS_LEFT_OUT);
    let jpeg;
    try {
      paintMarks(canvas, marks, scale);
      jpeg = await canvasBytes(canvas, 'image/jpeg', REBUILD_JPEG_QUALITY);
    } finally {
      releaseCanvas(canvas);
    }
    const content = await page.getTextContent();
    const runs = keptRuns(content.items, page.getViewport({ scale: 1 }).transform, marks);
    return { jpeg, runs };
  } finally {
    page.cleanup();
  }
}

/** Renders the pages `indices` of `bytes` one at a time: [{i, marks, jpeg, runs}]. */
async function pageShots(bytes, indices, marksByPage, dpi) {
  const rendererDoc = await services.pdfjsOpen(bytes.slice());
  try {
    const shots = [];
    for (const i of indices) {
      const marks = marksByPage[i] || [];
      shots.push({ i, marks, ...(await pageShot(rendererDoc, i, marks, dpi / 72)) });
    }
    return shots;
  } finally {
    rendererDoc.destroy();
  }
}

/**
 * The document of `bytes` (loaded, changed, not saved) with pages `indices` rebuilt at `dpi`
 * under their marks (`marksByPage`, display-space boxes by page index): annotations under the
 * marks removed with their pop-ups, fields and structure elements; the pages' old resources
 * forgotten wherever only they used them.
 */
export async function rebuildPages(bytes, indices, marksByPage, dpi) {
  const shots = await pageShots(bytes, indices, marksByPage, dpi);
  const doc = await parsePdf(bytes, { updateMetadata: false });
  const texts = shots.flatMap((shot) => shot.runs.map((run) => run.t));
  const font = texts.length ? await docFont(doc, 'reg', texts) : null;
  const pages = doc.getPages();
  const oldResources = new Set();
  const rebuilt = new Set();
  const removedAnnots = new Set();
  for (const shot of shots) {
    const page = pages[shot.i];
    for (const ref of usedResources(doc.context, page.node, false)) oldResources.add(ref);
    for (const ref of dropMarkedAnnots(page, shot.marks)) removedAnnots.add(ref);
    rewritePage(doc, page, await doc.embedJpg(shot.jpeg), shot.runs, font);
    rebuilt.add(page.ref);
  }
  pruneFieldTree(doc, removedAnnots);
  pruneStructure(doc, rebuilt, removedAnnots);
  dropOrphanedResources(doc, oldResources);
  return doc;
}
