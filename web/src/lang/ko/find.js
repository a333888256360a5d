// Korean of the find bar.
export const KO_FIND = {
  'Close (Esc)': '닫기 (Esc)',
  'Find in document': '문서에서 찾기',
  'Find…': '찾기…',
  'Match case': '대소문자 구분',
  'Next (Enter)': '다음 (Enter)',
  'No results': '결과 없음',
  'Previous (⇧Enter)': '이전 (⇧Enter)',
};
