// Korean of comparing with another PDF.
export const KO_COMPARE = {
  // The title, followed by the other document's name.
  'Changes compared with': '비교 대상:',
  'Clear comparison': '비교 지우기',
  'Compare with another PDF…': '다른 PDF와 비교…',
  'Comparing…': '비교하는 중…',
  // The report's key to its colours: "red = …, green = only in <other file>."
  'green': '초록',
  'Next change': '다음 변경',
  'No differences': '차이 없음',
  'Previous change': '이전 변경',
  'red': '빨강',
  'Report': '보고서',
  'Save report (.txt)': '보고서 저장(.txt)',
  '= only in this document (removed or changed),': '= 이 문서에만 있음(지웠거나 바뀜),',
};
