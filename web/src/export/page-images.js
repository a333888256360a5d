// Pages as pictures: one PNG or JPEG per page at 72, 150 or 300 dpi, as the pages look now
// (comments and decorations drawn in); several pages go into one zip.
import { baseName, download, errText, isCancelled, queueOperation, state } from '../document/index.js';
import { canvasBytes } from '../formats/index.js';
import { canvasPng, renderCanvas } from '../layout/index.js';
import { services } from '../services.js';
import { releaseCanvas } from '../stage/index.js';
import { closeModal, modalBox, radioChoice, showModal, toast } from '../ui/index.js';
import { openExportCopy } from './office.js';
import { zipLibraryReady, zipPackage } from './ooxml.js';

export const JPEG_PICTURE_QUALITY = 0.9;
export const PICTURE_DPI = [[72, '72 dpi (screen)'], [150, '150 dpi'], [300, '300 dpi (print)']];

/** The file name of page i's picture: the stem, "-p" and the page number padded to the digits
 *  of the page count. */
export function pictureName(stem, i, pageCount, jpeg) {
  return stem + '-p' + String(i + 1).padStart(String(pageCount).length, '0') + (jpeg ? '.jpg' : '.png');
}

/** Pages `indices` as pictures ("png" or "jpeg") at `dpi`, once the document operations asked
 *  for before it are done. True when a file was written. */
export function exportPageImages(indices, format, dpi) {
  return queueOperation(() => exportPageImagesNow(indices, format, dpi));
}

async function exportPageImagesNow(indices, format, dpi) {
  if (!state.bytes || !indices.length) return false;
  const jpeg = format === 'jpeg';
  if (indices.length > 1 && !zipLibraryReady()) {
    toast("Export library didn't load — reload the page.", true);
    return false;
  }
  toast('Rendering ' + indices.length + ' page' + (indices.length === 1 ? '' : 's') + '…');
  let doc = null;
  try {
    doc = await openExportCopy();
    const files = {};
    for (const i of indices) {
      const page = await doc.getPage(i + 1);
      const canvas = await renderCanvas(page, dpi / 72, false);
      try {
        files[pictureName(baseName(), i, state.numPages, jpeg)] = jpeg ? await canvasBytes(canvas, 'image/jpeg', JPEG_PICTURE_QUALITY) : await canvasPng(canvas);
      } finally {
        releaseCanvas(canvas);
        page.cleanup();
      }
    }
    const names = Object.keys(files);
    if (names.length === 1) return await download(files[names[0]], names[0], jpeg ? 'image/jpeg' : 'image/png');
    return await download(await zipPackage(files), baseName() + '-pages.zip', 'application/zip');
  } catch (err) {
    if (!isCancelled(err)) toast('Export failed: ' + errText(err), true);
    return false;
  } finally {
    if (doc) doc.destroy();
  }
}

/** File ▸ Export pages as pictures…: the format, the resolution and the pages. */
export function openPageImages() {
  if (!state.bytes || state.hwp || !services.allowed('copy')) return;
  const current = state.current;
  const selected = state.selected.size > 1 ? [...state.selected].sort((a, b) => a - b) : null;
  const all = Array.from({ length: state.numPages }, (_, k) => k);
  const dlg = modalBox('<h3>Export pages as pictures</h3>'
    + '<p class="lead">One picture per page, as the page looks now. Several pages download as one .zip file.</p>'
    + '<label class="fld">Format</label>'
    + radioChoice('piFormat', 'png', 'PNG (sharp text)', true) + radioChoice('piFormat', 'jpeg', 'JPEG (smaller files)', false)
    + '<label class="fld">Resolution</label>'
    + PICTURE_DPI.map(([dpi, text]) => radioChoice('piDpi', String(dpi), text, dpi === 150)).join('')
    + '<label class="fld">Pages</label>'
    + radioChoice('piPages', 'current', 'Current page (' + (current + 1) + ')', !selected)
    + (selected ? radioChoice('piPages', 'selected', 'Selected pages (' + selected.length + ')', true) : '')
    + radioChoice('piPages', 'all', 'All pages (' + all.length + ')', false)
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="export">Export</button></div>');
  const value = (name) => dlg.querySelector('input[name="' + name + '"]:checked').value;
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="export"]').onclick = () => {
    const which = value('piPages');
    const pages = which === 'all' ? all : which === 'selected' ? selected : [current];
    const format = value('piFormat');
    const dpi = Number(value('piDpi'));
    closeModal();
    exportPageImages(pages, format, dpi);
  };
  showModal(dlg);
}
