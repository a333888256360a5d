// Files dragged over the HWP editor land in its frame, not on the page: the frame's drags that
// carry files are taken before the editor sees them, the page's drop overlay shows, and dropped
// files go to the page's open dispatcher (which opens them in a new tab, since this tab holds a
// document). The editor's own drop handling never runs.
import { services } from '../services.js';
import { carriesFiles, fileDragDepth, resetFileDrag, showDropOverlay } from '../ui/index.js';

// A drag that left the frame hides the overlay after this long, unless it entered the page.
export const DROP_LEAVE_MS = 50;

export function takeDrag(e) {
  e.preventDefault();
  e.stopPropagation();
  e.dataTransfer.dropEffect = 'copy';
  showDropOverlay(true);
}

export function leaveDrag(e) {
  e.stopPropagation();
  if (e.relatedTarget) return;
  setTimeout(() => {
    if (fileDragDepth <= 0) showDropOverlay(false);
  }, DROP_LEAVE_MS);
}

export function dropFiles(e) {
  e.preventDefault();
  e.stopPropagation();
  resetFileDrag();
  showDropOverlay(false);
  const files = Array.from(e.dataTransfer.files || []);
  if (files.length) services.openFiles(files);
}

/** Installs the relay once per editor frame window, capturing at its document before any of
 *  the editor's handlers. */
export function installDropRelay(win) {
  if (!win || win._tarvoDrop) return;
  win._tarvoDrop = true;
  const only = (handler) => (e) => {
    if (carriesFiles(e)) handler(e);
  };
  const doc = win.document;
  doc.addEventListener('dragenter', only(takeDrag), true);
  doc.addEventListener('dragover', only(takeDrag), true);
  doc.addEventListener('dragleave', only(leaveDrag), true);
  doc.addEventListener('drop', only(dropFiles), true);
}
