// Save and Save As through the desktop shell's native Save dialog, the hand-over of any output
// file (`download`), and the document-info dialog.
import { logCaught } from '../log.js';
import { usesRc4 } from '../pdf/security/index.js';
import { services } from '../services.js';
import { closeModal, escHtml, modalBox, settingGet, settingSet, showModal, toast } from '../ui/index.js';
import { updateUI } from './docstate.js';
import { queueOperation } from './queue.js';
import { baseName, hasAnnos, isDirty, state, withPdfExt } from './state.js';
import { errText, exportBytes, protectOut, structural } from './structural.js';
import { readParsed } from './working.js';

/** The document's own save name: its name with ".pdf" unless it already ends so. */
export function pdfName() {
  return withPdfExt(state.name);
}

/** Save As suggestion: stem-edited.pdf, then stem-edited-2.pdf, -3, … */
export function suggestName() {
  const stem = baseName();
  const numbered = /^(.*)-edited-(\d+)$/.exec(stem);
  if (numbered) return numbered[1] + '-edited-' + ((Number(numbered[2]) || 1) + 1) + '.pdf';
  const edited = /^(.*)-edited$/.exec(stem);
  if (edited) return edited[1] + '-edited-2.pdf';
  return stem + '-edited.pdf';
}

/** A labelled one-line text field for dialogs; the value is escaped whole, so it comes back
 *  exactly as given. */
export function field(label, id, value) {
  return '<label class="fld" for="' + escHtml(id) + '">' + escHtml(label) + '</label>'
    + '<input type="text" id="' + escHtml(id) + '" value="' + escHtml(value ?? '') + '" autocomplete="off" spellcheck="false">';
}

/** The last component of a path written by the native dialog. */
export function pathBaseName(path) {
  return String(path || '').split(/[\\/]/).pop();
}

/** The folder of a path written by the native dialog. */
export function pathFolder(path) {
  const s = String(path || '');
  const cut = Math.max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
  return cut > 0 ? s.slice(0, cut) : cut === 0 ? '/' : '';
}

export function asBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  return new Uint8Array(data.buffer, data.byteOffset || 0, data.byteLength);
}

/** Hands bytes to the user as a file: {written, path} (path only from the native dialog). */
export async function deliver(bytes, filename, mime, opts = {}) {
  if (state.mip) return { written: !!(await services.mipDownload(bytes, filename, mime)) };
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.save !== 'function') {
    toast('Saving is unavailable.', true);
    return { written: false };
  }
  let answer;
  try {
    // The Save dialog starts in the document's own folder (the shell falls back to the user's
    // documents folder for a document that has none).
    answer = await bridge.save(filename, asBytes(bytes), opts.dir || state.dir || undefined);
  } catch (err) {
    const m = errText(err);
    toast('Save failed' + (m ? ': ' + m : ''), true);
    return { written: false };
  }
  if (!answer || answer.canceled) return { written: false };
  toast('Saved ' + (answer.path || filename));
  return { written: true, path: answer.path || '' };
}

/** Hands bytes to the user as a file; true when the file was written. */
export async function download(bytes, filename, mime, opts = {}) {
  return (await deliver(bytes, filename, mime, opts)).written;
}

/** Writes the output PDF and marks the document saved under the name actually written, after the
 *  document operations asked for before it (a save never writes a document in mid-change). */
export function writeDoc(filename) {
  return queueOperation(() => writeDocNow(filename));
}

async function writeDocNow(filename) {
  filename = withPdfExt(filename);
  try {
    // What the file holds is the document as it is now; comments added while the Save dialog
    // is open count as changes after it.
    const editsWritten = state.edits;
    const bytes = await protectOut(await exportBytes(!state.flattenOnSave, state.flattenFormOnSave));
    const result = await deliver(bytes, filename, 'application/pdf');
    if (!result.written) return false;
    state.savedEdits = editsWritten;
    const written = result.path ? pathBaseName(result.path) : filename;
    if (written) state.name = written;
    if (result.path) state.dir = pathFolder(result.path);
    updateUI();
    return true;
  } catch (err) {
    toast('Save failed: ' + errText(err), true);
    return false;
  }
}

