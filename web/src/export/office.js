// Export to Word, Excel and PowerPoint: the dialog, the run shared by the three formats, and
// the page material each writer is given (page content, figures, renders).
import { baseName, download, errText, exportBytes, isCancelled, queueOperation, state, targetIndices } from '../document/index.js';
import { bodySize, canvasPng, exportCanvasFactory, pageContent, pagePng, renderCanvas } from '../layout/index.js';
import { services } from '../services.js';
import { releaseCanvas } from '../stage/index.js';
import { closeModal, modalBox, radioChoice, showModal, toast } from '../ui/index.js';
import { docxImagePackage, docxTextPackage } from './docx.js';
import { zipLibraryReady } from './ooxml.js';
import { pptxPackage } from './pptx.js';
import { xlsxPackage } from './xlsx.js';

// Pixels per point of page pictures and backgrounds in the packages.
export const EXPORT_SCALE = 2;

/** The size of a renderer page at scale 1 (displayed, rotation applied). */
function pageSize(page) {
  const vp = page.getViewport({ scale: 1 });
  return { W: vp.width, H: vp.height };
}

/** For each page index in turn, after `progress(n)`, what `read(page, i)` makes of the page. */
async function eachPage(doc, indices, progress, read) {
  const out = [];
  for (let n = 0; n < indices.length; n++) {
    progress(n);
    const page = await doc.getPage(indices[n] + 1);
    try {
      out.push(await read(page, indices[n]));
    } finally {
      page.cleanup();
    }
  }
  return out;
}

/** A page picture at EXPORT_SCALE with its text: {W, H, png}. */
async function pagePicture(page) {
  return { ...pageSize(page), png: await pagePng(page, EXPORT_SCALE, false) };
}

/** A page's content (text outside figures, figures) with its number: {lay, figs, number}. */
async function pageMaterial(page, i) {
  const { lay, figs } = await pageContent(page);
  return { lay, figs, number: i + 1 };
}

/** The page without its text, its figure areas painted white, as PNG bytes. */
async function slideBackground(page, figures) {
  const canvas = await renderCanvas(page, EXPORT_SCALE, true);
  try {
    const context = canvas.getContext('2d');
    context.fillStyle = '#ffffff';
    for (const f of figures) context.fillRect(f.x * EXPORT_SCALE, f.y * EXPORT_SCALE, f.w * EXPORT_SCALE, f.h * EXPORT_SCALE);
    return await canvasPng(canvas);
  } finally {
    releaseCanvas(canvas);
  }
}

/** The Word document of pages `indices` of a renderer document, layout "text" or "image". */
export async function buildDocx(doc, indices, layout, progress = () => {}) {
  if (layout === 'image') return docxImagePackage(await eachPage(doc, indices, progress, pagePicture));
  const pages = await eachPage(doc, indices, progress, pageMaterial);
  return docxTextPackage(pages, bodySize(pages.map((p) => p.lay)));
}

/** The workbook of pages `indices`, layout "sheets" or "one". */
export async function buildXlsx(doc, indices, layout, progress = () => {}) {
  return xlsxPackage(await eachPage(doc, indices, progress, pageMaterial), layout);
}

/** The deck of pages `indices`, layout "edit" or "image". */
export async function buildPptx(doc, indices, layout, progress = () => {}) {
  const pages = await eachPage(doc, indices, progress, async (page, i) => {
    if (layout === 'image') {
      const { W, H, png } = await pagePicture(page);
      return { W, H, bg: png };
    }
    const { lay, figs } = await pageMaterial(page, i);
    return { ...pageSize(page), lay, figs, bg: await slideBackground(page, figs) };
  });
  return pptxPackage(pages);
}

