// Korean of redaction: marking, finding and applying.
export const KO_REDACTION = {
  'Apply redactions': '가리기 적용',
  'Clear marks': '표시 지우기',
  'Draw marks by hand with the Redact tool (Comment ▸ Redact area).': '가리기 도구로 직접 표시하세요 (주석 ▸ 가릴 영역 표시).',
  'Draw marks…': '직접 표시…',
  'Drag over what to remove; then Comment ▸ Redact… ▸ Apply': '없앨 곳 위로 끌어 표시한 뒤 주석 ▸ 가리기… ▸ 적용을 누르세요',
  // One of the kinds of text that can be marked all at once.
  'E-mail': '이메일',
  'Find and mark': '찾아서 표시',
  'Mark what must disappear, check the red boxes, then apply. Applying removes the content under the marks for good once you save (Undo works until then).':
    '없앨 곳을 표시하고 빨간 상자를 확인한 뒤 적용하세요. 적용하면 저장할 때 표시 아래 내용이 완전히 없어집니다 (그 전까지는 되돌릴 수 있습니다).',
  'No marks yet.': '아직 표시가 없습니다.',
  'Nothing found to mark': '표시할 것을 찾지 못했습니다',
  'Nothing is marked for redaction.': '가릴 표시가 없습니다.',
  'Or mark every': '또는 모두 표시:',
  // Followed by a count of pages in bold.
  'Redaction marks on': '가리기 표시가 적용되지 않은 쪽:',
  'Word or phrase (e.g. a name)': '낱말이나 구절 (예: 이름)',
  '— use Comment ▸ Redact… ▸ Apply first, or the marked content stays in the file.': '— 먼저 주석 ▸ 가리기… ▸ 적용을 하세요. 아니면 표시한 내용이 파일에 남습니다.',
};
