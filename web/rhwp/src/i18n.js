// The editor's language: "ko" or "en", from the address (?lang=), else the saved choice under
// `rhwp-locale`, else the browser's language. Texts of the editor's own chrome.

export const LOCALE_KEY = 'rhwp-locale';

export function pickLanguage(search, storage, navigatorLanguage) {
  const asked = new URLSearchParams(search || '').get('lang');
  if (asked === 'ko' || asked === 'en') return asked;
  let saved = null;
  try { saved = storage?.getItem(LOCALE_KEY); } catch { saved = null; }
  if (saved === 'ko' || saved === 'en') return saved;
  return String(navigatorLanguage || '').toLowerCase().startsWith('ko') ? 'ko' : 'en';
}

const TEXTS = {
  noDocument: ['No document is open.', '열린 문서가 없습니다.'],
  page: ['Page', '쪽'],
  find: ['Find', '찾기'],
  findNext: ['Next', '다음'],
  close: ['Close', '닫기'],
  notFound: ['Not found', '찾지 못했습니다'],
  about: ['HWP editor', '한글 편집기'],
  aboutEngine: ['HWP engine', '한글 엔진'],
  imageFailed: ['The picture couldn\'t be inserted: ', '그림을 넣지 못했습니다: '],
  unsaved: ['The open document has unsaved changes.', '열린 문서에 저장하지 않은 변경이 있습니다.'],
  fontSize: ['Font size', '글자 크기'],
  font: ['Font', '글꼴'],
};

export function text(key, lang) {
  const entry = TEXTS[key];
  return entry ? entry[lang === 'ko' ? 1 : 0] : key;
}
