// Printing: the chosen pages rendered to one picture per sheet in a hidden print container,
// handed to the print function, which the desktop shell replaces with its system print dialog.
import { errText, exportBytes, queueOperation, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { askLocalFonts, hwpPdfBytes } from '../hwp/index.js';
import { canvasPng, renderCanvas } from '../layout/index.js';
import { services } from '../services.js';
import { releaseCanvas } from '../stage/index.js';
import { toast } from '../ui/index.js';
import { preparingText, turnsOnPaper } from './print-rules.js';

export const PRINT_ROOT_ID = 'printRoot';
// The direct print's quality.
const DIRECT_DPI = 200;

/** The output bytes as they are once every queued change has run: form values written,
 *  comments and decorations drawn into the pages. */
export function printBytes() {
  return queueOperation(() => exportBytes(false, false));
}

/** A new canvas with `canvas` turned a quarter turn clockwise. */
export function turnedCanvas(canvas) {
  const turned = document.createElement('canvas');
  turned.width = canvas.height;
  turned.height = canvas.width;
  const ctx = turned.getContext('2d');
  ctx.translate(turned.width, 0);
  ctx.rotate(Math.PI / 2);
  ctx.drawImage(canvas, 0, 0);
  return turned;
}

/** One sheet's picture as PNG bytes; every canvas is released as soon as it is encoded. */
async function sheetPng(page, dpi, autoRot) {
  const drawn = await renderCanvas(page, dpi / 72, false, pdfjsLib.AnnotationMode.ENABLE);
  let sheet = drawn;
  try {
    if (autoRot && turnsOnPaper(drawn.width, drawn.height)) {
      sheet = turnedCanvas(drawn);
      releaseCanvas(drawn);
    }
    return await canvasPng(sheet);
  } finally {
    releaseCanvas(sheet);
    if (sheet !== drawn) releaseCanvas(drawn);
  }
}

function sheetElement(png, urls) {
  const url = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
  urls.push(url);
  const sheet = document.createElement('div');
  sheet.className = 'pp';
  const img = document.createElement('img');
  img.alt = '';
  img.src = url;
  sheet.appendChild(img);
  return sheet;
}

/** Removes the print container of an earlier print, if any. */
export function removePrintRoot() {
  const old = document.getElementById(PRINT_ROOT_ID);
  if (old) old.remove();
}

const everyPage = (count) => Array.from({ length: count }, (_, i) => i);

/**
 * Prints the pages `idx` (null: every page of the bytes) at `dpi`, turning landscape pages when `autoRot` is on, from `bytes`
 * (the output bytes when absent): one sheet per page in a fresh print container, then the page's
 * print function. The container stays until the next print removes it (the desktop sends no
 * `afterprint`); where `afterprint` comes, it goes at once.
 */
export async function printPages(idx, dpi, autoRot, bytes) {
  removePrintRoot();
  if (idx) toast(preparingText(idx.length));
  const root = document.createElement('div');
  root.id = PRINT_ROOT_ID;
  const urls = [];
  try {
    const source = bytes || (await printBytes());
    const doc = await services.pdfjsOpen(source.slice());
    try {
      if (!idx) {
        idx = everyPage(doc.numPages);
        toast(preparingText(idx.length));
      }
      for (const i of idx) root.appendChild(sheetElement(await sheetPng(await doc.getPage(i + 1), dpi, autoRot), urls));
    } finally {
      Promise.resolve(doc.destroy()).catch((err) => logCaught('closing the print copy', err));
    }
  } catch (err) {
    for (const url of urls) URL.revokeObjectURL(url);
    toast("Couldn't prepare the pages for printing: " + errText(err), true);
    return false;
  }
  removePrintRoot(); // a print started meanwhile
  document.body.appendChild(root);
  await Promise.all([...root.querySelectorAll('img')].map((img) => (img.decode ? img.decode().catch(() => {}) : null)));
  window.addEventListener('afterprint', () => {
    for (const url of urls) URL.revokeObjectURL(url);
    root.remove();
  }, { once: true });
  window.print();
  return true;
}

/** Every page at once, straight to the print dialog. */
export function printDirect() {
  if (!state.doc || !services.allowed('print')) return null;
  return printPages(everyPage(state.numPages), DIRECT_DPI, true);
}

/** Every page of the open HWP document, as the editor draws it, straight to the print dialog. */
export async function hwpPrint() {
  if (!state.hwp) return false;
  askLocalFonts();
  let bytes;
  try {
    bytes = await hwpPdfBytes(null, { useLocal: true, printing: true });
  } catch (err) {
    toast("Couldn't prepare the pages for printing: " + errText(err), true);
    return false;
  }
  return printPages(null, DIRECT_DPI, true, bytes);
}
