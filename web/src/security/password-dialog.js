// The one password prompt of the page: opening a protected PDF, the owner unlock of the
// permission gate.
import { closeModal, modalBox, showModal } from '../ui/index.js';

export const WRONG_PASSWORD = 'That password is not correct.';

/**
 * Asks for a password: resolves with the typed text (OK or Enter), or null on Cancel or a click
 * beside the dialog. `message` is HTML built by the caller (outside texts escaped there);
 * `wrong` adds the line saying that the last try failed (true, or a text of its own).
 */
export function askPassword(title, message, wrong = false) {
  return new Promise((resolve) => {
    const dlg = modalBox('<h3></h3><p class="lead">' + message + '</p>'
      + '<p class="lead wrong" hidden></p>'
      + '<label class="fld" for="pwField">Password</label>'
      + '<input type="password" id="pwField" autocomplete="current-password" spellcheck="false">'
      + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
      + '<button type="button" class="primary" data-act="ok">OK</button></div>');
    dlg.querySelector('h3').textContent = title;
    const wrongLine = dlg.querySelector('.wrong');
    if (wrong) {
      wrongLine.textContent = wrong === true ? WRONG_PASSWORD : wrong;
      wrongLine.hidden = false;
    }
    const input = dlg.querySelector('#pwField');
    const answer = () => {
      const text = input.value;
      dlg._onclose = null;
      closeModal();
      resolve(text);
    };
    dlg._onclose = () => resolve(null);
    dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
    dlg.querySelector('[data-act="ok"]').onclick = answer;
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        answer();
      }
    });
    showModal(dlg);
    input.focus();
  });
}
