// Korean of the hosted HWP editor: opening, saving, converting and closing HWP documents.
// The save formats are written with their Korean names; the English page turns them back.
export const KO_HWP = {
  'Close HWP document': '한글 문서 닫기',
  'Convert to PDF and edit here': 'PDF로 바꿔서 여기서 편집',
  // The document's name stands in bold before and between these pieces.
  'has changes that are not saved. Close it anyway?': '에 저장하지 않은 변경이 있습니다. 그래도 닫을까요?',
  'HWP document': '한글 문서',
  'HWP — 한글 97–2022 (.hwp)': 'HWP — 한글 97–2022 (.hwp)',
  'HWPX opens in Hangul (한글 2014 and later) and in Tarvo. PDF keeps the look of every page for anyone to read and print.':
    'HWPX는 한글(2014 이후)과 타르보에서 열립니다. PDF는 모든 쪽의 모양을 그대로 지켜 누구나 읽고 인쇄할 수 있습니다.',
  'HWPX — 한글 문서 (.hwpx)': 'HWPX — 한글 문서 (.hwpx)',
  "Older binary format — use it only when HWPX can't be opened.": '옛 바이너리 형식 — HWPX를 열 수 없을 때만 쓰세요.',
  'Opening the HWP editor…': '한글 편집기를 여는 중…',
  'Pages are saved as vectors with real text: sharp at any size, small, and searchable. To keep editing, save as HWPX too.':
    '쪽을 실제 글자가 든 벡터로 저장합니다. 어떤 크기에서도 선명하고, 작고, 찾을 수 있습니다. 계속 고치려면 HWPX로도 저장하세요.',
  'PDF (.pdf)': 'PDF (.pdf)',
  "Put this computer's fonts in the PDF (looks the same everywhere)": '이 컴퓨터의 글꼴을 PDF에 넣기 (어디서나 똑같이 보임)',
  'Reopening the HWP editor…': '한글 편집기를 다시 여는 중…',
  'Save HWP document as PDF…': 'PDF로 저장…',
  'Tarvo (rhwp)': 'Tarvo (rhwp)',
  'The PDF will include your changes, but the editable': 'PDF에는 바뀐 내용이 들어가지만, 편집할 수 있는',
  'with them is not saved. Save it as HWPX first (File ▸ Save) if you may want to edit it again.':
    '은(는) 저장되지 않습니다. 다시 고칠 수도 있다면 먼저 HWPX로 저장하세요 (파일 ▸ 저장).',
};
