// Korean of printing: the print dialog, its preview and its notices.
export const KO_PRINTING = {
  'All pages': '모든 쪽',
  'Current page': '현재 쪽',
  'e.g. 1-3, 7': '예: 1-3, 7',
  'No valid pages': '인쇄할 쪽이 없습니다',
  'No valid pages to print.': '인쇄할 쪽이 없습니다.',
  'No valid pages.': '올바른 쪽이 없습니다.',
  'Pages print as they look now, including annotations and watermarks.': '주석과 워터마크를 포함해 지금 보이는 대로 인쇄합니다.',
  'Preview': '미리 보기',
  'Print…': '인쇄…',
  'Ready to print': '인쇄 준비됨',
  'Save as PDF…': 'PDF로 저장…',
  'Selected pages': '선택한 쪽',
  'The HWP pages print as they look in the editor.': '한글 문서의 쪽이 편집기에서 보이는 그대로 인쇄됩니다.',
  'Turn landscape pages to fit the paper': '가로 쪽을 돌려 용지에 맞추기',
};
