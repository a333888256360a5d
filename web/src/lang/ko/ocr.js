// Korean of text recognition (OCR).
export const KO_OCR = {
  'Adding the text layer…': '글자 층을 넣는 중…',
  // Followed by a count and ")".
  'All pages (': '모든 쪽 (',
  'Current page (': '현재 쪽 (',
  'Every page already has text; recognising it again adds a second, invisible copy.':
    '모든 쪽에 이미 글자가 있습니다. 다시 인식하면 보이지 않는 사본이 하나 더 생깁니다.',
  // The recognition languages; the language's own name stays as it is.
  'Korean + English': '한국어 + English',
  'Loading the OCR engine and language data…': 'OCR 엔진과 언어 데이터를 불러오는 중…',
  'Loading the OCR engine…': 'OCR 엔진을 불러오는 중…',
  'No pages to recognise.': '인식할 쪽이 없습니다.',
  'OCR cancelled': 'OCR을 취소했습니다',
  'Pages without text (': '글자 없는 쪽 (',
  'Recognition runs on this device; the first time, the OCR engine and language data (about 5–8 MB) are downloaded.':
    '인식은 이 기기에서 합니다. 처음에는 OCR 엔진과 언어 데이터(약 5–8 MB)를 받습니다.',
  'Recognize text (OCR)': '글자 인식(OCR)',
  'Selected pages (': '선택한 쪽 (',
  'Turns scanned pages into searchable, copyable text.': '스캔한 쪽을 찾고 복사할 수 있는 글자로 바꿉니다.',
};
