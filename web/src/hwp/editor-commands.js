// The hosted editor's commands as the workbench arranges them: the commands it registers but
// does not show in its menus (added to it as hidden items, so they run and report their states
// like the others), and the submenus and the Review menu the workbench adds to its menus.

// [command id, Korean label, English label].
export const RH_EXTRA = [
  ['format:strikethrough', '취소선', 'Strikethrough'],
  ['format:superscript', '위 첨자', 'Superscript'],
  ['format:subscript', '아래 첨자', 'Subscript'],
  ['format:outline', '외곽선', 'Outline'],
  ['format:emboss', '양각', 'Emboss'],
  ['format:engrave', '음각', 'Engrave'],
  ['format:char-spacing-increase', '자간 넓게', 'Wider spacing'],
  ['format:char-spacing-decrease', '자간 좁게', 'Narrower spacing'],
  ['format:char-ratio-increase', '장평 넓게', 'Wider characters'],
  ['format:char-ratio-decrease', '장평 좁게', 'Narrower characters'],
  ['format:align-split', '나눔 정렬', 'Split alignment'],
  ['format:toggle-numbering', '문단 번호 적용/해제', 'Numbering on/off'],
  ['format:toggle-bullet', '글머리표 적용/해제', 'Bullets on/off'],
  ['insert:arrange-front', '맨 앞으로', 'Bring to front'],
  ['insert:arrange-forward', '앞으로', 'Bring forward'],
  ['insert:arrange-backward', '뒤로', 'Send backward'],
  ['insert:arrange-back', '맨 뒤로', 'Send to back'],
  ['insert:group-shapes', '개체 묶기', 'Group'],
  ['insert:ungroup-shapes', '개체 풀기', 'Ungroup'],
  ['table:insert-row-above', '위쪽에 줄 추가', 'Insert row above'],
  ['table:insert-row-below', '아래쪽에 줄 추가', 'Insert row below'],
  ['table:insert-col-left', '왼쪽에 칸 추가', 'Insert column left'],
  ['table:insert-col-right', '오른쪽에 칸 추가', 'Insert column right'],
  ['table:delete-row', '줄 지우기', 'Delete row'],
  ['table:delete-col', '칸 지우기', 'Delete column'],
  ['table:delete', '표 지우기', 'Delete table'],
  ['table:split', '표 나누기', 'Split table'],
  ['table:attach', '표 붙이기', 'Join tables'],
  ['table:caption-toggle', '표 캡션 넣기/빼기', 'Table caption'],
  ['page:hide', '감추기', 'Hide'],
  ['page:hide-headerfooter', '머리말/꼬리말 감추기', 'Hide header/footer'],
];

/** The label of an extra command in `lang`, or null when it is not one. */
export function extraLabel(cmd, lang) {
  const row = RH_EXTRA.find(([id]) => id === cmd);
  return row ? row[lang === 'ko' ? 1 : 2] : null;
}

// Submenus the workbench adds at the end of the editor's menus, by the editor's menu key:
// {en, ko, items: command ids and "-"}. Their items get the id "rx:" + command.
export const RH_SUBMENUS = {
  format: [
    { en: 'Character effects', ko: '글자 효과', items: ['format:strikethrough', 'format:superscript', 'format:subscript', '-',
      'format:outline', 'format:emboss', 'format:engrave', '-', 'format:char-spacing-increase', 'format:char-spacing-decrease',
      'format:char-ratio-increase', 'format:char-ratio-decrease'] },
    { en: 'Numbering/bullets', ko: '문단 번호/글머리표', items: ['format:toggle-numbering', 'format:toggle-bullet', 'format:align-split'] },
  ],
  insert: [
    { en: 'Arrange', ko: '개체 배치', items: ['insert:arrange-front', 'insert:arrange-forward', 'insert:arrange-backward',
      'insert:arrange-back', '-', 'insert:group-shapes', 'insert:ungroup-shapes'] },
  ],
  table: [
    { en: 'Rows/columns', ko: '줄/칸 추가·지우기', items: ['table:insert-row-above', 'table:insert-row-below', 'table:insert-col-left',
      'table:insert-col-right', '-', 'table:delete-row', 'table:delete-col'] },
    { en: 'Split/join', ko: '표 나누기·붙이기', items: ['table:split', 'table:attach', 'table:caption-toggle', '-', 'table:delete'] },
  ],
};

// The Review menu, inserted before the editor's Tools menu: [command, item id] and "-".
export const REVIEW_MENU = { key: 'Review', en: 'Review', ko: '검토',
  items: [['edit:document-history', 'rv:history'], ['edit:compare-documents', 'rv:compare'], '-', ['insert:comment', 'rv:memo']] };
