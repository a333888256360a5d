// The stamp dialog: preset stamps and one of the user's own text, placed on the current page.
import { closeModal, escHtml, modalBox, showModal, toast } from '../ui/index.js';
import { startStampPlace } from './place.js';
import { STAMP_CUSTOM_COLOR, stampPresets } from './stamp-rules.js';

export function stampDialogHtml(presets) {
  const buttons = presets.map(([label, color], k) => '<button type="button" class="stampbtn notr" data-preset="' + k + '" style="color:'
    + color + ';border-color:' + color + '">' + escHtml(label) + '</button>').join('');
  return '<h3>Stamp</h3><p class="lead">Pick a stamp, then click a page to place it.</p>'
    + '<div class="stampgrid">' + buttons + '</div>'
    + '<label class="fld" for="stText">Custom text</label><input type="text" id="stText" autocomplete="off" spellcheck="false">'
    + '<label class="fld" for="stColor">Color</label><input type="color" id="stColor" value="' + STAMP_CUSTOM_COLOR + '">'
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="place">Place custom</button></div>';
}

/** Stamp… (menu `stamp`, the toolbar's Stamp button). */
export function openStamp() {
  const presets = stampPresets();
  const dlg = modalBox(stampDialogHtml(presets), 'stampdlg');
  for (const b of dlg.querySelectorAll('[data-preset]')) {
    b.onclick = () => {
      const [label, color] = presets[Number(b.dataset.preset)];
      closeModal();
      startStampPlace(label, color);
    };
  }
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  const place = () => {
    const text = dlg.querySelector('#stText').value.trim();
    if (!text) {
      toast('Type custom text or pick a preset.', true);
      return;
    }
    const color = dlg.querySelector('#stColor').value;
    closeModal();
    startStampPlace(text.toUpperCase(), color);
  };
  dlg.querySelector('[data-act="place"]').onclick = place;
  dlg.querySelector('#stText').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') place();
  });
  showModal(dlg);
  return dlg;
}
