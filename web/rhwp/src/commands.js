// Every command of the editor, by its command id ("menu:name"), and the menus that show them.
// The menu bar, the icon tool bar, the shortcuts and the host page's hidden items all run a
// command through `dispatch`, so one table says what exists, when it is enabled and what it does.
//
// `ed` is the editor: `ed.session` (the open document or null) and the view and interface
// operations (`zoomBy`, `zoomTo`, `fit`, `refresh`, `cut`, `copy`, `paste`, `openFind`,
// `findNext`, `pickImage`, `toggleFormatBar`, `formatBarShown`, `setMarks`, `about`).

const hasDoc = (ed) => !!ed.session;
const hasSel = (ed) => !!ed.session && ed.session.hasSelection();
const inBody = (ed) => !!ed.session && !ed.session.caret.cell;
const inTable = (ed) => !!ed.session && !!ed.session.table();
const paraEditable = (ed) => !!ed.session && ed.session.paraProps() !== null;

// Character-format steps, in the engine's units.
const SIZE_STEP = 100; // 1 pt (sizes are in hundredths of a point)
const SIZE_RANGE = [100, 409600];
const SPACING_STEP = 5; // percent of the font size
const SPACING_RANGE = [-50, 50];
const RATIO_STEP = 5; // percent of the normal width
const RATIO_RANGE = [50, 200];
const LINE_STEP = 10; // percent
const LINE_RANGE = [50, 500];

const clamp = (v, [lo, hi]) => Math.min(hi, Math.max(lo, v));
const seven = (v) => Array(7).fill(v);

function toggleChar(key) {
  return {
    run: (ed) => ed.session.applyChar((p) => ({ [key]: !p[key] })),
    enabled: hasDoc,
    active: (ed) => !!ed.session && !!ed.session.effectiveChar()[key],
  };
}

// Super- and subscript exclude each other, and so do emboss and engrave.
function toggleExclusive(key, other) {
  return {
    run: (ed) => ed.session.applyChar((p) => ({ [key]: !p[key], [other]: false })),
    enabled: hasDoc,
    active: (ed) => !!ed.session && !!ed.session.effectiveChar()[key],
  };
}

function stepAll(key, step, range) {
  return {
    run: (ed) => ed.session.applyChar((p) => ({ [key]: seven(clamp((p[key]?.[0] ?? (key === 'ratios' ? 100 : 0)) + step, range)) })),
    enabled: hasDoc,
  };
}

function align(value) {
  return {
    run: (ed) => ed.session.applyPara(() => ({ alignment: value })),
    enabled: paraEditable,
    active: (ed) => !!ed.session && ed.session.paraProps()?.alignment === value,
  };
}

function lineSpacing(step) {
  return {
    run: (ed) => ed.session.applyPara((p) => ({
      lineSpacingType: 'Percent',
      lineSpacing: clamp((p.lineSpacingType === 'Percent' ? p.lineSpacing : 160) + step, LINE_RANGE),
    })),
    enabled: paraEditable,
  };
}

function zoomTo(percent) {
  return {
    run: (ed) => ed.zoomTo(percent / 100),
    enabled: hasDoc,
    active: (ed) => !!ed.session && Math.abs(ed.zoom() - percent / 100) < 0.001,
  };
}

function mark(which) {
  return {
    run: (ed) => ed.setMarks(which, !ed.session.showMarks[which]),
    enabled: hasDoc,
    active: (ed) => !!ed.session && ed.session.showMarks[which],
  };
}

function tableOp(op, options) {
  return { run: (ed) => ed.session.editTable(op, options), enabled: inTable };
}

