// Structural changes and output bytes. Every change of the page structure or of the document
// itself goes through `structural`: one undo step, typed form values and comments written into
// the bytes, the change made with pdf-lib, page numbers and headers redrawn, the document
// reloaded with its comments read back. Every file that leaves the workbench is made by
// `exportBytes` (and `protectOut` for PDFs written as the document).
import { noteLabels, relabel } from '../pdf/page-labels.js';
import { lookContext, pageChange, reversedChange } from '../pdf/page-changes.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { services } from '../services.js';
import { toast } from '../ui/index.js';
import { dropHistory, keepHistoryInBudget, noteUndoView, pushHistory } from './history.js';
import { queueChange } from './queue.js';
import { loadBytes } from './reload.js';
import { hasAnnos, state } from './state.js';
import { forgetParsed, readParsed, writeParsed, writtenWhole } from './working.js';

/** The permission gate; everything is allowed while the document carries no restrictions. */
export function permitted(what) {
  return !!services.allowed(what);
}

/** An error's text: its message, or the error itself (the bridge rejects with plain text). */
export function errText(err) {
  if (err && typeof err === 'object' && 'message' in err) return String(err.message);
  return String(err ?? '');
}

/** A password prompt or a run the user cancelled: never reported. */
export function isCancelled(err) {
  return errText(err) === 'cancelled';
}

export function loadPdf(bytes) {
  return parsePdf(bytes);
}

/** The working bytes with typed form values and comments written in, nothing flattened. */
export async function bytesWithEdits() {
  return (await writeEdits()).bytes;
}

/** Typed form values and comments written into the working bytes: {bytes, redrawn}, where
 *  `redrawn` lists the pages (indices now) whose picture that changes: every page when form
 *  values were written, the pages with comments when those were (drawn signatures, pasted
 *  pictures and edited text become page content). */
export async function writeEdits() {
  let bytes = state.bytes;
  let redrawn = [];
  if (Object.keys(state.form || {}).length) {
    bytes = await services.applyForm(bytes, false);
    redrawn = Array.from({ length: state.numPages }, (_, i) => i);
  }
  if (hasAnnos()) {
    const before = bytes;
    bytes = await services.bake(bytes, false);
    if (bytes !== before) redrawn = [...new Set([...redrawn, ...pagesWithComments()])];
  }
  return { bytes, redrawn };
}

function pagesWithComments() {
  return Object.keys(state.annos).filter((i) => state.annos[i] && state.annos[i].length).map(Number);
}

/** Page numbers and headers/footers redrawn for the new page order, on a fresh parse: the
 *  transformed document's cached page list is stale once pages were removed. */
export async function renumbered(bytes, doc) {
  const meta = services.getDecoMeta(doc) || {};
  if (!meta.num && !meta.hf) return bytes;
  const fresh = await loadPdf(bytes);
  await services.refreshNumbers(fresh);
  return writePdf(fresh);
}

/**
 * `transform` run on the document read from `bytes` (the kept parse when there is one): {bytes,
 * parsed, view}. Page labels follow their pages. A change of the document itself is appended to
 * `bytes` as an update and `parsed` is the document as it now stands; `view` says which pages
 * moved and which changed (null when that is not known: every page is then new).
 */
export async function changeDocument(bytes, transform) {
  const parsed = await readParsed(bytes);
  const { doc } = parsed;
  const look = lookContext(doc);
  noteLabels(doc);
  const result = await transform(doc);
  const out = result && typeof result.save === 'function' ? result : doc;
  if (out !== doc) {
    forgetParsed();
    return { bytes: await renumbered(await writePdf(out), out), parsed: null, view: null };
  }
  relabel(doc);
  doc.pageCache.invalidate(); // pdf-lib does not renew its page list when a page is removed
  doc.updateInfoDict(); // its producer and the modification date, as a written document gets
  const written = await writeParsed(parsed);
  const final = await renumbered(written.bytes, doc);
  if (final !== written.bytes || !written.changed) {
    forgetParsed();
    return { bytes: final, parsed: null, view: null };
  }
  const view = pageChange(doc, look, written.changed, written.added);
  return { bytes: final, parsed, view };
}

