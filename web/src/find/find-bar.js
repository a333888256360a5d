// The find bar's own keys and buttons. F3 and Ctrl+F in the field are the page's key router's.
import { $ } from '../ui/index.js';
import { closeFind, findState, runFind, stepFind } from './search.js';

// Typing searches once the keys pause this long.
const TYPE_PAUSE_MS = 250;

function onQueryKey(e) {
  if (e.key === 'Enter') {
    e.preventDefault();
    clearTimeout(findState.timer);
    if (e.target.value !== findState.q) runFind();
    else stepFind(e.shiftKey ? -1 : 1);
  } else if (e.key === 'Escape') {
    // The bar's own Escape: the page's Escape handling (tools, selection) is not for it.
    e.preventDefault();
    e.stopPropagation();
    closeFind();
    e.target.blur();
  }
}

function onQueryInput() {
  clearTimeout(findState.timer);
  findState.timer = setTimeout(runFind, TYPE_PAUSE_MS);
}

export function toggleMatchCase() {
  findState.cs = !findState.cs;
  const button = $('findCase');
  if (button) {
    button.classList.toggle('on', findState.cs);
    button.setAttribute('aria-pressed', String(findState.cs));
  }
  runFind();
}

export function wireFindBar() {
  const field = $('findQ');
  if (!field) return;
  field.addEventListener('keydown', onQueryKey);
  field.addEventListener('input', onQueryInput);
  $('findCase').addEventListener('click', toggleMatchCase);
  $('findPrev').addEventListener('click', () => stepFind(-1));
  $('findNext').addEventListener('click', () => stepFind(1));
  $('findClose').addEventListener('click', closeFind);
}
