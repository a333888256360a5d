// The page talks to the user through one toast line and asks through one modal dialog at a
// time; there is no log.
import { state } from '../document/index.js';
import { bus } from '../events.js';
import { $ } from './page.js';

export const TOAST_MS = 2400;
export let toastTimer = 0;

/** Shows `msg` in the toast line, replacing any shown one; errors are kept in state._lastErr.
 *  Announced as "toast" for whoever keeps track of what the user was told. */
export function toast(msg, error = false, duration = TOAST_MS) {
  const el = $('toast');
  if (error) state._lastErr = String(msg);
  bus.emit('toast', String(msg), !!error);
  if (!el) return;
  el.textContent = String(msg);
  el.classList.toggle('err', !!error);
  el.classList.remove('show');
  void el.offsetWidth; // restarts the rise of a toast that replaces a shown one
  el.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => el.classList.remove('show'), duration);
}

/** Text safe inside dialog HTML, in element content and in double-quoted attributes. */
export function escHtml(text) {
  return String(text ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** A labelled radio button for dialog HTML; the label is text. */
export function radioChoice(name, value, label, checked) {
  return '<label class="check"><input type="radio" name="' + escHtml(name) + '" value="' + escHtml(value) + '"'
    + (checked ? ' checked' : '') + '> <span>' + escHtml(label) + '</span></label>';
}

/** A dialog element (class "modal" plus `classes`) holding `html`, ready for showModal. */
export function modalBox(html, classes = '') {
  const el = document.createElement('div');
  el.className = `modal ${classes}`.trim();
  el.setAttribute('role', 'dialog');
  el.innerHTML = html;
  return el;
}

/** Puts `el` in the dialog host; an open dialog is replaced without its _onclose. */
export function showModal(el) {
  const host = $('scrim');
  wireDialogHost();
  host.replaceChildren(el);
  host.classList.add('show');
}

/** Closes the open dialog, running its _onclose once. */
export function closeModal() {
  const host = $('scrim');
  const dlg = host.firstElementChild;
  const onclose = dlg && dlg._onclose;
  if (dlg) dlg._onclose = null;
  try {
    if (typeof onclose === 'function') onclose();
  } finally {
    // An _onclose that already showed the next dialog keeps it.
    if (!dlg || host.firstElementChild === dlg) {
      host.classList.remove('show');
      host.replaceChildren();
    }
  }
}

/** Cancel / danger-button confirmation; `messageHtml` is trusted HTML built by the caller. */
export function confirmModal(title, messageHtml, onYes, yesLabel = 'Delete') {
  const dlg = modalBox(
    `<h3></h3><p class="lead">${messageHtml}</p>`
    + '<div class="acts"><button type="button" data-act="no">Cancel</button>'
    + '<button type="button" class="danger" data-act="yes"></button></div>');
  dlg.querySelector('h3').textContent = title;
  const yes = dlg.querySelector('[data-act="yes"]');
  yes.textContent = yesLabel;
  dlg.querySelector('[data-act="no"]').onclick = () => closeModal();
  yes.onclick = () => {
    dlg._onclose = null;
    closeModal();
    onYes();
  };
  showModal(dlg);
  yes.focus();
  return dlg;
}

export let dialogHostWired = false;

/**
 * A click beside the dialog closes it unless it is sticky. Both the press and the release must
 * land on the host, so a text selection dragged out of a field does not dismiss the dialog.
 */
export function wireDialogHost() {
  const host = $('scrim');
  if (!host || dialogHostWired) return;
  dialogHostWired = true;
  let pressedOnHost = false;
  host.addEventListener('pointerdown', (e) => { pressedOnHost = e.target === host; });
  host.addEventListener('click', (e) => {
    const beside = e.target === host && pressedOnHost;
    pressedOnHost = false;
    if (!beside) return;
    const dlg = host.firstElementChild;
    if (dlg && dlg.sticky) return;
    closeModal();
  });
}
