// Where the fonts of SVG-to-PDF runs come from, kept for the page's life: this computer's font
// list and the HWP editor's web fonts (WOFF2, decoded to TrueType). The platform pieces (the
// font query, fetch) are handed in, so these rules run in Node too.
import { logCaught } from '../../log.js';
import { woff2ToSfnt } from '../woff2.js';
import { localFontMap } from './font-names.js';

const LOCAL_FONTS_TIMEOUT_MS = 15000;
const WEB_FONT_FOLDER = '/rhwp/fonts/';

/** Rejects with `message` when `promise` has not settled within `ms`. */
function within(promise, ms, message) {
  let timer;
  const limit = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(message)), ms); });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

/**
 * `localFontsRequest`: a function answering a promise of the local font map (or null). The
 * list is asked for once and the promise kept; no query function gives null at once; a failure
 * or an answer slower than the limit gives null and is forgotten, so the next call asks again.
 */
export function localFontsRequester(query, timeoutMs = LOCAL_FONTS_TIMEOUT_MS) {
  let pending = null;
  return function localFontsRequest() {
    if (typeof query !== 'function') return Promise.resolve(null);
    if (!pending) {
      pending = within(Promise.resolve().then(() => query()), timeoutMs, 'no answer')
        .then((list) => localFontMap(list))
        .catch((err) => {
          logCaught("this computer's font list", err);
          pending = null;
          return null;
        });
    }
    return pending;
  };
}

/**
 * `webFont(file)`: the TrueType bytes of one of the editor's web fonts, fetched from its font
 * folder and decoded; a decoded font is kept for the page's life, a failed one is not.
 */
export function webFontLoader({ fetch, decode = woff2ToSfnt, folder = WEB_FONT_FOLDER }) {
  const fonts = new Map();
  return function webFont(file) {
    if (!fonts.has(file)) {
      const load = (async () => {
        const res = await fetch(`${folder}${file}.woff2`);
        if (!res.ok) throw new Error(`font ${file} (HTTP ${res.status})`);
        const data = new Uint8Array(await res.arrayBuffer());
        // Anything else (the page server answers unknown paths with the page) is no font.
        if (String.fromCharCode(...data.subarray(0, 4)) !== 'wOF2') throw new Error(`couldn't read font ${file}`);
        try {
          return decode(data);
        } catch (err) {
          logCaught(`decoding font ${file}`, err);
          throw new Error(`couldn't read font ${file}`);
        }
      })();
      fonts.set(file, load);
      load.catch(() => fonts.delete(file));
    }
    return fonts.get(file);
  };
}
