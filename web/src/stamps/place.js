// Putting a signature, a stamp or a pasted picture or text on the current page as a comment:
// centred (or where pasted text goes), selected under the Select tool, scrolled into view.
import { addComment, selectAnno, setTool } from '../comments/index.js';
import { permitted, state } from '../document/index.js';
import { applyViewMode, sizePage, stageEl, stageScrollTo, wrapTop } from '../stage/index.js';
import { toast } from '../ui/index.js';
import { centredOn, drawnSignatureSize, importedSignatureSize, stampSize } from './stamp-rules.js';

/** The displayed size of page i in points (measured first). */
export async function pageSize(i) {
  await sizePage(i);
  const rec = state.pages[i];
  return { w: rec.w1, h: rec.h1 };
}

/** Brings the middle of a comment on page i to the middle of the stage, smoothly. */
export function centreInView(i, a) {
  if (!state.pages[i]) return;
  const stage = stageEl();
  const top = wrapTop(i) + (a.y + a.h / 2) * state.scale - stage.clientHeight / 2;
  stageScrollTo(Math.max(0, top), undefined, true);
}

/**
 * Adds a comment record on page i as one undo step (after a running document operation), then
 * the Select tool, the comment selected and shown. Answers the added record, or null.
 */
export async function putOnPage(i, record) {
  const a = await addComment(i, record);
  if (!a) return null;
  if (state.view === 'single') applyViewMode();
  setTool('select');
  selectAnno(a.id);
  return a;
}

/**
 * Puts a picture ({kind: "image", dataUrl, w, h}) or a stamp ({kind: "stamp", label, color, w,
 * h}) centred on the current page, selected. Needs the "annotate" permission.
 */
export async function placeOnCurrent(item) {
  if (!permitted('annotate')) return null;
  const i = state.current;
  if (!state.bytes || state.hwp || !state.pages[i]) {
    toast('Open a page first.', true);
    return null;
  }
  const page = await pageSize(i);
  const at = centredOn(item.w, item.h, page.w, page.h);
  const box = { x: at.x, y: at.y, w: item.w, h: item.h };
  const record = item.kind === 'stamp'
    ? { type: 'stamp', ...box, label: String(item.label).toUpperCase(), color: item.color }
    : { type: 'image', ...box, dataUrl: item.dataUrl };
  const a = await putOnPage(i, record);
  if (!a) return null;
  centreInView(i, a);
  toast((item.kind === 'stamp' ? 'Stamp' : 'Signature') + ' placed on page ' + (i + 1) + ' — drag to position');
  return a;
}

/** Places a stamp with its label on the current page. */
export function startStampPlace(label, color) {
  return placeOnCurrent({ kind: 'stamp', label, color, ...stampSize(label) });
}

/** Places a signature drawn on the pad (a PNG data address). */
export function useDrawnSignature(url) {
  return placeOnCurrent({ kind: 'image', dataUrl: url, ...drawnSignatureSize() });
}

/** Places an imported signature picture (a PNG data address). */
export async function useSignatureImage(url) {
  const img = await loadPicture(url);
  return placeOnCurrent({ kind: 'image', dataUrl: url, ...importedSignatureSize(img.naturalWidth, img.naturalHeight) });
}

/** A picture element once its address has loaded and decoded; rejects when it can't be. */
export function loadPicture(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => (img.naturalWidth && img.naturalHeight ? resolve(img) : reject(new Error('empty picture')));
    img.onerror = () => reject(new Error("couldn't decode the picture"));
    img.src = url;
  });
}

/**
 * A picture redrawn as a PNG data address at its pixel size (only PNG and JPEG go into a PDF);
 * with `clearWhite`, paper-white pixels become transparent.
 */
export async function pictureAsPng(url, clearWhite = null) {
  const img = await loadPicture(url);
  const canvas = document.createElement('canvas');
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const g = canvas.getContext('2d');
  g.drawImage(img, 0, 0);
  if (clearWhite) {
    const data = g.getImageData(0, 0, canvas.width, canvas.height);
    const px = data.data;
    for (let k = 0; k < px.length; k += 4) if (clearWhite(px[k], px[k + 1], px[k + 2])) px[k + 3] = 0;
    g.putImageData(data, 0, 0);
  }
  const png = canvas.toDataURL('image/png');
  canvas.width = 0;
  canvas.height = 0;
  return { url: png, w: img.naturalWidth, h: img.naturalHeight };
}
