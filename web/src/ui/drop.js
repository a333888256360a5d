// Files dragged over the page: an overlay invites the drop, and dropped files are opened.
// Drags without files (text, a thumbnail being moved) are left alone.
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

export function wireDrop() {
  document.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    fileDragDepth += 1;
    showDropOverlay(true);
  });
  document.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('dragleave', (e) => {
    if (!carriesFiles(e)) return;
    fileDragDepth = Math.max(0, fileDragDepth - 1);
    if (!fileDragDepth) showDropOverlay(false);
  });
  document.addEventListener('drop', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    resetFileDrag();
    showDropOverlay(false);
    const files = Array.from(e.dataTransfer.files || []);
    if (files.length) services.openFiles(files);
  });
}
