// Korean of comments and drawing: the comment author, stamps, the signature pad, pictures and
// areas copied from a page.
export const KO_COMMENTS = {
  'Comment author': '주석 작성자',
  'Comment author name…': '주석 작성자 이름…',
  'Copy was blocked by the browser — try ⌘/Ctrl+C again.': '브라우저가 복사를 막았습니다 — ⌘/Ctrl+C를 다시 눌러 보세요.',
  "Couldn't load that image.": '그 그림을 불러오지 못했습니다.',
  'Draw a signature below, or import an image of one.': '아래에 서명을 그리거나 서명 그림을 가져오세요.',
  'Draw a signature or import an image.': '서명을 그리거나 그림을 가져오세요.',
  'Drawing': '펜 그림',
  'Edited text': '고친 글자',
  'I approve this document': '이 문서를 승인합니다',
  'Import a signature image (PNG / JPG)': '서명 그림 가져오기 (PNG / JPG)',
  'It drops onto the current page to drag & resize.': '현재 쪽에 놓이며, 끌어서 옮기고 크기를 바꿀 수 있습니다.',
  'No author name': '작성자 이름 없음',
  'Open a page first.': '먼저 쪽을 여세요.',
  'Pick a stamp, then click a page to place it.': '도장을 고른 뒤 쪽을 눌러 놓으세요.',
  'Redaction mark': '가리기 표시',
  'Redaction mark — removed when you apply redactions': '가리기 표시 — 가리기를 적용하면 없어집니다',
  'Remove white background (for scanned / photographed signatures)': '흰 배경 없애기 (스캔하거나 찍은 서명)',
  'Shown as the author of comments you add (Acrobat displays it). Kept in this browser only.':
    '새로 다는 주석의 작성자로 표시됩니다(Acrobat에서 보임). 이 브라우저에만 저장됩니다.',
  "Signature locked — it can't be moved or copied": '서명이 잠겼습니다 — 옮기거나 복사할 수 없습니다',
  'Use drawing': '그린 서명 쓰기',
  'Wait until the change to the document has finished.': '문서를 바꾸는 작업이 끝날 때까지 기다리세요.',
};
