// A tab that closes because it could open nothing leaves its message in local storage; the next
// shown page of the program tells it once.
import { toast } from '../ui/index.js';
import { freshTabMessage } from './strip-rules.js';

export const TAB_MESSAGE_KEY = 'tarvo-tabmsg';
// Long enough to read a file name and its reason.
const TAB_MESSAGE_MS = 6000;
// A page just started waits for its own start-up toasts; a change from another page is read
// once that page has written it.
const SHOW_AT_START_MS = 600;
const SHOW_AFTER_CHANGE_MS = 250;

export function storeTabMessage(text) {
  try {
    localStorage.setItem(TAB_MESSAGE_KEY, JSON.stringify({ m: String(text), t: Date.now() }));
  } catch {
    /* without storage the message is lost, the tab still closes */
  }
}

/** Shows the stored message when this page is visible and it is fresh; then it is gone. */
export function showTabMessage() {
  if (document.visibilityState !== 'visible') return;
  let raw = null;
  try {
    raw = localStorage.getItem(TAB_MESSAGE_KEY);
  } catch {
    return;
  }
  if (raw == null) return;
  const text = freshTabMessage(raw, Date.now());
  if (text) toast(text, true, TAB_MESSAGE_MS);
  if (text || raw) {
    try {
      localStorage.removeItem(TAB_MESSAGE_KEY);
    } catch {
      /* nothing to remove */
    }
  }
}

/** Shows messages at start (with tabs), after another page stored one, and on becoming visible. */
export function watchTabMessages(withTabs) {
  if (withTabs) setTimeout(showTabMessage, SHOW_AT_START_MS);
  window.addEventListener('storage', (e) => {
    if (e.key === TAB_MESSAGE_KEY && e.newValue) setTimeout(showTabMessage, SHOW_AFTER_CHANGE_MS);
  });
  document.addEventListener('visibilitychange', showTabMessage);
}
