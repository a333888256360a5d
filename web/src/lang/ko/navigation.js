// Korean of links, bookmarks and going to a page.
export const KO_NAVIGATION = {
  // Follows the address in bold in the question before a web link opens.
  '. Open it in your browser?': '. 브라우저에서 열까요?',
  '(untitled)': '(제목 없음)',
  'Go': '이동',
  'Go to page': '쪽으로 이동',
  'Go to target': '대상으로 가기',
  'Link target not found in this document': '이 문서에서 링크 대상을 찾을 수 없습니다',
  'Open link?': '링크를 열까요?',
  'This PDF has no bookmarks.': '이 PDF에는 책갈피가 없습니다.',
  'This PDF links to': '이 PDF의 링크:',
};
