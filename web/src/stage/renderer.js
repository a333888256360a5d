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

/** Starts the renderer's worker, so that its script is loaded before the first document needs it. */
export function warmRenderer() {
  if (typeof pdfjsLib === 'object' && pdfjsLib) sharedPdfWorker();
}

/** Opens a renderer document on `bytes` (the renderer takes the buffer over: pass a copy you
 *  no longer need). Fonts are never compiled into script: a crafted font program must not be
 *  able to run code in the page. Glyphs are drawn through web fonts, not as outlines: outlines
 *  spare the engine a restyle per font added, but the standard fonts' data must then be fetched
 *  and read before the first page (it came out slower to first paint, and no faster to undo),
 *  and a font the file does not carry has no outlines at all. */
export async function pdfjsOpen(bytes, extra = {}) {
  const task = pdfjsLib.getDocument({
    data: bytes,
    cMapUrl: PDFJS_DATA + 'cmaps/',
    cMapPacked: true,
    standardFontDataUrl: PDFJS_DATA + 'standard_fonts/',
    isEvalSupported: false,
    worker: sharedPdfWorker(),
    ...extra,
  });
  return task.promise;
}

// Documents at least this large are read by the renderer in ranges, as it needs them, instead
// of as one copy: a 200 MB file of pictures otherwise costs 200 MB more in the renderer, and as
// much again for a moment at every reload.
export const RANGE_READ_MIN = 16 * 1024 * 1024;
// The renderer asks for ranges in multiples of this.
export const RANGE_CHUNK = 256 * 1024;

/**
 * The arguments of `pdfjsOpen` that show the working bytes without handing them over: a copy of
 * a small document; for a large one, a reader of ranges of `bytes` (which must not change while
 * the renderer's document lives, as the working bytes never do).
 */
export function rendererSource(bytes) {
  if (bytes.length < RANGE_READ_MIN) return [bytes.slice()];
  const range = new pdfjsLib.PDFDataRangeTransport(bytes.length, null);
  range.requestDataRange = (begin, end) => {
    Promise.resolve().then(() => range.onDataRange(begin, bytes.slice(begin, Math.min(end, bytes.length))));
  };
  return [undefined, { range, length: bytes.length, rangeChunkSize: RANGE_CHUNK, disableAutoFetch: true, disableStream: true }];
}

/** Canvas pixels per CSS pixel: the device ratio, at most 2 (sharper gains little, costs much). */
export function renderRatio() {
  const dpr = Number(window.devicePixelRatio);
  return dpr > 0 ? Math.min(dpr, 2) : 1;
}
