// File ▸ Save as PDF/A (archive)…: the dialog, the copy and its hand-over.
import { baseName, download, errText, field, isCancelled, queueOperation, state } from '../document/index.js';
import { services } from '../services.js';
import { closeModal, confirmModal, escHtml, modalBox, showModal, toast } from '../ui/index.js';
import { buildPdfA } from './build.js';

const COMPANY_PROTECTED = "PDF/A copies (an archive copy can't keep company protection)";

/** The file name typed (the default when blank), ending in ".pdf" in any case. */
export function archiveName(typed, fallback) {
  const name = String(typed || '').trim() || fallback;
  return /\.pdf$/i.test(name) ? name : name + '.pdf';
}

export function pdfaDialogHtml(protectedNow, name) {
  return '<h3>Save as PDF/A-2b (archive)</h3><p class="lead">'
    + 'For long-term archiving: fonts embedded, colours defined, no scripts or attachments, standard metadata. '
    + (protectedNow ? '<b>PDF/A can’t be password-protected — the archive copy is saved without protection.</b> ' : '')
    + 'This copy is not checked by a PDF/A validator here; validate important archives with your own checker.</p>'
    + '<label class="check"><input type="checkbox" id="paRaster" checked> <span>Pages whose fonts aren’t embedded: turn into pictures (text stays searchable)</span></label>'
    + field('File name', 'paName', name)
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="save">Check &amp; save</button></div>';
}

/** Builds the copy and hands it over, after the document operations asked for before it. True
 *  when a file was written. */
export function savePdfA(name, raster) {
  return queueOperation(async () => {
    try {
      const result = await buildPdfA(raster);
      if (result.problems.length) {
        const lines = result.problems.map((p) => '• ' + escHtml(p)).join('<br>');
        confirmModal('Not saved as PDF/A', 'This document can’t be made PDF/A here:<br>' + lines, () => {}, 'OK');
        return false;
      }
      const written = await download(result.bytes, name, 'application/pdf');
      if (written) {
        toast('Saved ' + name + ' (PDF/A-2b' + (result.rasterized ? ', ' + result.rasterized + ' page(s) as pictures' : '') + ')');
      }
      return written;
    } catch (err) {
      if (!isCancelled(err)) toast('PDF/A failed: ' + errText(err), true);
      return false;
    }
  });
}

/** The dialog: only for a document whose restrictions allow changing it, never for a
 *  company-protected one. */
export function openPdfA() {
  if (state.mip) {
    services.mipDenied(COMPANY_PROTECTED);
    return;
  }
  if (!state.bytes || state.hwp || !services.allowed('modify')) return;
  const fallback = baseName() + '-PDFA.pdf';
  const dlg = modalBox(pdfaDialogHtml(!!state.crypt, fallback));
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="save"]').onclick = () => {
    const name = archiveName(dlg.querySelector('#paName').value, fallback);
    const raster = dlg.querySelector('#paRaster').checked;
    closeModal();
    savePdfA(name, raster);
  };
  showModal(dlg);
}
