// The editable decorations of the working document: what it carries, adding, changing or
// removing one kind as one undo step, and redrawing page numbers and headers after a structural
// change. The PDF side (drawing, finding, making permanent) is pure, in pdf/deco-*.js.
import { dropHistory, errText, loadBytes, loadPdf, permitted, pushHistory, queueChange, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { drawHF, drawNumbers, drawWatermark, hfTexts } from '../pdf/deco-draw.js';
import { decoPages, getDecoMeta, setDecoMeta, stripDeco } from '../pdf/deco-streams.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { docFont, toast } from '../ui/index.js';

// What the user is told of each kind.
export const DECO_SAY = {
  wm: {
    added: 'Watermark added', updated: 'Watermark updated', removed: 'Watermark removed', none: 'No watermark to remove',
    latin: 'only Latin characters are supported in watermark for now', name: 'Watermark',
  },
  num: {
    added: 'Page numbers added', updated: 'Page numbers updated', removed: 'Page numbers removed', none: 'No page numbers to remove',
    latin: 'only Latin characters are supported in page numbers for now', name: 'Page numbers',
  },
  hf: {
    added: 'Header & footer added', updated: 'Header & footer updated', removed: 'Header & footer removed',
    none: 'No header & footer to remove', latin: 'only Latin characters are supported in header & footer for now',
    name: 'Header & footer',
  },
};

// Decoration states by working bytes: the bytes never change once they are the document's, so
// each version is read once (pending reads in `reading`, finished ones in `known`).
const reading = new WeakMap();
const known = new WeakMap();

function emptyState() {
  return { meta: {}, wm: [], num: [], hf: [], n: state.numPages };
}

/** The decoration state of a parsed document. */
export function decoStateOf(doc) {
  return { meta: getDecoMeta(doc), ...decoPages(doc), n: doc.getPageCount() };
}

/** {meta, wm, num, hf, n}: the settings and the pages holding each kind, of the working bytes;
 *  empty settings and lists when they can't be parsed. */
export function decoState() {
  const bytes = state.bytes;
  if (!bytes) return Promise.resolve(emptyState());
  if (known.has(bytes)) return Promise.resolve(known.get(bytes));
  if (!reading.has(bytes)) {
    reading.set(bytes, parsePdf(bytes, { updateMetadata: false }).then(decoStateOf, (err) => {
      logCaught('reading the decorations', err); // an unreadable file carries none
      return emptyState();
    }).then((found) => {
      known.set(bytes, found);
      return found;
    }));
  }
  return reading.get(bytes);
}

/** The decoration state of the working bytes when it was already read, else null. */
export function decoStateKnown() {
  return (state.bytes && known.get(state.bytes)) || null;
}

/** Draws one kind with its settings: the watermark on `pages`, the others on every page. */
export async function drawDecoration(doc, kind, o, pages) {
  if (kind === 'wm') drawWatermark(doc, await docFont(doc, 'bold', [o.text]), pages, o);
  else if (kind === 'num') drawNumbers(doc, await docFont(doc, 'reg', []), o);
  else drawHF(doc, await docFont(doc, 'reg', hfTexts(o, doc.getPageCount())), o);
}

/** Page numbers and header/footer drawn again from the catalog settings (after a structural
 *  change: new page order and count). The watermark travels with its pages. */
export async function refreshNumbers(doc) {
  const meta = getDecoMeta(doc);
  for (const kind of ['num', 'hf']) {
    if (!meta[kind]) continue;
    stripDeco(doc, kind);
    await drawDecoration(doc, kind, meta[kind]);
  }
}

/** The failure toast of a decoration; text the standard fonts can't write is explained. */
export function decorationFailure(kind, err) {
  const m = errText(err);
  if (/winansi|cannot encode/i.test(m)) return DECO_SAY[kind].latin;
  return DECO_SAY[kind].name + ' failed: ' + m;
}

/**
 * Adds, replaces or removes (`o` null) one kind of decoration as one undo step, after the
 * document operations asked for before it. Comments and typed form values stay in the overlay.
 */
export function setDecoration(kind, o, pages) {
  return queueChange(() => setDecorationNow(kind, o, pages));
}

async function setDecorationNow(kind, o, pages) {
  if (!state.bytes || state.hwp || !permitted('modify')) return false;
  const say = DECO_SAY[kind];
  pushHistory();
  try {
    const doc = await loadPdf(state.bytes);
    const meta = getDecoMeta(doc);
    const existed = stripDeco(doc, kind).length > 0;
    if (!o && !existed && !meta[kind]) {
      dropHistory(); // nothing to change: no undo step, the document stays as it is
      toast(say.none);
      return false;
    }
    if (o) {
      await drawDecoration(doc, kind, o, pages || []);
      meta[kind] = o;
    } else {
      delete meta[kind];
    }
    setDecoMeta(doc, meta);
    const bytes = await writePdf(doc);
    known.set(bytes, decoStateOf(doc));
    // The working bytes had their comments read out already: the overlay keeps them, and the
    // new bytes are the working bytes as they are (so their decorations stay known).
    await loadBytes(bytes, undefined, { imported: true });
    if (!o) toast(existed ? say.removed : say.none);
    else toast(existed ? say.updated : say.added);
    return true;
  } catch (err) {
    dropHistory();
    toast(decorationFailure(kind, err), true);
    return false;
  }
}
