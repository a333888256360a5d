// Korean of page operations: selecting, moving, deleting, inserting, extracting, splitting and
// cropping pages.
export const KO_PAGES = {
  // Follows the example ranges in bold.
  '. The selection drives Extract, Delete, Rotate.': '. 고른 쪽에 따로 저장, 지우기, 돌리기가 적용됩니다.',
  'Annotations are flattened first; you can undo.': '주석은 먼저 쪽에 합쳐집니다. 되돌릴 수 있습니다.',
  'At each top-level bookmark': '맨 위 책갈피마다',
  'At each top-level bookmark — this PDF has none': '맨 위 책갈피마다 — 이 PDF에는 책갈피가 없습니다',
  'Bottom (mm)': '아래 (mm)',
  "Can't delete every page.": '모든 쪽을 지울 수는 없습니다.',
  'Comments are kept and stay editable; you can undo.': '주석은 고칠 수 있는 그대로 남습니다. 되돌릴 수 있습니다.',
  'Crop pages': '쪽 자르기',
  'Cropping hides the margins (the page’s CropBox); Remove crop shows the whole page again.':
    '자르면 여백이 가려집니다(쪽의 CropBox). 자르기 없애기를 누르면 쪽 전체가 다시 보입니다.',
  'Delete pages?': '쪽을 지울까요?',
  'Delete selected pages': '선택한 쪽 지우기',
  // "Every [n] pages": Korean puts the whole phrase after the number.
  'Every': '',
  'Inserted a blank page': '빈 쪽을 넣었습니다',
  'Left (mm)': '왼쪽 (mm)',
  // Followed by the page number and ".".
  'Margins come from the area you selected on page': '여백을 고른 영역에서 가져온 쪽:',
  'Moved page': '쪽을 옮겼습니다',
  'pages': '쪽마다',
  'Ranges, one file each': '범위마다 파일 하나',
  'Remove crop': '자르기 없애기',
  'Right (mm)': '오른쪽 (mm)',
  'Same pages as now (': '지금과 같은 쪽 (',
  'Save selected pages as a new PDF': '선택한 쪽을 새 PDF로 저장',
  'Save the pages as several PDFs, downloaded together as one .zip file.': '쪽을 여러 PDF로 나눠 .zip 파일 하나로 받습니다.',
  'Select a page range': '쪽 범위 선택',
  'Select exactly one page to move.': '옮길 쪽을 하나만 고르세요.',
  'Split & download': '나눠서 받기',
  'Split document': '문서 나누기',
  'That gives one file with every page — nothing to split.': '모든 쪽이 파일 하나가 됩니다 — 나눌 것이 없습니다.',
  'Tip: drag an area with the Select tool first to crop to it.': '팁: 먼저 선택 도구로 영역을 끌면 그 영역으로 자릅니다.',
  'Top (mm)': '위 (mm)',
  'Type page numbers and ranges, e.g.': '쪽 번호와 범위를 입력하세요. 예:',
};
