// Reload of the working PDF: every open, structural change and undo ends here.
//
// Reloads are applied strictly in the order they were started. Each one awaits the renderer and
// the stage, so two quick undos could otherwise finish out of order and show one step's pages
// with another step's comments.
import { bus } from '../events.js';
import { logAs, logCaught } from '../log.js';
import { services } from '../services.js';
import { buildStage, buildThumbs } from '../stage/index.js';
import { clamp, toast } from '../ui/index.js';
import { updateUI } from './docstate.js';
import { state } from './state.js';

export let reloadQueue = Promise.resolve();

/** (Re)loads `bytes` as the working PDF, optionally under a new document name. */
export function loadBytes(bytes, name) {
  const job = reloadQueue.then(() => applyReload(bytes, name));
  reloadQueue = job.catch(logAs('reload')); // the caller sees the failure; the queue goes on
  return job;
}

export async function applyReload(bytes, name) {
  state.sample = false;
  // An HWP document opened while these bytes were being prepared keeps the page.
  if (state.hwp) return;
  if (name) state.name = name;
  bytes = await services.importAnnots(bytes);

  let doc;
  try {
    doc = await services.pdfjsOpen(bytes.slice());
  } catch (err) {
    toast("Couldn't read this PDF — it may be encrypted or damaged.", true);
    throw err;
  }
  releaseDoc(state.doc);
  state.doc = doc;
  state.bytes = bytes;
  state.numPages = doc.numPages;
  state.current = clamp(state.current, 0, Math.max(0, state.numPages - 1));
  state.selected = new Set([...state.selected].filter((i) => i >= 0 && i < state.numPages));

  await buildStage();
  buildThumbs();
  updateUI();
  // Bookmarks, a comparison and a search follow the new document.
  bus.emit('loaded');
}

export function releaseDoc(doc) {
  if (!doc) return;
  try {
    Promise.resolve(doc.destroy()).catch(logAs('closing a renderer document'));
  } catch (err) {
    logCaught('closing a renderer document', err); // already gone
  }
}
