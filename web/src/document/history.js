// Undo history: up to HISTORY_LIMIT full snapshots of bytes, comments and form values.
// Comments and form values are kept as JSON text so later changes to the live objects cannot
// alter a snapshot; bytes are shared, never copied (see state.js).
import { logCaught } from '../log.js';
import { $, toast } from '../ui/index.js';
import { queueOperation } from './queue.js';
import { loadBytes } from './reload.js';
import { state } from './state.js';

export const HISTORY_LIMIT = 30;

export function snapshot() {
  return { b: state.bytes, a: JSON.stringify(state.annos), f: JSON.stringify(state.form) };
}

export function setUndoEnabled() {
  const button = $('bUndo');
  if (button) button.disabled = state.history.length === 0;
}

/** Records an undo step; called before a change is made, only while a PDF is open. */
export function pushHistory() {
  state.edits += 1;
  state.history.push(snapshot());
  if (state.history.length > HISTORY_LIMIT) state.history.shift();
  setUndoEnabled();
}

/** Takes back the last `pushHistory` when its change did not happen after all. */
export function dropHistory() {
  if (!state.history.length) return;
  state.history.pop();
  state.edits -= 1;
  setUndoEnabled();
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
  setUndoEnabled();
  try {
    await loadBytes(entry.b);
  } catch (err) {
    logCaught('undo', err); // the reload reported its failure; the previous pages stay shown
    return;
  }
  toast('Undone');
}
