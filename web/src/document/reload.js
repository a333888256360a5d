'use strict';
// Reload of the working PDF: every open, structural change and undo ends here.
//
// Reloads are applied strictly in the order they were started. Each one awaits the renderer and
// the stage, so two quick undos could otherwise finish out of order and show one step's pages
// with another step's comments.

let reloadQueue = Promise.resolve();

/** (Re)loads `bytes` as the working PDF, optionally under a new document name. */
function loadBytes(bytes, name) {
  const job = reloadQueue.then(() => applyReload(bytes, name));
  reloadQueue = job.catch(() => {});
  return job;
}

async function applyReload(bytes, name) {
  state.sample = false;
  // An HWP document opened while these bytes were being prepared keeps the page.
  if (state.hwp) return;
  if (name) state.name = name;
  if (typeof importAnnots === 'function') bytes = await importAnnots(bytes);

  let doc;
  try {
    doc = await pdfjsOpen(bytes.slice());
  } catch (err) {
    if (typeof toast === 'function') toast("Couldn't read this PDF — it may be encrypted or damaged.", true);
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
  if (typeof buildOutline === 'function') Promise.resolve().then(buildOutline).catch(() => {});
  if (state.diff && typeof clearDiff === 'function') clearDiff();
  if (typeof find === 'object' && find && find.q && typeof runFind === 'function') runFind();
}

function releaseDoc(doc) {
  if (!doc) return;
  try {
    Promise.resolve(doc.destroy()).catch(() => {});
  } catch {
    /* already gone */
  }
}
