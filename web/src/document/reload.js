// Reload of the working PDF: every open, structural change and undo ends here.
//
// Reloads are applied strictly in the order they were started. Each one awaits the renderer and
// the stage, so two quick undos could otherwise finish out of order and show one step's pages
// with another step's comments.
//
// A document the page has not read comments from yet (an opened file) is shown first and read
// after: the current page is painted as soon as the renderer has it, unless the renderer lists
// a comment annotation on it; such a page waits until the file's comments are in the overlay
// (they are then taken out of the bytes the renderer draws, so they are not drawn twice). The
// reload ends only after that, so no operation sees the document before its comments are read.
import { bus } from '../events.js';
import { logAs, logCaught } from '../log.js';
import { services } from '../services.js';
import { afterNextPaint, buildStage, buildThumbs, cancelRender, drawMissingNearView, rendererSource, updateStage, updateThumbs } from '../stage/index.js';
import { clamp, toast } from '../ui/index.js';
import { updateUI } from './docstate.js';
import { state } from './state.js';
import { growable } from '../pdf/shared-bytes.js';
import { forgetParsed, readParsed, writeParsed } from './working.js';

export let reloadQueue = Promise.resolve();

// True while the shown document's comments are still to be read.
let commentsUnread = false;

/**
 * (Re)loads `bytes` as the working PDF, optionally under a new document name. `how.imported`:
 * the bytes hold no comment the overlay would take (an undo step, the result of a structural
 * change, which read them already). `how.view`: how the pages changed from the shown document
 * ({prev, touched}, see pdf/page-changes.js); the stage then keeps the pages that only moved.
 * `how.sample`: the built-in sample, which is never reported to the shell as a document, not
 * even while it loads.
 */
export function loadBytes(bytes, name, how = {}) {
  const job = reloadQueue.then(() => applyReload(bytes, name, how));
  reloadQueue = job.catch(logAs('reload')); // the caller sees the failure; the queue goes on
  return job;
}

export async function applyReload(bytes, name, how = {}) {
  state.sample = false;
  // An HWP document opened while these bytes were being prepared keeps the page.
  if (state.hwp) return;
  state.sample = !!how.sample;
  if (name) state.name = name;
  if (bytes === state.bytes && state.doc && how.imported) {
    // Undo of a step that changed only comments or form values: the pages stay as they are.
    showSameDocument();
    return;
  }
  // Changes are appended to the working bytes (see working.js): a new document moves once, now,
  // into a buffer with room for them, rather than at its first change, when the version before
  // it would keep the old copy alive for undo.
  if (!how.imported) bytes = growable(bytes);
  const kept = how.imported && takeKeptRenderer(bytes);
  if (!kept) releaseRetired();
  const doc = kept || (await openRenderer(bytes));
  const previous = { doc: state.doc, bytes: state.bytes };
  const inPlace = !!(how.view && previous.doc && how.view.prev.length === doc.numPages);
  adopt(doc, bytes);
  commentsUnread = !how.imported;
  try {
    if (inPlace) await updateStage(how.view);
    else await buildStage();
  } finally {
    keepOrRelease(previous.doc, previous.bytes);
  }
  if (commentsUnread) await readComments(bytes);
  if (inPlace) updateThumbs(how.view);
  else buildThumbs();
  updateUI();
  // Bookmarks, a comparison and a search follow the new document; a document just opened (given
  // its name) also takes the keyboard.
  bus.emit('loaded', { opened: !!name });
}

/** Opens the renderer's document on the bytes (a copy, or ranges of large ones: the renderer
 *  takes over what it is given). */
async function openRenderer(bytes) {
  try {
    return await services.pdfjsOpen(...rendererSource(bytes));
  } catch (err) {
    toast("Couldn't read this PDF — it may be encrypted or damaged.", true);
    throw err;
  }
}

function adopt(doc, bytes) {
  state.doc = doc;
  state.bytes = bytes;
  state.numPages = doc.numPages;
  state.current = clamp(state.current, 0, Math.max(0, state.numPages - 1));
  state.selected = new Set([...state.selected].filter((i) => i >= 0 && i < state.numPages));
}

function showSameDocument() {
  for (let i = 0; i < state.pages.length; i++) bus.emit('pagelayout', i);
  updateUI();
  bus.emit('loaded', { opened: false });
}

