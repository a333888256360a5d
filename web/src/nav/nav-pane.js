// The navigation pane (the rail) shown or hidden, Go to page, and full screen.
import { refreshRibbon } from '../commands/index.js';
import { field, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { $, closeModal, modalBox, settingSet, showModal, toast } from '../ui/index.js';

const NORAIL_KEY = 'tarvo-norail';
// The stage re-fits once the rail's space has changed hands.
const REFIT_MS = 50;
// The dialog's page number is selected once the dialog is shown.
const SELECT_MS = 30;

/** Shows or hides the navigation pane, and keeps the choice. */
export function toggleNavPane() {
  const hidden = $('app').classList.toggle('norail');
  settingSet(NORAIL_KEY, hidden ? '1' : '');
  setTimeout(() => services.applyFit(), REFIT_MS);
  refreshRibbon();
}

/** The page index typed in Go to page ("2.9" is page 2), or null when it is not a page. */
export function typedPageIndex(text, count) {
  const n = parseInt(String(text ?? '').trim(), 10);
  return Number.isInteger(n) && n >= 1 && n <= count ? n - 1 : null;
}

/** The Go to page dialog. */
export function openGoPage() {
  if (!state.doc) return;
  const count = state.numPages;
  const dlg = modalBox('<h3>Go to page</h3>'
    + field('Page (1–' + count + ')', 'goPageNum', String(state.current + 1))
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="go">Go</button></div>');
  const input = dlg.querySelector('#goPageNum');
  const go = () => {
    const i = typedPageIndex(input.value, count);
    if (i === null) {
      toast('Enter a page number from 1 to ' + count + '.', true);
      return;
    }
    closeModal();
    services.goto(i);
  };
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="go"]').onclick = go;
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      go();
    }
  });
  showModal(dlg);
  setTimeout(() => {
    input.focus();
    input.select();
  }, SELECT_MS);
  return dlg;
}

/** Leaves full screen when in it, else asks for full screen of the whole page; failures are
 *  ignored (the page stays as it is). */
export function toggleFullscreen() {
  const ignore = (err) => logCaught('full screen', err);
  try {
    const step = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
    if (step && typeof step.catch === 'function') step.catch(ignore);
  } catch (err) {
    ignore(err);
  }
}
