// Font family names as documents write them and as this computer's font list reports them.

/**
 * Korean family names as documents write them → the English family name the system font list
 * reports for the same fonts (font files usually carry the English name first).
 */
export const FACE_ALIAS = Object.freeze({
  '함초롬바탕': 'HCR Batang',
  '함초롬돋움': 'HCR Dotum',
  '맑은 고딕': 'Malgun Gothic',
  '바탕': 'Batang',
  '바탕체': 'BatangChe',
  '굴림': 'Gulim',
  '굴림체': 'GulimChe',
  '돋움': 'Dotum',
  '돋움체': 'DotumChe',
  '궁서': 'Gungsuh',
  '궁서체': 'GungsuhChe',
  '새굴림': 'New Gulim',
  '나눔고딕': 'NanumGothic',
  '나눔명조': 'NanumMyeongjo',
  '나눔바른고딕': 'NanumBarunGothic',
  '한컴바탕': 'Haansoft Batang',
  '한컴돋움': 'Haansoft Dotum',
  '휴먼명조': 'HumanMyeongjo',
  '휴먼고딕': 'HumanGothic',
  'HY헤드라인M': 'HYHeadLine-Medium',
  'HY견고딕': 'HYGothic-Extra',
  'HY중고딕': 'HYGothic-Medium',
  'HY견명조': 'HYMyeongJo-Extra',
  'HY신명조': 'HYSinMyeongJo-Medium',
  'HY그래픽': 'HYGraphic-Medium',
  'HY궁서': 'HYGungSo-Bold',
  'HY엽서M': 'HYPost-Medium',
  '한양신명조': 'HYSinMyeongJo-Medium',
  '한양중고딕': 'HYGothic-Medium',
  '애플 SD 산돌고딕 Neo': 'Apple SD Gothic Neo',
  '애플명조': 'AppleMyungjo',
});

/** Names compare lower-cased without white space, quotes, underscores and hyphens. */
export function normalizeFontName(name) {
  return String(name ?? '').toLowerCase().replace(/[\s"'_-]+/g, '');
}

const ALIAS_BY_NORMAL = new Map(Object.entries(FACE_ALIAS).map(([k, v]) => [normalizeFontName(k), v]));

/** The English family name a Korean family name stands for, or undefined. */
export function aliasOf(family) {
  return ALIAS_BY_NORMAL.get(normalizeFontName(family));
}

const SERIF_WORDS = ['바탕', '명조', '궁서', 'batang', 'myeongjo', 'myungjo', 'gungsuh', 'serif', 'times',
  'georgia', 'garamond', 'book', 'mincho', 'song', 'palatino', 'cambria', 'century', 'constantia'];

/** True for families drawn with serifs (so their stand-in is Nanum Myeongjo). */
export function isSerifFamily(family) {
  const f = String(family ?? '').toLowerCase();
  return !f.includes('sans') && SERIF_WORDS.some((w) => f.includes(w));
}

/** A font-family value as a list: split at commas, blanks and one pair of quotes trimmed. */
export function splitFamilies(value) {
  return String(value ?? '').split(',')
    .map((f) => f.trim().replace(/^(["'])(.*)\1$/, '$2').trim())
    .filter(Boolean);
}

export const GENERIC_FAMILIES = new Set(['serif', 'sans-serif', 'monospace']);

const BOLD_WORDS = /bold|black|heavy|extrabold|semibold/i;
const ITALIC_WORDS = /italic|oblique/i;

export const faceIsBold = (d) => BOLD_WORDS.test(`${d.style || ''} ${d.fullName || ''}`);
const faceIsItalic = (d) => ITALIC_WORDS.test(`${d.style || ''} ${d.fullName || ''}`);

/**
 * True for the family's plain face of its weight: the font list calls an ExtraLight or a
 * Condensed face "Regular" too, but only the plain face is named after its family alone.
 */
function isPlainFace(d) {
  const ps = normalizeFontName(d.postscriptName);
  const family = normalizeFontName(d.family);
  return ps === family || ps === `${family}${faceIsBold(d) ? 'bold' : 'regular'}`;
}

/**
 * The face to use among the installed faces of one family: the wanted weight upright, else
 * regular upright, else the wanted weight, else the first; among equals the plain face.
 */
export function chooseFace(hits, bold) {
  const first = (test) => hits.find((d) => test(d) && isPlainFace(d)) || hits.find(test);
  return first((d) => faceIsBold(d) === bold && !faceIsItalic(d))
    || first((d) => !faceIsBold(d) && !faceIsItalic(d))
    || hits.find((d) => faceIsBold(d) === bold)
    || hits[0];
}

/**
 * The list of this computer's fonts as a map for lookups: every descriptor filed under its
 * normalised family, full and PostScript names (once per distinct name, in list order). An
 * empty list is null, like no list at all.
 */
export function localFontMap(descriptors) {
  if (!descriptors || !descriptors.length) return null;
  const map = new Map();
  for (const d of descriptors) {
    const names = new Set([d.family, d.fullName, d.postscriptName].filter(Boolean).map(normalizeFontName));
    for (const name of names) {
      if (!name) continue;
      if (!map.has(name)) map.set(name, []);
      map.get(name).push(d);
    }
  }
  return map.size ? map : null;
}
