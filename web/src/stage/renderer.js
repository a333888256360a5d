// The PDF renderer (PDF.js, loaded by its own script as `pdfjsLib`) and its data folders.

export const PDFJS_DATA = 'vendor/pdfjs/';

export const PDFJS_WORKER = 'vendor/pdf.worker.min.js';

// One renderer worker for every document of the page: starting a worker loads and compiles the
// whole worker script, which would otherwise be paid again on every reload (each undo, each
// structural change).
export let pdfWorker = null;

export function sharedPdfWorker() {
  if (!pdfWorker || pdfWorker.destroyed) {
    const options = pdfjsLib.GlobalWorkerOptions;
    if (options && !options.workerSrc) options.workerSrc = PDFJS_WORKER;
    pdfWorker = new pdfjsLib.PDFWorker();
  }
  return pdfWorker;
}

/** Opens a renderer document on `bytes` (the renderer takes the buffer over: pass a copy you
 *  no longer need). Fonts are never compiled into script: a crafted font program must not be
 *  able to run code in the page. Glyphs are drawn as outlines rather than through web fonts:
 *  every font a document adds to the page's font set makes the engine restyle the whole page,
 *  a frame of a fifth of a second on a long document, again on every reload. */
export async function pdfjsOpen(bytes, extra = {}) {
  const task = pdfjsLib.getDocument({
    data: bytes,
    cMapUrl: PDFJS_DATA + 'cmaps/',
    cMapPacked: true,
    standardFontDataUrl: PDFJS_DATA + 'standard_fonts/',
    isEvalSupported: false,
    disableFontFace: true,
    worker: sharedPdfWorker(),
    ...extra,
  });
  return task.promise;
}

/** Canvas pixels per CSS pixel: the device ratio, at most 2 (sharper gains little, costs much). */
export function renderRatio() {
  const dpr = Number(window.devicePixelRatio);
  return dpr > 0 ? Math.min(dpr, 2) : 1;
}