/**
 * Runs one structural change, after the document operations asked for before it. Answers true
 * when it was made; a failure is reported by toast (a cancelled password prompt silently) and
 * leaves the bytes, the comments and the typed form values exactly as they were.
 */
export function structural(transform, note, perm = 'assemble') {
  return queueChange(() => structuralNow(transform, note, perm));
}

/** `structural` inside an operation that already holds the document queue. */
export async function structuralNow(transform, note, perm = 'assemble') {
  if (!state.bytes || state.hwp || !permitted(perm || 'assemble')) return false;
  const countBefore = state.numPages;
  try {
    return await replaceDocumentNow(async () => {
      const edits = await writeEdits();
      const change = await changeDocument(edits.bytes, transform);
      // The comments and typed values are in the changed document now; they are read back
      // from it, as the pages they belong to may have moved.
      clearEdits();
      const bytes = await services.importAnnots(change.bytes, change.parsed && {
        doc: change.parsed.doc,
        write: async () => (await writeParsed(change.parsed)).bytes,
      });
      const view = change.view && withRedrawn(change.view, edits.redrawn);
      return { bytes, view, undoView: view && reversedChange(view, countBefore) };
    }, { note });
  } catch (err) {
    if (!isCancelled(err)) toast('Operation failed: ' + errText(err), true);
    return false;
  }
}

function clearEdits() {
  state.form = {};
  state.annos = {};
  state.selAnno = null;
}

/**
 * Replaces the working document with what `makeBytes` answers, as one undo step, inside an
 * operation that holds the document queue: new bytes, or {bytes, view, undoView} for a change
 * of the document in place whose comments were read back already (`view`: how its pages moved
 * and which were redrawn, `undoView` the same for its undo; see pdf/page-changes.js). With
 * `keepEdits` false (the default) the bytes are taken to hold the typed form values and
 * comments, which are then cleared; with it, they stay as they are. `note` (a text, or a
 * function answering one once the document is shown) is then toasted. `makeBytes` answering
 * null changes nothing and takes the undo step back (answers false). A failure leaves the
 * bytes, comments and typed values exactly as they were, takes the undo step back and is thrown
 * on.
 */
export async function replaceDocumentNow(makeBytes, { keepEdits = false, note } = {}) {
  const before = { annos: JSON.stringify(state.annos), selAnno: state.selAnno, form: JSON.stringify(state.form || {}) };
  pushHistory();
  try {
    const made = await makeBytes();
    if (made === null) {
      dropHistory();
      return false;
    }
    const changed = ArrayBuffer.isView(made) ? null : made;
    // A change in place read its comments back already.
    if (!keepEdits && !changed) clearEdits();
    noteUndoView(changed && changed.undoView);
    if (changed) await loadBytes(changed.bytes, undefined, { imported: true, view: changed.view });
    else await loadBytes(made);
  } catch (err) {
    forgetParsed();
    dropHistory();
    state.annos = JSON.parse(before.annos);
    state.selAnno = before.selAnno;
    state.form = JSON.parse(before.form);
    throw err;
  }
  const text = typeof note === 'function' ? note() : note;
  if (text) toast(text);
  keepHistoryInBudget(); // the version before the change is now an earlier one
  return true;
}

/** The view change with the pages whose edits were written into them (old indices) redrawn. */
function withRedrawn(view, redrawn) {
  if (!redrawn.length) return view;
  const old = new Set(redrawn);
  const touched = new Set(view.touched);
  view.prev.forEach((j, i) => {
    if (old.has(j)) touched.add(i);
  });
  return { prev: view.prev, touched };
}

/** Output bytes: form values written (flattened when asked), comments kept as annotations
 *  (`keep`) or flattened, editable decorations made permanent. */
export async function exportBytes(keep, flattenForm) {
  let bytes = await writtenWhole(state.bytes);
  bytes = await services.applyForm(bytes, !!flattenForm);
  if (hasAnnos()) bytes = await services.bake(bytes, !keep);
  bytes = await services.finalizeDeco(bytes);
  return bytes;
}

/** A PDF written as the document keeps the document's password protection. */
export async function protectOut(bytes) {
  if (!state.crypt) return bytes;
  return services.encryptPdf(bytes, state.crypt.sec, state.crypt.key);
}
