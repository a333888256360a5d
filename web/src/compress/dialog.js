// Tools ▸ Reduce file size…: the level, then the run.
import { errText, isCancelled, state } from '../document/index.js';
import { services } from '../services.js';
import { closeModal, escHtml, modalBox, showModal, toast } from '../ui/index.js';
import { COMPRESS_DEFAULT, COMPRESS_LEVELS, fmtSize } from './levels.js';
import { compressDoc } from './run.js';

export function compressDialogHtml(size) {
  const options = COMPRESS_LEVELS.map((l) => '<option value="' + escHtml(l.key) + '"' + (l.key === COMPRESS_DEFAULT ? ' selected' : '') + '>'
    + escHtml(l.label + ' — up to ' + l.side + ' px, JPEG ' + Math.round(l.quality * 100) + '%') + '</option>').join('');
  return '<h3>Reduce file size</h3>'
    + '<p class="lead">Scales down large pictures and drops unused data. The pages’ text and drawings are not changed. Current working size: <b>'
    + escHtml(fmtSize(size)) + '</b>.</p>'
    + '<label class="fld" for="czLevel">Pictures</label><select id="czLevel">' + options + '</select>'
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="reduce">Reduce</button></div>';
}

/** The dialog, only with a document whose restrictions allow changing it. */
export function openCompress() {
  if (!state.bytes || state.hwp || !services.allowed('modify')) return;
  const dlg = modalBox(compressDialogHtml(state.bytes.length));
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="reduce"]').onclick = () => {
    const level = COMPRESS_LEVELS.find((l) => l.key === dlg.querySelector('#czLevel').value) || COMPRESS_LEVELS[1];
    closeModal();
    compressDoc(level.side, level.quality).catch((err) => {
      if (!isCancelled(err)) toast("Couldn't reduce: " + errText(err), true);
    });
  };
  showModal(dlg);
}