// id → [English, Korean, definition, shortcut]
const TABLE = {
  'file:about': ['About the HWP editor', '한글 편집기 정보', { run: (ed) => ed.about() }],

  'edit:undo': ['Undo', '되돌리기', { run: (ed) => ed.session.undo(), enabled: (ed) => !!ed.session?.canUndo() }, 'Ctrl+Z'],
  'edit:redo': ['Redo', '다시 실행', { run: (ed) => ed.session.redo(), enabled: (ed) => !!ed.session?.canRedo() }, 'Ctrl+Y'],
  'edit:cut': ['Cut', '오려 두기', { run: (ed) => ed.cut(), enabled: hasSel }, 'Ctrl+X'],
  'edit:copy': ['Copy', '복사하기', { run: (ed) => ed.copy(), enabled: hasSel }, 'Ctrl+C'],
  'edit:paste': ['Paste', '붙이기', { run: (ed) => ed.paste(), enabled: hasDoc }, 'Ctrl+V'],
  'edit:delete': ['Delete', '지우기', { run: (ed) => ed.session.deleteSelection(), enabled: hasSel }, 'Delete'],
  'edit:select-all': ['Select all', '모두 선택', { run: (ed) => ed.session.selectAll(), enabled: hasDoc }, 'Ctrl+A'],
  'edit:find': ['Find…', '찾기…', { run: (ed) => ed.openFind(), enabled: hasDoc }, 'Ctrl+F'],
  'edit:find-again': ['Find next', '다시 찾기', { run: (ed) => ed.findNext(), enabled: hasDoc }, 'F3'],

  'view:zoom-in': ['Zoom in', '확대', { run: (ed) => ed.zoomBy(1), enabled: hasDoc }, 'Ctrl+='],
  'view:zoom-out': ['Zoom out', '축소', { run: (ed) => ed.zoomBy(-1), enabled: hasDoc }, 'Ctrl+-'],
  'view:zoom-fit-width': ['Fit width', '폭 맞춤', { run: (ed) => ed.fit('width'), enabled: hasDoc }],
  'view:zoom-fit-page': ['Fit page', '쪽 맞춤', { run: (ed) => ed.fit('page'), enabled: hasDoc }],
  'view:zoom-50': ['50%', '50%', zoomTo(50)],
  'view:zoom-75': ['75%', '75%', zoomTo(75)],
  'view:zoom-100': ['100%', '100%', zoomTo(100)],
  'view:zoom-125': ['125%', '125%', zoomTo(125)],
  'view:zoom-150': ['150%', '150%', zoomTo(150)],
  'view:zoom-200': ['200%', '200%', zoomTo(200)],
  'view:zoom-300': ['300%', '300%', zoomTo(300)],
  'view:zoom-500': ['500%', '500%', zoomTo(500)],
  'view:para-mark': ['Paragraph marks', '문단 부호', mark('para')],
  'view:ctrl-mark': ['Control marks', '조판 부호', mark('ctrl')],
  'view:border-transparent': ['Transparent lines', '투명 선', mark('borders')],
  'view:toolbox-format': ['Format toolbar', '서식 도구 상자', {
    run: (ed) => ed.toggleFormatBar(), active: (ed) => ed.formatBarShown(),
  }],

  'insert:image': ['Picture…', '그림…', { run: (ed) => ed.pickImage(), enabled: inBody }],

  'format:bold': ['Bold', '진하게', toggleChar('bold'), 'Ctrl+B'],
  'format:italic': ['Italic', '기울임', toggleChar('italic'), 'Ctrl+I'],
  'format:underline': ['Underline', '밑줄', toggleChar('underline'), 'Ctrl+U'],
  'format:strikethrough': ['Strikethrough', '취소선', toggleChar('strikethrough')],
  'format:superscript': ['Superscript', '위 첨자', toggleExclusive('superscript', 'subscript')],
  'format:subscript': ['Subscript', '아래 첨자', toggleExclusive('subscript', 'superscript')],
  'format:outline': ['Outline', '외곽선', {
    run: (ed) => ed.session.applyChar((p) => ({ outlineType: p.outlineType ? 0 : 1 })),
    enabled: hasDoc,
    active: (ed) => !!ed.session && !!ed.session.effectiveChar().outlineType,
  }],
  'format:emboss': ['Emboss', '양각', toggleExclusive('emboss', 'engrave')],
  'format:engrave': ['Engrave', '음각', toggleExclusive('engrave', 'emboss')],
  'format:font-size-increase': ['Larger text', '글자 크게', {
    run: (ed) => ed.session.applyChar((p) => ({ fontSize: clamp(p.fontSize + SIZE_STEP, SIZE_RANGE) })),
    enabled: hasDoc,
  }, 'Alt+Shift+E'],
  'format:font-size-decrease': ['Smaller text', '글자 작게', {
    run: (ed) => ed.session.applyChar((p) => ({ fontSize: clamp(p.fontSize - SIZE_STEP, SIZE_RANGE) })),
    enabled: hasDoc,
  }, 'Alt+Shift+R'],
  'format:char-spacing-increase': ['Wider spacing', '자간 넓게', stepAll('spacings', SPACING_STEP, SPACING_RANGE)],
  'format:char-spacing-decrease': ['Narrower spacing', '자간 좁게', stepAll('spacings', -SPACING_STEP, SPACING_RANGE)],
  'format:char-ratio-increase': ['Wider characters', '장평 넓게', stepAll('ratios', RATIO_STEP, RATIO_RANGE)],
  'format:char-ratio-decrease': ['Narrower characters', '장평 좁게', stepAll('ratios', -RATIO_STEP, RATIO_RANGE)],
  'format:align-left': ['Align left', '왼쪽 정렬', align('left')],
  'format:align-center': ['Center', '가운데 정렬', align('center')],
  'format:align-right': ['Align right', '오른쪽 정렬', align('right')],
  'format:align-justify': ['Justify', '양쪽 정렬', align('justify')],
  'format:align-distribute': ['Distribute', '배분 정렬', align('distribute')],
  'format:align-split': ['Split alignment', '나눔 정렬', align('split')],
  'format:line-spacing-increase': ['More line spacing', '줄 간격 넓게', lineSpacing(LINE_STEP)],
  'format:line-spacing-decrease': ['Less line spacing', '줄 간격 좁게', lineSpacing(-LINE_STEP)],

  'page:break': ['Page break', '쪽 나누기', { run: (ed) => ed.session.insertBreak('page'), enabled: inBody }, 'Ctrl+Enter'],
  'page:column-break': ['Column break', '단 나누기', { run: (ed) => ed.session.insertBreak('column'), enabled: inBody }, 'Ctrl+Shift+Enter'],

  'table:create': ['Table (3 × 3)', '표 만들기 (3 × 3)', { run: (ed) => ed.session.createTable(3, 3), enabled: inBody }],
  'table:insert-row-above': ['Insert row above', '위쪽에 줄 추가',
    tableOp((t) => t.doc.insertTableRow(t.sec, t.parentPara, t.ctrl, t.row, false))],
  'table:insert-row-below': ['Insert row below', '아래쪽에 줄 추가',
    tableOp((t) => t.doc.insertTableRow(t.sec, t.parentPara, t.ctrl, t.row + t.rowSpan - 1, true))],
  'table:insert-col-left': ['Insert column left', '왼쪽에 칸 추가',
    tableOp((t) => t.doc.insertTableColumn(t.sec, t.parentPara, t.ctrl, t.col, false))],
  'table:insert-col-right': ['Insert column right', '오른쪽에 칸 추가',
    tableOp((t) => t.doc.insertTableColumn(t.sec, t.parentPara, t.ctrl, t.col + t.colSpan - 1, true))],
  'table:delete-row': ['Delete row', '줄 지우기', {
    ...tableOp((t) => t.doc.deleteTableRow(t.sec, t.parentPara, t.ctrl, t.row)),
    enabled: (ed) => (ed.session?.table()?.rowCount ?? 0) > 1,
  }],
  'table:delete-col': ['Delete column', '칸 지우기', {
    ...tableOp((t) => t.doc.deleteTableColumn(t.sec, t.parentPara, t.ctrl, t.col)),
    enabled: (ed) => (ed.session?.table()?.colCount ?? 0) > 1,
  }],
  'table:split': ['Split table', '표 나누기', {
    ...tableOp((t) => t.doc.splitTable(t.sec, t.parentPara, t.ctrl, t.row), { removesTable: true }),
    enabled: (ed) => (ed.session?.table()?.row ?? 0) > 0,
  }],
  'table:attach': ['Join with next table', '표 붙이기',
    tableOp((t) => t.doc.mergeTableWithNext(t.sec, t.parentPara, t.ctrl), { removesTable: true })],
  'table:delete': ['Delete table', '표 지우기',
    tableOp((t) => t.doc.deleteTableControl(t.sec, t.parentPara, t.ctrl), { removesTable: true })],
};

