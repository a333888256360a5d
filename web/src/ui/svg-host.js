// The page's services for SVG pages to PDF (pdf/svg): this computer's fonts through the shell's
// font list, the HWP editor's web fonts decoded from WOFF2, pictures decoded by the web engine,
// and the progress toast. What they load is kept for the page's life and shared by all runs.
import { canvasBytes, checkPictureSize, drawableSize, engineDecode, makeCanvas } from '../formats/index.js';
import { localFontsRequester, webFontLoader } from '../pdf/svg/index.js';
import { toast } from './dialogs.js';
import { fontParser } from './fonts.js';

let requestLocalFonts = null;
let loadWebFont = null;

/**
 * `localFontsRequest`: this computer's fonts (a map by normalised name) or null. Asked at most
 * once per page life; callers start it inside the user's click, so that a permission prompt,
 * where a browser shows one, belongs to that click.
 */
export function localFontsRequest() {
  if (!requestLocalFonts) {
    const query = typeof window.queryLocalFonts === 'function' ? () => window.queryLocalFonts() : null;
    requestLocalFonts = localFontsRequester(query);
  }
  return requestLocalFonts();
}

function editorWebFont(file) {
  if (!loadWebFont) loadWebFont = webFontLoader({ fetch: (url) => fetch(url) });
  return loadWebFont(file);
}

/** A picture type PDF cannot carry (GIF, WebP, BMP …), drawn on a canvas and encoded as PNG. */
async function pictureAsPng(bytes, mime) {
  const drawn = await engineDecode(bytes, mime);
  const { w, h } = drawableSize(drawn);
  checkPictureSize({ w, h }, 'picture');
  const canvas = makeCanvas(w, h);
  canvas.getContext('2d').drawImage(drawn, 0, 0);
  return canvasBytes(canvas, 'image/png');
}

/** The host to hand to `svgPagesPdf` as `opt.host`. */
export function svgPdfHost() {
  return {
    fontParser,
    localFonts: localFontsRequest,
    webFont: editorWebFont,
    toPng: pictureAsPng,
    toast: (text) => toast(text),
  };
}
