// Drops on the page: files are opened, with an overlay inviting them while they are dragged over.
// Every other drag from outside (a link, text, a picture from another program) is taken by the
// page and ignored: left to the engine, a dropped link would replace the page or leave the
// program. A text field still takes text dropped into it, and drags inside the page (a thumbnail
// being moved) are handled by their own targets first.
import { isTypingTarget } from '../commands/index.js';
import { services } from '../services.js';
import { $ } from './page.js';

export let fileDragDepth = 0; // drag entries minus leaves: child elements fire their own pairs

export function carriesFiles(e) {
  const types = e.dataTransfer && e.dataTransfer.types;
  return !!types && Array.from(types).includes('Files');
}

/** Forgets the drag entries counted so far (a drop ends the drag wherever it landed). */
export function resetFileDrag() {
  fileDragDepth = 0;
}

export function showDropOverlay(on) {
  $('drop').classList.toggle('show', on);
}

/** A drop effect the drag allows. The engine counts the page as taking a drag only when its
 *  effect is one the source allows; with none, it falls back to its own default for the drop. */
export function acceptingEffect(allowed) {
  const a = String(allowed || 'all');
  if (a === 'all' || a === 'uninitialized' || a.startsWith('copy')) return 'copy';
  if (a.startsWith('link') || a === 'linkMove') return 'link';
  return 'move';
}

/** True when the page takes a drag that carries no files and ignores it. */
export function swallowsDrag(e) {
  return !e.defaultPrevented && !isTypingTarget(e.target);
}

function takeForeignDrag(e) {
  if (!swallowsDrag(e)) return;
  e.preventDefault();
  if (e.dataTransfer) e.dataTransfer.dropEffect = acceptingEffect(e.dataTransfer.effectAllowed);
}

export function wireDrop() {
  document.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return takeForeignDrag(e);
    e.preventDefault();
    fileDragDepth += 1;
    showDropOverlay(true);
  });
  document.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return takeForeignDrag(e);
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('dragleave', (e) => {
    if (!carriesFiles(e)) return;
    fileDragDepth = Math.max(0, fileDragDepth - 1);
    if (!fileDragDepth) showDropOverlay(false);
  });
  document.addEventListener('drop', (e) => {
    if (!carriesFiles(e)) {
      if (swallowsDrag(e)) e.preventDefault();
      return;
    }
    e.preventDefault();
    resetFileDrag();
    showDropOverlay(false);
    const files = Array.from(e.dataTransfer.files || []);
    if (files.length) services.openFiles(files);
  });
}