// The menus, in menu-bar order: [key, English, Korean, items]; an item is a command id, "-" for
// a separator, or {en, ko, items} for a submenu. Character effects, spacing, split alignment and
// the row, column, split and join commands of tables are registered without menu items: the
// host page shows them in submenus of its own (and the format row has the common ones).
export const MENUS = [
  ['file', 'File', '파일', ['file:about']],
  ['edit', 'Edit', '편집', ['edit:undo', 'edit:redo', '-', 'edit:cut', 'edit:copy', 'edit:paste', 'edit:delete',
    '-', 'edit:select-all', '-', 'edit:find', 'edit:find-again']],
  ['view', 'View', '보기', ['view:zoom-in', 'view:zoom-out', 'view:zoom-100', 'view:zoom-fit-width', 'view:zoom-fit-page',
    { en: 'Zoom', ko: '배율', items: ['view:zoom-50', 'view:zoom-75', 'view:zoom-100', 'view:zoom-125', 'view:zoom-150',
      'view:zoom-200', 'view:zoom-300', 'view:zoom-500'] },
    '-', 'view:para-mark', 'view:ctrl-mark', 'view:border-transparent', '-', 'view:toolbox-format']],
  ['insert', 'Insert', '입력', ['insert:image', 'table:create']],
  ['format', 'Format', '서식', ['format:bold', 'format:italic', 'format:underline',
    'format:font-size-increase', 'format:font-size-decrease', '-',
    'format:align-left', 'format:align-center', 'format:align-right', 'format:align-justify', 'format:align-distribute',
    '-', 'format:line-spacing-increase', 'format:line-spacing-decrease']],
  ['page', 'Page', '쪽', ['page:break', 'page:column-break']],
  ['table', 'Table', '표', ['table:create']],
  ['tool', 'Tools', '도구', []],
];