export function hasEditComments() {
  return Object.values(state.annos || {}).some((list) => (list || []).some((a) => a.type === 'edit'));
}

/** What the working document's decorations are, when already known (null until then). */
export function decoInfo() {
  try {
    return services.decoStateKnown();
  } catch (err) {
    logCaught('decoration settings', err);
    return null;
  }
}

/** The notes of the Save dialog, as HTML pieces in their fixed order (`deco`: the decoration
 *  state, when known). */
export function saveNotes(dirty, deco = decoInfo()) {
  const notes = [];
  if (deco && [deco.wm, deco.num, deco.hf].some((l) => l && l.length)) {
    notes.push("Watermarks, page numbers and headers/footers become a permanent part of the pages and can't be edited after the file is reopened.");
  }
  if (state.mip) {
    if (state.mip.edit) notes.push("The saved file keeps your organization's protection (Microsoft Purview" + (state.mip.label ? ' · ' + escHtml(state.mip.label) : '') + ').');
    else notes.push("<b>Your organization's protection on this document doesn't allow saving changes.</b>");
  }
  if (state.crypt) {
    notes.push('The saved file is password-protected (AES-256 when set here).'
      + (usesRc4(state.crypt.sec) ? ' It keeps the weak RC4 encryption it was opened with, so its passwords work as before; Protect (password)… upgrades it to AES-256.' : ''));
  }
  if (dirty && state.sigs && state.sigs.length) notes.push('<b>This PDF is digitally signed — saving changes invalidates its signatures.</b>');
  if (hasEditComments()) {
    notes.push('Edited text covers the original line; the original text stays in the file underneath (Find and copy can still see it) — redact it if it must be gone.');
  }
  const marked = services.redactMarks();
  if (marked && marked.length) {
    notes.push('<b>Redaction marks on ' + marked.length + ' page(s) are not applied yet</b> — use Comment ▸ Redact… ▸ Apply first, or the marked content stays in the file.');
  }
  return notes;
}

export function saveDialogHtml(dirty) {
  const name = '<b class="notr">' + escHtml(pdfName()) + '</b>';
  const lead = dirty
    ? 'This PDF has unsaved changes. Save a copy under a new name to keep the original, or replace ' + name + '.'
    : 'Save a copy of ' + name + ' under a new name.';
  const notes = saveNotes(dirty);
  const formBox = services.hasForm()
    ? '<label class="check"><input type="checkbox" id="svFlatForm"> <span>Flatten form fields (the filled-in values become plain page content)</span></label>' : '';
  const annoBox = hasAnnos()
    ? '<label class="check"><input type="checkbox" id="svFlat"' + (state.flattenOnSave ? ' checked' : '') + '> <span>Flatten comments into the pages (they can’t be edited afterwards). Otherwise they are saved as standard PDF comments that Acrobat and Tarvo can edit.</span></label>' : '';
  return '<h3>' + (dirty ? 'Save changes' : 'Save as') + '</h3>'
    + '<p class="lead">' + lead + '</p>'
    + '<p class="lead" id="svNotes"' + (notes.length ? '>' + notes.join(' ') : ' hidden>') + '</p>'
    + field('File name', 'svName', suggestName())
    + formBox + annoBox
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" data-act="replace">Replace original</button>'
    + '<button type="button" class="primary" data-act="new">Save as new</button></div>';
}

/** The dialog's check boxes become the save settings; the comments setting is kept. */
export function takeSaveChoices(dlg) {
  const formBox = dlg.querySelector('#svFlatForm');
  state.flattenFormOnSave = !!(formBox && formBox.checked);
  const annoBox = dlg.querySelector('#svFlat');
  if (annoBox) {
    state.flattenOnSave = annoBox.checked;
    settingSet('tarvo-flatten', annoBox.checked ? '1' : '');
  }
}

