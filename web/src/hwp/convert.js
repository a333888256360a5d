// The HWP document turned into the working PDF: its pages as vector PDF opened in the workbench
// as a new, unsaved document; the HWP document is left.
import { confirmAsk, errText, loadBytes, queueOperation, resetDocumentState, state, updateUI } from '../document/index.js';
import { escHtml, toast } from '../ui/index.js';
import { hwpPdfBytes } from './pdf-output.js';
import { endHwpSession, hwpBase, hwpDirty, hwpRefresh, resumeHwpSession } from './session.js';

/** Asks once about unsaved changes, which the PDF has but the editable document does not keep. */
export async function convertConfirmed(h) {
  await hwpRefresh();
  if (!hwpDirty()) return true;
  return confirmAsk('Unsaved changes', 'The PDF will include your changes, but the editable <b>' + escHtml(h.name)
    + '</b> with them is not saved. Save it as HWPX first (File ▸ Save) if you may want to edit it again.', 'Continue without saving');
}

/** Loads the PDF as a new unsaved workbench document; the HWP session comes back when it fails. */
export async function openConvertedPdf(h, bytes) {
  const name = hwpBase(h.name) + '.pdf';
  const { dirty, keepDirty } = h;
  h.dirty = false;
  h.keepDirty = false;
  endHwpSession();
  resetDocumentState(null);
  try {
    await loadBytes(bytes, name);
  } catch (err) {
    Object.assign(h, { dirty, keepDirty });
    resumeHwpSession(h);
    throw err;
  }
  state.edits = state.savedEdits + 1;
  updateUI();
  toast('Opened as ' + name + ' — not saved yet');
}

/** File ▸ Convert to PDF and edit here: a document operation, so a second click or an open
 *  waits for it (and then finds no HWP document left to convert). */
export function hwpToWorkbench() {
  return queueOperation(hwpToWorkbenchNow);
}

export async function hwpToWorkbenchNow() {
  const h = state.hwp;
  if (!h) return;
  try {
    if (!(await convertConfirmed(h))) return;
    const bytes = await hwpPdfBytes();
    if (state.hwp !== h) return;
    await openConvertedPdf(h, bytes);
  } catch (err) {
    toast("Couldn't make the PDF: " + errText(err), true);
  }
}
