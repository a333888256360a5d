// Undo history: up to HISTORY_LIMIT full snapshots of bytes, comments and form values, within a
// memory budget. Comments and form values are kept as JSON text so later changes to the live
// objects cannot alter a snapshot; bytes are shared, never copied (see state.js), and versions
// written as updates of one another are views of one buffer (see working.js), so a version costs
// memory only for what it does not share with the others.
import { bus } from '../events.js';
import { logCaught } from '../log.js';
import { $, toast } from '../ui/index.js';
import { queueOperation } from './queue.js';
import { loadBytes, releaseUnneededRenderers } from './reload.js';
import { state } from './state.js';

export const HISTORY_LIMIT = 30;
// The undo steps may hold this many bytes of earlier versions of the document; past it the oldest
// steps are let go (ten rotations of a 200 MB file would otherwise hold two gigabytes).
export const HISTORY_BYTES = 1024 * 1024 * 1024;
// The notice that older steps went stays up longer than a plain toast.
const HISTORY_NOTICE_MS = 6000;

export function snapshot() {
  return { b: state.bytes, a: JSON.stringify(state.annos), f: JSON.stringify(state.form) };
}

export function setUndoEnabled() {
  const button = $('bUndo');
  if (button) button.disabled = state.history.length === 0;
}

/** The history (and with it the edit counter) changed: every Undo button and the shell's record
 *  of unsaved changes follow at once. A close of the window right after an edit must already see
 *  the edit; the menu sync waits for activity to pause. */
function historyChanged() {
  setUndoEnabled();
  bus.emit('document');
}

// The oldest steps the last `pushHistory` let go to stay within its limits: a change that does
// not happen after all (`dropHistory`) gives them back, so a failed change costs no undo step.
let letGo = [];

/** Records an undo step; called before a change is made, only while a PDF is open. */
export function pushHistory() {
  state.edits += 1;
  const earlier = state.history.slice();
  state.history.push(snapshot());
  if (state.history.length > HISTORY_LIMIT) state.history.shift();
  keepHistoryInBudget();
  letGo = earlier.slice(0, earlier.length + 1 - state.history.length);
  historyChanged();
}

/** Bytes held by the undo steps beyond the current document: of each buffer they use, as far
 *  as the longest version in it reaches, less what the current document uses of it. */
export function historyBytes() {
  const reach = new Map();
  for (const entry of state.history) {
    if (entry.b) reach.set(storeOf(entry.b), Math.max(reach.get(storeOf(entry.b)) || 0, endOf(entry.b)));
  }
  let total = 0;
  for (const [store, end] of reach) {
    const current = state.bytes && storeOf(state.bytes) === store ? endOf(state.bytes) : 0;
    total += Math.max(0, end - current);
  }
  return total;
}

const storeOf = (bytes) => bytes.buffer || bytes;
const endOf = (bytes) => (bytes.byteOffset || 0) + bytes.length;

/** How the pages go back when the last step is undone (set once its change is made). */
export function noteUndoView(view) {
  const entry = state.history[state.history.length - 1];
  if (entry) entry.view = view;
}

/** Lets the oldest undo steps go while the others hold more than HISTORY_BYTES (the newest step
 *  always stays); the user is told the first time in a document. */
export function keepHistoryInBudget() {
  let dropped = false;
  while (state.history.length > 1 && historyBytes() > HISTORY_BYTES) {
    state.history.shift();
    dropped = true;
  }
  if (dropped) releaseUnneededRenderers();
  if (!dropped || state.historyTrimmed) return;
  state.historyTrimmed = true;
  toast('Older changes can no longer be undone: keeping them would take too much memory.', false, HISTORY_NOTICE_MS);
}

/** Takes back the last `pushHistory` when its change did not happen after all. */
export function dropHistory() {
  if (!state.history.length) return;
  state.history.pop();
  state.history.unshift(...letGo);
  letGo = [];
  state.edits -= 1;
  historyChanged();
}

/** Steps back one change, after the document operations asked for before it. */
export function undo() {
  return queueOperation(undoNow);
}

/** Without redo, a saved state newer than the one restored can never be reached again; it is
 *  marked unreachable so that a later change that brings the counter back to the saved value
 *  does not read as clean. */
async function undoNow() {
  const entry = state.history.pop();
  if (!entry) return;
  state.edits -= 1;
  if (state.edits < state.savedEdits) state.savedEdits = -1;
  state.annos = JSON.parse(entry.a);
  state.form = entry.f ? JSON.parse(entry.f) : {};
  state.selAnno = null;
  historyChanged();
  try {
    // The step's bytes were the working bytes once: their comments were read then.
    await loadBytes(entry.b, undefined, { imported: true, view: entry.view });
  } catch (err) {
    logCaught('undo', err); // the reload reported its failure; the previous pages stay shown
    return;
  }
  toast('Undone');
}