// The formats: label, file extension, content type, layouts [value, text] (the first is the
// default) and writer.
export const EXPORTS = {
  docx: {
    label: 'Word', ext: '.docx', type: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
    layouts: [['text', 'Editable text — paragraphs and headings rebuilt from the PDF text'], ['image', 'Exact look — each page as a picture']],
    build: buildDocx,
  },
  xlsx: {
    label: 'Excel', ext: '.xlsx', type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
    layouts: [['sheets', 'One sheet per page'], ['one', 'All pages in one sheet']],
    build: buildXlsx,
  },
  pptx: {
    label: 'PowerPoint', ext: '.pptx', type: 'application/vnd.openxmlformats-officedocument.presentationml.presentation',
    layouts: [['edit', 'Editable — page background with movable text boxes'], ['image', 'Exact look — each page as a picture']],
    build: buildPptx,
  },
};

/** A copy of the output bytes (form values, comments and decorations made part of the pages),
 *  opened by the renderer with the canvas factory that no-text renders need. */
export async function openExportCopy() {
  const bytes = await exportBytes(false, true);
  return services.pdfjsOpen(bytes.slice(), { canvasFactory: exportCanvasFactory });
}

/** Exports pages `indices` to `key` ("docx", "xlsx", "pptx") in `layout`, once the document
 *  operations asked for before it are done. True when a file was written. */
export function exportOffice(key, layout, indices) {
  return queueOperation(() => exportOfficeNow(key, layout, indices));
}

async function exportOfficeNow(key, layout, indices) {
  const format = EXPORTS[key];
  if (!format || !state.bytes) return false;
  if (!zipLibraryReady()) {
    toast("Export library didn't load — reload the page.", true);
    return false;
  }
  toast('Preparing export…');
  let doc = null;
  try {
    doc = await openExportCopy();
    const progress = (n) => toast('Exporting page ' + (n + 1) + ' of ' + indices.length + ' (' + format.label + ')…');
    const zip = await format.build(doc, indices, layout, progress);
    return await download(zip, baseName() + format.ext, format.type);
  } catch (err) {
    if (!isCancelled(err)) toast('Export failed: ' + errText(err), true);
    return false;
  } finally {
    if (doc) doc.destroy();
  }
}

/** File ▸ Export to Word / Excel / PowerPoint…: the format, its layout and the pages. */
export function openExport() {
  if (!state.bytes || state.hwp || !services.allowed('copy')) return;
  const chosen = targetIndices();
  const all = Array.from({ length: state.numPages }, (_, k) => k);
  const dlg = modalBox('<h3>Export to Office</h3>'
    + '<p class="lead">Convert this PDF to an editable Office file, right here in your browser. Text comes from the PDF’s text layer; scanned pages have none, so choose an “exact look” layout for those.</p>'
    + '<label class="fld">Format</label>'
    + Object.entries(EXPORTS).map(([key, f], k) => radioChoice('exFormat', key, f.label + ' (' + f.ext + ')', k === 0)).join('')
    + '<label class="fld">Layout</label><div id="exLayouts"></div>'
    + '<label class="fld">Pages</label>'
    + radioChoice('exPages', 'all', 'All pages (' + all.length + ')', chosen.length <= 1)
    + radioChoice('exPages', 'selected', 'Selected pages (' + chosen.length + ')', chosen.length > 1)
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="export">Export</button></div>');
  const checked = (name) => dlg.querySelector('input[name="' + name + '"]:checked').value;
  const fillLayouts = () => {
    dlg.querySelector('#exLayouts').innerHTML = EXPORTS[checked('exFormat')].layouts
      .map(([value, text], k) => radioChoice('exLayout', value, text, k === 0)).join('');
  };
  for (const input of dlg.querySelectorAll('input[name="exFormat"]')) input.addEventListener('change', fillLayouts);
  fillLayouts();
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="export"]').onclick = () => {
    const layout = checked('exLayout');
    const pages = checked('exPages') === 'all' ? all : chosen;
    const key = checked('exFormat');
    closeModal();
    exportOffice(key, layout, pages);
  };
  showModal(dlg);
}
