// Korean of the editable page decorations: page numbers, watermark, header and footer.
export const KO_DECORATIONS = {
  // The header and footer lead: "… Use {n} page, {N} pages, {date}, {file}, {bates}. Korean
  // works." with the placeholders in bold.
  '. Korean works.': '를 쓸 수 있습니다. 한글도 됩니다.',
  'Change or remove the header and footer.': '머리말·꼬리말을 바꾸거나 없앱니다.',
  'Change or remove the header and footer. Use': '머리말·꼬리말을 바꾸거나 없앱니다. 사용',
  'Date & file top': '위에 날짜와 파일 이름',
  'Draw diagonal text across pages. You can change or remove it later.': '쪽에 대각선 글자를 그립니다. 나중에 바꾸거나 없앨 수 있습니다.',
  'Header & footer / Bates': '머리말·꼬리말 / Bates 번호',
  'Header & footer / Bates…': '머리말·꼬리말 / Bates 번호…',
  'Page numbers…': '쪽 번호…',
  'Page {n} of {N}': '{N}쪽 중 {n}쪽',
  'Stamp a number on every page. You can change or remove them later.': '모든 쪽에 번호를 찍습니다. 나중에 바꾸거나 없앨 수 있습니다.',
  'Text at the top and bottom of every page.': '모든 쪽의 위아래 글자.',
  'Text at the top and bottom of every page. Use': '모든 쪽의 위아래 글자. 사용',
  'This document has a watermark on': '워터마크가 있는 쪽:',
  'This document has page numbers. Change them or remove them. They are renumbered automatically when pages are deleted, moved or added.':
    '이 문서에 쪽 번호가 있습니다. 바꾸거나 없애세요. 쪽을 지우거나 옮기거나 넣으면 번호가 자동으로 다시 매겨집니다.',
  'Type custom text or pick a preset.': '글자를 직접 입력하거나 미리 정해진 것을 고르세요.',
  'Type text into at least one position.': '적어도 한 위치에 글자를 입력하세요.',
  'Watermark…': '워터마크…',
  'page,': '쪽 번호,',
  'pages,': '전체 쪽 수,',
  '{n} starts at': '{n} 시작 번호',
  // The tokens of header/footer texts and the Bates prefix hint are typed as they are.
  '{n}': '{n}',
  '{N}': '{N}',
  '{date}': '{date}',
  '{file}': '{file}',
  '{bates}': '{bates}',
  'ABC': 'ABC',
};
