// Web addresses of a document (link boxes and bookmarks) open in the user's browser only after
// the user agrees, and only of the kinds the page allows.
import { confirmModal, escHtml, toast } from '../ui/index.js';
import { isOpenableUrl, refusedUrlMessage, shownUrl } from './url-policy.js';

/** Asks, then opens the address in a new browsing context without opener or referrer; the
 *  desktop shell hands it to the system's default application. Other kinds are refused. */
export function openUrl(url) {
  const address = String(url ?? '');
  if (!isOpenableUrl(address)) {
    toast(refusedUrlMessage(address), true);
    return null;
  }
  return confirmModal('Open link?',
    'This PDF links to <b class="linkaddr">' + escHtml(shownUrl(address)) + '</b>. Open it in your browser?',
    () => openInBrowser(address), 'Open');
}

export function openInBrowser(address) {
  if (typeof window.open === 'function') window.open(address, '_blank', 'noopener,noreferrer');
}
