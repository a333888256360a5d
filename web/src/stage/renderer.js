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

// The document the renderer adds its web fonts to and makes its canvases in: a blank frame of
// the page's own, not the page. Every font added to a document makes the engine restyle and lay
// out all of that document again: in the page, with a long book's page and thumbnail elements,
// that was some 100 ms per font, and a page drawn for the first time (or after the renderer let
// go of its fonts) brings one or two, so a jump to a far page waited for several such frames. In
// the frame there is nothing to restyle. A canvas draws text with the fonts of the document that
// made it, so every canvas a renderer page is drawn into comes from `rendererCanvas`; once drawn
// it can be shown in the page like any other.
let fontFrame = null;

/** The document the renderer's fonts live in (the page's own where no frame can be made). */
export function rendererDocument() {
  if (fontFrame && fontFrame.isConnected && fontFrame.contentDocument) return fontFrame.contentDocument;
  const host = document.body || document.documentElement;
  const frame = document.createElement('iframe');
  if (!host || typeof frame.setAttribute !== 'function') return document;
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  frame.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;border:0;visibility:hidden;pointer-events:none';
  host.appendChild(frame);
  if (!frame.contentDocument) {
    frame.remove();
    return document;
  }
  fontFrame = frame;
  return frame.contentDocument;
}

/** A canvas a renderer page can be drawn into with its own fonts. */
export function rendererCanvas(width = 0, height = 0) {
  const canvas = rendererDocument().createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

/** Opens a renderer document on `bytes` (the renderer takes the buffer over: pass a copy you
 *  no longer need). Fonts are never compiled into script: a crafted font program must not be
 *  able to run code in the page. Glyphs are drawn through web fonts, not as outlines: outlines
 *  would spare even the frame's restyle, but the standard fonts' data must then be fetched and
 *  read before the first page (it came out slower to first paint, and no faster to undo), and a
 *  font the file does not carry has no outlines at all. */
export async function pdfjsOpen(bytes, extra = {}) {
  const task = pdfjsLib.getDocument({
    data: bytes,
    cMapUrl: PDFJS_DATA + 'cmaps/',
    cMapPacked: true,
    standardFontDataUrl: PDFJS_DATA + 'standard_fonts/',
    isEvalSupported: false,
    worker: sharedPdfWorker(),
    ownerDocument: rendererDocument(),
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
