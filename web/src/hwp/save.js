// Saving the HWP document as HWPX, HWP or PDF, and the dialog that chooses among them (the
// page's Save and Save As open it while an HWP document is open).
import { deliver, errText, field, pathBaseName, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { closeModal, escHtml, modalBox, settingSet, showModal, toast, uiLang } from '../ui/index.js';
import { hwpPdfBytes, hwpPdfFontNote } from './pdf-output.js';
import { HWPX_MIME, HWP_MIME, hwpBase, hwpMeta } from './session.js';

// The formats in the dialog's order: [format, label, extension].
export const HWP_SAVE_FORMATS = [
  ['hwpx', 'HWPX — 한글 문서 (.hwpx)', '.hwpx'],
  ['pdf', 'PDF (.pdf)', '.pdf'],
  ['hwp', 'HWP — 한글 97–2022 (.hwp)', '.hwp'],
];
export const HWP_SAVE_NOTES = {
  pdf: 'Pages are saved as vectors with real text: sharp at any size, small, and searchable. To keep editing, save as HWPX too.',
  hwp: "Older binary format — use it only when HWPX can't be opened.",
  hwpx: '',
};
// How long the note about the PDF's fonts stays up.
export const FONT_NOTE_MS = 9000;

export function formatExtension(format) {
  const row = HWP_SAVE_FORMATS.find(([f]) => f === format);
  return row ? row[2] : '.hwpx';
}

/** `name` with its .hwp, .hwpx or .pdf extension replaced by the format's (empty: the base name). */
export function renameForFormat(name, format, base) {
  const stem = String(name || '').trim().replace(/\.(hwpx?|pdf)$/i, '') || base;
  return stem + formatExtension(format);
}

/** `name` with the format's extension added when it does not end so already. */
export function withFormatExtension(name, format) {
  const ext = formatExtension(format);
  return name.toLowerCase().endsWith(ext) ? name : name + ext;
}

/** Whether the page can list this computer's fonts (for the fonts check box). */
export function canListLocalFonts() {
  return typeof window.queryLocalFonts === 'function';
}

/** The document's bytes in `format` and their MIME type. */
export async function hwpBytesFor(format, opts) {
  if (format === 'pdf') return { bytes: await hwpPdfBytes(null, opts), mime: 'application/pdf' };
  toast('Saving…');
  const editor = state._hwpEd;
  if (format === 'hwp') return { bytes: await editor.exportHwp(), mime: HWP_MIME };
  return { bytes: await editor.exportHwpx(), mime: HWPX_MIME };
}

/**
 * Saves the HWP document as "hwpx", "hwp" or "pdf" under `filename`. After HWPX or HWP the
 * document is saved under the name written; a PDF leaves its name and unsaved state alone.
 * True when a file was written.
 */
export async function saveHwp(format, filename, opts = {}) {
  const h = state.hwp;
  if (!h) return false;
  try {
    const { bytes, mime } = await hwpBytesFor(format, opts);
    const result = await deliver(bytes, filename, mime);
    if (!result.written) return false;
    if (format === 'pdf') {
      const note = hwpPdfFontNote();
      if (note) toast((uiLang() === 'ko' ? 'PDF 저장함 — ' : 'PDF saved — ') + note, false, FONT_NOTE_MS);
      return true;
    }
    const written = result.path ? pathBaseName(result.path) : filename;
    const editor = state._hwpEd;
    Promise.resolve().then(() => editor.notifySaved(written)).catch((err) => logCaught('HWP notifySaved', err));
    if (state.hwp === h) {
      h.dirty = false;
      h.keepDirty = false;
      h.name = written || h.name;
      hwpMeta();
    }
    return true;
  } catch (err) {
    toast('Save failed: ' + errText(err), true);
    return false;
  }
}

export function hwpSaveDialogHtml(name, format) {
  const options = HWP_SAVE_FORMATS.map(([f, label]) => '<option value="' + f + '"' + (f === format ? ' selected' : '') + '>'
    + escHtml(label) + '</option>').join('');
  return '<h3></h3>'
    + '<p class="lead">HWPX opens in Hangul (한글 2014 and later) and in Tarvo. PDF keeps the look of every page for anyone to read and print.</p>'
    + '<label class="fld" for="hsFmt">Format</label><select id="hsFmt">' + options + '</select>'
    + field('File name', 'hsName', name)
    + '<p class="note" id="hsNote"></p>'
    + '<label class="check" id="hsFontsRow"><input type="checkbox" id="hsFonts" checked> <span>Put this computer\'s fonts in the PDF (looks the same everywhere)</span></label>'
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="save">Save</button></div>';
}

/** Starts the request for this computer's fonts now (inside the user's click); the PDF run waits
 *  for the same answer. */
export function askLocalFonts() {
  try {
    Promise.resolve(services.localFontsRequest()).catch((err) => logCaught('local fonts', err));
  } catch (err) {
    logCaught('local fonts', err); // the PDF uses the editor's fonts
  }
}

/** The dialog's note and fonts row for the chosen format. */
export function hwpShowFormat(dlg, format) {
  const note = dlg.querySelector('#hsNote');
  note.textContent = HWP_SAVE_NOTES[format] || '';
  note.hidden = !note.textContent;
  dlg.querySelector('#hsFontsRow').hidden = !(format === 'pdf' && canListLocalFonts());
}

/** The Save dialog of the HWP document, starting at `format` (HWPX by default). */
export function saveHwpDialog(format) {
  const h = state.hwp;
  if (!h) return null;
  const start = HWP_SAVE_FORMATS.some(([f]) => f === format) ? format : 'hwpx';
  const base = hwpBase();
  const dlg = modalBox(hwpSaveDialogHtml(base + formatExtension(start), start));
  dlg.querySelector('h3').textContent = 'Save ' + h.name;
  const select = dlg.querySelector('#hsFmt');
  const input = dlg.querySelector('#hsName');
  hwpShowFormat(dlg, start);
  select.addEventListener('change', () => {
    input.value = renameForFormat(input.value, select.value, base);
    hwpShowFormat(dlg, select.value);
  });
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="save"]').onclick = () => {
    const chosen = select.value;
    const typed = input.value.trim();
    if (!typed) {
      toast('Enter a file name.', true);
      return;
    }
    const useLocal = chosen === 'pdf' && dlg.querySelector('#hsFonts').checked;
    if (chosen === 'pdf') {
      settingSet('tarvo-pdffonts', useLocal ? '1' : '0');
      // Asked inside the click, so a permission prompt belongs to it.
      if (useLocal) askLocalFonts();
    }
    closeModal();
    saveHwp(chosen, withFormatExtension(typed, chosen), { useLocal });
  };
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') dlg.querySelector('[data-act="save"]').click();
  });
  showModal(dlg);
  setTimeout(() => {
    input.focus();
    const dot = input.value.lastIndexOf('.');
    input.setSelectionRange(0, dot > 0 ? dot : input.value.length);
  }, 30);
  return dlg;
}
