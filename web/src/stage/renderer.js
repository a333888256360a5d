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
 *  able to run code in the page. */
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
  const doc = await task.promise;
  if (extra.disableFontFace) drawMissingFontsAsText(doc);
  return doc;
}

// The shown document draws the glyphs of the fonts the file carries as outlines rather than
// through web fonts: every font a document adds to the page's font set makes the engine restyle
// the whole page, a frame of a fifth of a second on a long document, again on every reload.
// (Renders without text, which silence the canvas's text drawing, open documents of their own.)
const SHOWN_FONTS = { disableFontFace: true };

/**
 * A font the file does not carry (and the renderer has no data for) has no outlines: its text is
 * drawn as text in a font of the system, as it would be without outlines, instead of not at all.
 * The renderer hands each font over through its document's shared objects before any page
 * uses it; that is where the font is told.
 */
export function drawMissingFontsAsText(doc) {
  const objs = doc && doc._transport && doc._transport.commonObjs;
  if (!objs || typeof objs.resolve !== 'function') return;
  const resolve = objs.resolve.bind(objs);
  objs.resolve = (id, data = null) => {
    if (data && data.missingFile === true && data.disableFontFace === true) data.disableFontFace = false;
    return resolve(id, data);
  };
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
  if (bytes.length < RANGE_READ_MIN) return [bytes.slice(), SHOWN_FONTS];
  const range = new pdfjsLib.PDFDataRangeTransport(bytes.length, null);
  range.requestDataRange = (begin, end) => {
    Promise.resolve().then(() => range.onDataRange(begin, bytes.slice(begin, Math.min(end, bytes.length))));
  };
  return [undefined, { ...SHOWN_FONTS, range, length: bytes.length, rangeChunkSize: RANGE_CHUNK, disableAutoFetch: true, disableStream: true }];
}

/** Canvas pixels per CSS pixel: the device ratio, at most 2 (sharper gains little, costs much). */
export function renderRatio() {
  const dpr = Number(window.devicePixelRatio);
  return dpr > 0 ? Math.min(dpr, 2) : 1;
}
