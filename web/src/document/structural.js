// Structural changes and output bytes. Every change of the page structure or of the document
// itself goes through `structural`: one undo step, typed form values and comments written into
// the bytes, the change made with pdf-lib, page numbers and headers redrawn, the document
// reloaded with its comments read back. Every file that leaves the workbench is made by
// `exportBytes` (and `protectOut` for PDFs written as the document).
import { PDFDocument } from 'pdf-lib';
import { noteLabels, relabel } from '../pdf/page-labels.js';
import { services } from '../services.js';
import { toast } from '../ui/index.js';
import { dropHistory, keepHistoryInBudget, pushHistory } from './history.js';
import { queueOperation } from './queue.js';
import { loadBytes } from './reload.js';
import { hasAnnos, state } from './state.js';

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
  return PDFDocument.load(bytes, { ignoreEncryption: true });
}

/** The working bytes with typed form values and comments written in, nothing flattened. */
export async function bytesWithEdits() {
  let bytes = state.bytes;
  if (Object.keys(state.form || {}).length) bytes = await services.applyForm(bytes, false);
  if (hasAnnos()) bytes = await services.bake(bytes, false);
  return bytes;
}

/** Page numbers and headers/footers redrawn for the new page order, on a fresh parse: the
 *  transformed document's cached page list is stale once pages were removed. */
export async function renumbered(bytes, doc) {
  const meta = services.getDecoMeta(doc) || {};
  if (!meta.num && !meta.hf) return bytes;
  const fresh = await loadPdf(bytes);
  await services.refreshNumbers(fresh);
  return fresh.save();
}

/** The bytes after `transform` ran on the document parsed from `bytes`. Page labels follow their
 *  pages through the change. */
export async function transformedBytes(bytes, transform) {
  const doc = await loadPdf(bytes);
  noteLabels(doc);
  const result = await transform(doc);
  const out = result && typeof result.save === 'function' ? result : doc;
  if (out === doc) relabel(doc);
  return renumbered(await out.save(), out);
}

/**
 * Runs one structural change, after the document operations asked for before it. Answers true
 * when it was made; a failure is reported by toast (a cancelled password prompt silently) and
 * leaves the bytes, the comments and the typed form values exactly as they were.
 */
export function structural(transform, note, perm = 'assemble') {
  return queueOperation(() => structuralNow(transform, note, perm));
}

/** `structural` inside an operation that already holds the document queue. */
export async function structuralNow(transform, note, perm = 'assemble') {
  if (!state.bytes || state.hwp || !permitted(perm || 'assemble')) return false;
  try {
    return await replaceDocumentNow(async () => transformedBytes(await bytesWithEdits(), transform), { note });
  } catch (err) {
    if (!isCancelled(err)) toast('Operation failed: ' + errText(err), true);
    return false;
  }
}

/**
 * Replaces the working document with the bytes that `makeBytes` answers, as one undo step,
 * inside an operation that holds the document queue. With `keepEdits` false (the default) the
 * bytes are taken to hold the typed form values and comments, which are then cleared; with it,
 * they stay as they are. `note` (a text, or a function answering one once the document is
 * shown) is then toasted. `makeBytes` answering null changes nothing and takes the undo step
 * back (answers false). A failure leaves the bytes, comments and typed values exactly as they
 * were, takes the undo step back and is thrown on.
 */
export async function replaceDocumentNow(makeBytes, { keepEdits = false, note } = {}) {
  const before = { annos: JSON.stringify(state.annos), selAnno: state.selAnno, form: JSON.stringify(state.form || {}) };
  pushHistory();
  try {
    const final = await makeBytes();
    if (final === null) {
      dropHistory();
      return false;
    }
    if (!keepEdits) {
      state.form = {};
      state.annos = {};
      state.selAnno = null;
    }
    await loadBytes(final);
  } catch (err) {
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

/** Output bytes: form values written (flattened when asked), comments kept as annotations
 *  (`keep`) or flattened, editable decorations made permanent. */
export async function exportBytes(keep, flattenForm) {
  let bytes = state.bytes;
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