/** Reads the comments of the shown bytes, after the first page had its frame to reach the
 *  screen. When some were taken out, the renderer is given the bytes without them; then the
 *  pages that waited for them are drawn. */
async function readComments(bytes) {
  try {
    await afterNextPaint();
    // The file is read (and the parse kept for the first change) only when it may hold comments:
    // a long book read without changes never pays for the parse.
    let parsed = null;
    const out = await services.importAnnots(bytes, {
      read: async () => (parsed = await readParsed(bytes)).doc,
      write: async () => (await writeParsed(parsed)).bytes,
    });
    if (out !== bytes && state.bytes === bytes) await showWithoutComments(out);
  } catch (err) {
    forgetParsed(); // the comments may have been taken out of it halfway
    throw err;
  } finally {
    commentsUnread = false;
    drawMissingNearView();
  }
}

/** The renderer's document is replaced by one of the bytes without the comments; the pictures
 *  of the pages drawn so far had none and stay. A drawing still running on the old document is
 *  cancelled: once that document is destroyed it would never end, and its page would never be
 *  drawn again. */
async function showWithoutComments(bytes) {
  const doc = await openRenderer(bytes);
  const previous = state.doc;
  state.doc = doc;
  state.bytes = bytes;
  for (const rec of state.pages) {
    cancelRender(rec);
    rec.page = null;
    rec._pageP = null;
  }
  releaseDoc(previous);
}

/** Whether page `page` (the renderer's) must wait for the file's comments before it is drawn:
 *  they are still to be read and the renderer lists an annotation the overlay may take over. */
export async function waitsForComments(page) {
  if (!commentsUnread) return false;
  try {
    const annotations = await page.getAnnotations({ intent: 'display' });
    return commentsUnread && services.mayHoldComments(annotations);
  } catch (err) {
    logCaught('listing the annotations of a page', err);
    return commentsUnread;
  }
}

// Renderer documents of the versions the last changes started from, newest last ({bytes, doc}):
// the undo of such a change shows its version again without reading it anew, and without adding
// the document's fonts to the page again (the engine restyles every page element per font
// added). Only versions the undo history holds are kept, and a few at most: each holds what the
// renderer read of its file.
const KEPT_RENDERERS = 2;
let keptRenderers = [];

/** The kept renderer document of exactly these bytes (taken out of the kept ones), or null. */
function takeKeptRenderer(bytes) {
  const k = keptRenderers.findIndex((kept) => kept.bytes === bytes);
  if (k < 0) return null;
  const [kept] = keptRenderers.splice(k, 1);
  return kept.doc;
}

/** The renderer document a reload replaced is kept while an undo step may show its bytes again;
 *  kept ones the history no longer holds, or past the few kept, are released. */
function keepOrRelease(doc, bytes) {
  if (doc && doc !== state.doc) keptRenderers.push({ bytes, doc });
  const wanted = new Set(state.history.map((entry) => entry.b));
  const keep = keptRenderers.filter((kept) => wanted.has(kept.bytes) && kept.bytes !== state.bytes).slice(-KEPT_RENDERERS);
  for (const kept of keptRenderers) if (!keep.includes(kept)) retire(kept.doc);
  keptRenderers = keep;
}

// Renderer documents no longer needed, released a moment later: releasing one takes its fonts
// out of the page, and the engine then restyles every page element. Done before the next reload
// opens its renderer (while the page waits for it) or once the page has been quiet for a moment,
// it does not hold up the frame that shows the result of the change or undo just made.
const QUIET_BEFORE_RELEASE_MS = 1000;
let retiring = [];
let retireTimer = null;

function retire(doc) {
  retiring.push(doc);
  clearTimeout(retireTimer);
  retireTimer = setTimeout(releaseRetired, QUIET_BEFORE_RELEASE_MS);
}

function releaseRetired() {
  clearTimeout(retireTimer);
  retireTimer = null;
  const docs = retiring;
  retiring = [];
  for (const doc of docs) releaseDoc(doc);
}

/** Releases the kept renderer documents the undo history no longer needs (after the history was
 *  cut short or started over). */
export function releaseUnneededRenderers() {
  keepOrRelease(null, null);
}

export function releaseDoc(doc) {
  if (!doc) return;
  try {
    Promise.resolve(doc.destroy()).catch(logAs('closing a renderer document'));
  } catch (err) {
    logCaught('closing a renderer document', err); // already gone
  }
}