/** File ▸ Save (asNew false) and File ▸ Save As (asNew true), once the document operations asked
 *  for before it are done (the dialog shows at once when nothing runs). */
export function saveDoc(asNew) {
  return queueOperation(() => saveDocNow(asNew));
}

async function saveDocNow(asNew) {
  if (state.hwp) {
    services.saveHwpDialog();
    return;
  }
  if (!state.bytes) return;
  const dirty = isDirty();
  if (!dirty && !asNew) {
    await writeDocNow(pdfName());
    return;
  }
  const dlg = modalBox(saveDialogHtml(dirty));
  if (!decoInfo()) addDecorationNote(dlg, dirty);
  const input = dlg.querySelector('#svName');
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="replace"]').onclick = () => {
    takeSaveChoices(dlg);
    closeModal();
    writeDoc(pdfName());
  };
  dlg.querySelector('[data-act="new"]').onclick = () => {
    const name = input.value.trim();
    if (!name) {
      toast('Enter a file name.', true);
      return;
    }
    takeSaveChoices(dlg);
    closeModal();
    writeDoc(name);
  };
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') dlg.querySelector('[data-act="new"]').click();
  });
  showModal(dlg);
  setTimeout(() => {
    input.focus();
    const end = /\.pdf$/i.test(input.value) ? input.value.length - 4 : input.value.length;
    input.setSelectionRange(0, end);
  }, 30);
}

/** The dialog shows at once; the decoration note joins the notes once the document's
 *  decorations are read (they usually are, right after each reload). */
function addDecorationNote(dlg, dirty) {
  Promise.resolve(services.decoState()).then((deco) => {
    const notes = saveNotes(dirty, deco);
    const el = dlg.querySelector('#svNotes');
    if (!el || !dlg.isConnected) return;
    el.innerHTML = notes.join(' ');
    el.hidden = !notes.length;
  }, (err) => logCaught('decoration settings', err));
}

/** File ▸ Save HWP document as PDF: with this computer's fonts unless turned off. */
export async function hwpPdfDirect() {
  const useLocal = settingGet('tarvo-pdffonts') !== '0';
  if (useLocal) {
    try {
      await services.localFontsRequest();
    } catch (err) {
      logCaught('local fonts', err); // the shell's own fonts are used
    }
  }
  return services.saveHwp('pdf', services.hwpBase() + '.pdf', { useLocal });
}

/** Title, author and subject of the working bytes ('' each when they can't be read). */
export async function readInfo() {
  try {
    // The parse is kept: Apply changes the same document.
    const { doc } = await readParsed(state.bytes);
    return { title: doc.getTitle() || '', author: doc.getAuthor() || '', subject: doc.getSubject() || '' };
  } catch (err) {
    logCaught('reading the document info', err);
    return { title: '', author: '', subject: '' };
  }
}

/** The document-info dialog: the three values as typed become the document's. */
export function openInfo() {
  return queueOperation(openInfoNow);
}

async function openInfoNow() {
  if (!state.bytes || state.hwp) return;
  const info = await readInfo();
  const dlg = modalBox('<h3>Document info</h3>'
    + '<p class="lead">Metadata embedded in the PDF. Edits apply to the working document; save to keep them.</p>'
    + field('Title', 'inTitle', info.title) + field('Author', 'inAuthor', info.author) + field('Subject', 'inSubject', info.subject)
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="apply">Apply</button></div>');
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="apply"]').onclick = () => {
    const typed = {
      title: dlg.querySelector('#inTitle').value,
      author: dlg.querySelector('#inAuthor').value,
      subject: dlg.querySelector('#inSubject').value,
    };
    closeModal();
    structural((doc) => {
      doc.setTitle(typed.title);
      doc.setAuthor(typed.author);
      doc.setSubject(typed.subject);
    }, 'Info updated', 'modify');
  };
  showModal(dlg);
  dlg.querySelector('#inTitle').focus();
}