// The icon tool bar: [command id, icon class].
export const TOOLBAR = [
  ['edit:undo', 'icon-undo'], ['edit:redo', 'icon-redo'], ['-'],
  ['edit:cut', 'icon-cut'], ['edit:copy', 'icon-copy'], ['edit:paste', 'icon-paste'], ['-'],
  ['format:bold', 'icon-bold'], ['format:italic', 'icon-italic'], ['format:underline', 'icon-underline'],
  ['format:strikethrough', 'icon-strike'], ['-'],
  ['format:align-left', 'icon-align-left'], ['format:align-center', 'icon-align-center'],
  ['format:align-right', 'icon-align-right'], ['format:align-justify', 'icon-align-justify'], ['-'],
  ['table:create', 'icon-table'], ['insert:image', 'icon-image'], ['-'],
  ['view:zoom-out', 'icon-zoom-out'], ['view:zoom-in', 'icon-zoom-in'],
];

export const COMMAND_IDS = Object.keys(TABLE);

export function hasCommand(id) { return Object.hasOwn(TABLE, id); }

export function commandLabel(id, lang) {
  const entry = TABLE[id];
  return entry ? entry[lang === 'ko' ? 1 : 0] : id;
}

export function commandShortcut(id) { return TABLE[id]?.[3] || ''; }

function safely(fn, ed, fallback) {
  try { return fn(ed); } catch { return fallback; }
}

export function isEnabled(id, ed) {
  const def = TABLE[id]?.[2];
  if (!def) return false;
  return def.enabled ? !!safely(def.enabled, ed, false) : true;
}

export function isActive(id, ed) {
  const def = TABLE[id]?.[2];
  return !!def?.active && !!safely(def.active, ed, false);
}

/** Runs command `id` when it exists and is enabled; true when it ran. Its failure propagates. */
export function dispatch(id, ed) {
  if (!isEnabled(id, ed)) return false;
  TABLE[id][2].run(ed);
  return true;
}
