// The fonts of one SVG-to-PDF run: for each text, the first family of its font-family list that
// is installed here and holds every glyph, else the HWP editor's web fonts standing in, plus the
// glyph ids each used font must keep and the report of what happened.
import fontkit from '@pdf-lib/fontkit';
import { logCaught } from '../../log.js';
import {
  GENERIC_FAMILIES, aliasOf, chooseFace, faceIsBold, isSerifFamily, normalizeFontName, splitFamilies,
} from './font-names.js';
import { collectionOffsets, embeddingRefusal, isCollection, standaloneFace } from './font-files.js';

/** The stand-in web fonts by key: file name under the editor's font folder, label in reports. */
export const WEB_FONTS = Object.freeze({
  sans: { file: 'NanumGothic-Regular', label: '나눔고딕' },
  sansB: { file: 'NanumGothic-Bold', label: '나눔고딕' },
  serif: { file: 'NanumMyeongjo-Regular', label: '나눔명조' },
  serifB: { file: 'NanumMyeongjo-Bold', label: '나눔명조' },
  sym: { file: 'Pretendard-Regular', label: 'Pretendard' },
  symB: { file: 'Pretendard-Bold', label: 'Pretendard' },
  sym2: { file: 'D2Coding-Regular', label: 'D2Coding' },
  sym2B: { file: 'D2Coding-Bold', label: 'D2Coding' },
  noto: { file: 'NotoSansKR-Regular', label: 'Noto Sans KR' },
});

async function bytesOf(data) {
  const raw = data && typeof data.arrayBuffer === 'function' ? await data.arrayBuffer() : data;
  return raw instanceof Uint8Array ? raw : new Uint8Array(raw);
}

/**
 * A loaded font: its TrueType bytes, fontkit's reading of them, its key and label, and the
 * glyphs drawn with it (always glyph 0) with the code point each stands for.
 */
function loadedFont(bytes, key, label) {
  return { bytes, fk: fontkit.create(bytes), key, label, glyphs: new Set([0]), unicode: new Map() };
}

/**
 * One installed face as a loaded font, or null when it cannot be used: a collection is cut to
 * the face with the descriptor's PostScript name; faces without TrueType outlines or whose
 * licence forbids embedding are passed over.
 */
async function loadLocalFace(descriptor) {
  const file = await bytesOf(await descriptor.blob());
  let face = file;
  if (isCollection(file)) {
    face = null;
    for (const at of collectionOffsets(file)) {
      try {
        const candidate = standaloneFace(file, at);
        if (fontkit.create(candidate).postscriptName === descriptor.postscriptName) { face = candidate; break; }
      } catch {
        /* a face fontkit cannot read is skipped */
      }
    }
    if (!face) return null;
  }
  if (embeddingRefusal(face)) return null;
  return loadedFont(face, descriptor.postscriptName, descriptor.family);
}

/** Code points a font must have for a text: those above the space. */
const drawnCodePoints = (text) => [...text].map((c) => c.codePointAt(0)).filter((cp) => cp > 32);

const covers = (font, cps) => cps.every((cp) => font.fk.hasGlyphForCodePoint(cp));

/**
 * The font set of one run. `localFonts` is the map of this computer's fonts (or null) and
 * `webFont(file)` resolves to the TrueType bytes of a stand-in font (its cache belongs to the
 * page). Loads are shared as promises; a failed load counts as no font for the rest of the run.
 */
export function createFontSet({ localFonts = null, allowLocal = true, webFont = null } = {}) {
  const local = allowLocal ? localFonts : null;
  const loads = new Map(); // key → promise of a loaded font or null
  const candidateLists = new Map();
  const used = [];
  const embedded = new Set();
  const substituted = new Set();

  const once = (key, load) => {
    if (!loads.has(key)) {
      loads.set(key, load().catch((err) => {
        logCaught(`font ${key}`, err); // passed over: the text falls back to the next font
        return null;
      }));
    }
    return loads.get(key);
  };
  const web = (key) => once(`web:${key}`, async () => {
    if (!webFont) return null;
    const bytes = await bytesOf(await webFont(WEB_FONTS[key].file));
    return loadedFont(bytes, key, WEB_FONTS[key].label);
  });
  const installed = (descriptor) => once(`local:${descriptor.postscriptName}`, () => loadLocalFace(descriptor));

  async function buildCandidates(value, bold) {
    const families = splitFamilies(value);
    const list = [];
    if (local) {
      for (const family of families) {
        if (GENERIC_FAMILIES.has(family.toLowerCase())) continue;
        const hits = local.get(normalizeFontName(family)) || local.get(normalizeFontName(aliasOf(family)));
        if (!hits || !hits.length) continue;
        const face = chooseFace(hits, bold);
        const font = await installed(face);
        if (font) list.push({ font, family, local: true, synthBold: bold && !faceIsBold(face) });
      }
    }
    const fallback = await web((isSerifFamily(families[0]) ? 'serif' : 'sans') + (bold ? 'B' : ''));
    if (fallback) list.push({ font: fallback, family: families[0], local: false, synthBold: false });
    return list;
  }

  const candidates = (value, bold) => {
    const key = `${value ?? ''}\u0000${bold}`;
    if (!candidateLists.has(key)) candidateLists.set(key, buildCandidates(value, bold));
    return candidateLists.get(key);
  };

  function choose(font, text) {
    for (const ch of text) {
      const cp = ch.codePointAt(0);
      const id = font.fk.glyphForCodePoint(cp).id;
      font.glyphs.add(id);
      if (!font.unicode.has(id)) font.unicode.set(id, cp);
    }
    if (!used.includes(font)) used.push(font);
  }

  return {
    /** The font for `text` under a font-family value: {font, synthBold}, or null. */
    async pick(value, bold, text) {
      const cps = drawnCodePoints(text);
      for (const c of await candidates(value, bold)) {
        if (!covers(c.font, cps)) continue;
        if (c.local) embedded.add(c.family);
        else if (c.family) substituted.add(`${c.family} → ${c.font.label}`);
        choose(c.font, text);
        return { font: c.font, synthBold: c.synthBold };
      }
      // Symbols the Nanum fonts lack; these stand in silently.
      for (const key of bold ? ['symB', 'sym2B'] : ['sym', 'sym2']) {
        const font = await web(key);
        if (font && covers(font, cps)) {
          choose(font, text);
          return { font, synthBold: false };
        }
      }
      return null;
    },
    /** Noto Sans KR, whose outlines draw what no font can, or null. */
    noto: () => web('noto'),
    /** Fonts used, in order of first use, each with its glyph-id set. */
    used: () => used.slice(),
    report: () => ({ embedded: [...embedded], substituted: [...substituted] }),
  };
}
