// The HWP editor's command table and the document edits behind it, on the real engine in Node:
// what a user's command does to the document, read back from the engine or from exported bytes.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { engineReady } from './rhwp-engine.mjs';
import { HwpDocument, engineFailure } from '../../web/rhwp/src/engine.js';
import { EditorSession } from '../../web/rhwp/src/session.js';
import { MENUS, TOOLBAR, COMMAND_IDS, dispatch, isEnabled, isActive, hasCommand, commandLabel } from '../../web/rhwp/src/commands.js';
import { SHORTCUTS, keyName } from '../../web/rhwp/src/input.js';

before(engineReady);

function blankSession(text = '') {
  const doc = HwpDocument.createEmpty();
  doc.createBlankDocument();
  const s = new EditorSession(doc, 'test.hwp');
  if (text) s.insertText(text);
  s.markSaved();
  return s;
}

/** The editor as the commands see it, with the view's operations recorded. */
function editor(session) {
  const calls = [];
  const record = (name) => (...args) => calls.push([name, ...args]);
  return {
    session, calls, zoom: () => 1,
    zoomTo: record('zoomTo'), zoomBy: record('zoomBy'), fit: record('fit'), setMarks: (w, on) => { session.showMarks[w] = on; },
    cut: record('cut'), copy: record('copy'), paste: record('paste'), openFind: record('openFind'), findNext: record('findNext'),
    pickImage: record('pickImage'), about: record('about'), toggleFormatBar: record('toggleFormatBar'), formatBarShown: () => true,
  };
}

const bodyText = (s) => JSON.parse(s.doc.getPageText(0)).replace(/\r\n/g, '\n').trimEnd();

test('every menu and tool bar entry names a command of the table, with labels in both languages', () => {
  const ids = [];
  const walk = (items) => items.forEach((i) => (typeof i === 'object' ? walk(i.items) : i !== '-' && ids.push(i)));
  for (const [, , , items] of MENUS) walk(items);
  for (const [id] of TOOLBAR) if (id !== '-') ids.push(id);
  for (const id of ids) assert.ok(hasCommand(id), `${id} is in the table`);
  for (const id of COMMAND_IDS) {
    assert.match(id, /^(file|edit|view|insert|format|page|table|tool):[a-z0-9-]+$/);
    assert.notEqual(commandLabel(id, 'ko'), commandLabel(id, 'en') === '' ? 'x' : '', id);
    assert.ok(commandLabel(id, 'en') && commandLabel(id, 'ko'), id);
  }
  assert.ok(MENUS.some(([key]) => key === 'tool'), 'the Tools menu exists for the host\'s extra items');
});

test('dispatch runs enabled commands only; unknown ids do nothing', () => {
  const s = blankSession('가나다');
  const ed = editor(s);
  assert.equal(dispatch('edit:no-such', ed), false);
  assert.equal(dispatch('edit:copy', ed), false, 'copy without a selection is disabled');
  assert.equal(isEnabled('edit:undo', editor(blankSession())), false, 'nothing to undo in a fresh document');
  assert.equal(isEnabled('table:insert-row-above', ed), false, 'no table around the caret');
  assert.equal(dispatch('view:zoom-150', ed), true);
  assert.deepEqual(ed.calls, [['zoomTo', 1.5]]);
  assert.equal(isEnabled('edit:paste', editor(null)), false, 'no document, no paste');
});

test('typing, a line break, and undo and redo of whole steps', () => {
  const s = blankSession();
  const ed = editor(s);
  for (const ch of '한글 문서') s.insertText(ch);
  s.splitParagraph();
  s.insertText('둘째 줄');
  assert.equal(bodyText(s), '한글 문서\n둘째 줄');
  assert.ok(s.dirty);
  assert.equal(dispatch('edit:undo', ed), true);
  assert.equal(bodyText(s), '한글 문서', 'the second line was one typing step');
  dispatch('edit:undo', ed);
  dispatch('edit:undo', ed);
  assert.equal(bodyText(s), '', 'the characters typed in one run undo together');
  assert.equal(isEnabled('edit:undo', ed), false);
  dispatch('edit:redo', ed);
  dispatch('edit:redo', ed);
  dispatch('edit:redo', ed);
  assert.equal(bodyText(s), '한글 문서\n둘째 줄');
  assert.equal(isEnabled('edit:redo', ed), false);
});

test('character formats apply to the selection and to text typed next; they survive export', () => {
  const s = blankSession('굵은 글자와 보통 글자');
  const ed = editor(s);
  s.place({ ...s.caret, para: 0, off: 0 });
  s.place({ ...s.caret, para: 0, off: 2 }, true);
  assert.equal(dispatch('format:bold', ed), true);
  assert.equal(isActive('format:bold', ed), true);
  assert.equal(s.charProps({ sec: 0, para: 0, off: 1, cell: null }).bold, true);
  assert.equal(s.charProps({ sec: 0, para: 0, off: 5, cell: null }).bold, false);
  dispatch('format:superscript', ed);
  dispatch('format:subscript', ed);
  const props = s.charProps({ sec: 0, para: 0, off: 1, cell: null });
  assert.equal(props.subscript, true);
  assert.equal(props.superscript, false, 'sub- and superscript exclude each other');
  // Without a selection the format waits for the next typed text.
  s.place({ ...s.caret, para: 0, off: s.paraLength(s.caret) });
  dispatch('format:italic', ed);
  assert.equal(isActive('format:italic', ed), true);
  s.insertText('끝');
  const end = s.paraLength(s.caret);
  assert.equal(s.charProps({ sec: 0, para: 0, off: end - 1, cell: null }).italic, true);
  assert.equal(s.charProps({ sec: 0, para: 0, off: end - 2, cell: null }).italic, false);

  const reopened = new HwpDocument(s.doc.exportHwpx());
  assert.equal(JSON.parse(reopened.getCharPropertiesAt(0, 0, 0)).bold, true);
  assert.equal(JSON.parse(reopened.getCharPropertiesAt(0, 0, 5)).bold, false);
});

test('paragraph alignment and size steps', () => {
  const s = blankSession('가운데');
  const ed = editor(s);
  dispatch('format:align-center', ed);
  assert.equal(s.paraProps().alignment, 'center');
  assert.equal(isActive('format:align-center', ed), true);
  assert.equal(isActive('format:align-left', ed), false);
  s.selectAll();
  const size = s.caretChar().fontSize;
  dispatch('format:font-size-increase', ed);
  assert.equal(s.caretChar().fontSize, size + 100);
  const spacing = s.paraProps().lineSpacing;
  dispatch('format:line-spacing-increase', ed);
  assert.equal(s.paraProps().lineSpacing, spacing + 10);
});

test('tables: create, type into a cell, add and remove rows and columns, delete', () => {
  const s = blankSession('표 앞');
  const ed = editor(s);
  s.splitParagraph();
  assert.equal(dispatch('table:create', ed), true);
  // The table is in the paragraph at the caret; put the caret into its first cell.
  const tablePara = s.caret.para;
  s.caret = { sec: 0, para: 0, off: 0, cell: { parentPara: tablePara, path: [{ controlIndex: 0, cellIndex: 0, cellParaIndex: 0 }] } };
  s.anchor = null;
  assert.equal(isEnabled('table:create', ed), false, 'no table inside a cell here');
  s.insertText('셀');
  const cellText = () => s.doc.getTextInCell(0, tablePara, 0, 0, 0, 0, 10);
  assert.equal(cellText(), '셀');
  assert.deepEqual([s.table().rowCount, s.table().colCount], [3, 3]);
  dispatch('table:insert-row-below', ed);
  dispatch('table:insert-col-right', ed);
  assert.deepEqual([s.table().rowCount, s.table().colCount], [4, 4]);
  assert.equal(cellText(), '셀', 'the first cell keeps its text');
  dispatch('table:delete-row', ed);
  dispatch('table:delete-col', ed);
  assert.deepEqual([s.table().rowCount, s.table().colCount], [3, 3]);
  dispatch('table:delete', ed);
  assert.equal(s.caret.cell, null, 'the caret left the deleted table');
  assert.throws(cellText, 'the table is gone');
  dispatch('edit:undo', ed);
  assert.deepEqual(JSON.parse(s.doc.getTableDimensions(0, tablePara, 0)), { rowCount: 3, colCount: 3, cellCount: 9 },
    'deleting the table is one undo step');
});

test('select all, copy, delete and paste keep the text', () => {
  const s = blankSession('첫째\n둘째');
  const ed = editor(s);
  dispatch('edit:select-all', ed);
  assert.equal(s.selectedText(), '첫째\n둘째');
  assert.equal(s.copy(), '첫째\n둘째');
  dispatch('edit:delete', ed);
  assert.equal(bodyText(s), '');
  s.pasteInternal();
  assert.equal(bodyText(s), '첫째\n둘째');
});

test('shortcuts name commands of the table and key presses are named alike', () => {
  assert.equal(SHORTCUTS.get('Ctrl+Z'), 'edit:undo');
  assert.equal(SHORTCUTS.get('Ctrl+Shift+Z'), 'edit:redo');
  assert.equal(SHORTCUTS.get('Ctrl+B'), 'format:bold');
  for (const id of SHORTCUTS.values()) assert.ok(hasCommand(id));
  assert.equal(keyName({ ctrlKey: true, shiftKey: true, key: 'z' }), 'Ctrl+Shift+Z');
  assert.equal(keyName({ ctrlKey: true, key: '+' }), 'Ctrl+=');
});

test('engine failures are told by their code in English and Korean', () => {
  const cases = [
    [new Uint8Array(0), 'EMPTY_FILE', /empty/, /빈 파일/],
    [new TextEncoder().encode('<!DOCTYPE html><html><body>x</body></html>'), 'HTML_FILE', /web page/, /웹 페이지/],
    [new TextEncoder().encode('just some text that is not a document'), 'UNSUPPORTED_FILE_FORMAT', /not an HWP/, /HWP\/HWPX 문서가 아닙니다/],
  ];
  for (const [bytes, code, en, ko] of cases) {
    let raw;
    try { new HwpDocument(bytes); } catch (err) { raw = err; }
    assert.ok(raw, `${code}: the engine refused`);
    assert.equal(engineFailure(raw, 'en', bytes).code, code);
    assert.match(engineFailure(raw, 'en', bytes).message, en);
    assert.match(engineFailure(raw, 'ko', bytes).message, ko);
  }
  const damaged = engineFailure('유효하지 않은 파일: 헤더 오류: FileHeader 크기 부족: 0 (최소 256)', 'en');
  assert.equal(damaged.code, 'DAMAGED_FILE');
  assert.match(damaged.message, /damaged/);
  assert.doesNotMatch(damaged.message, /[가-힣]/, 'no Korean engine text in the English message');
});

test('closing a document gives its memory back, and an engine that refuses does not fail the close', () => {
  const s = blankSession('본문');
  s.insertText(' 더');
  assert.equal(s.free(), true);
  assert.equal(s.undoStack.length, 0);
  // A call that failed inside the engine can leave the document marked as in use; the engine
  // then refuses to let it go, and what replaces the document must still open.
  const stuck = blankSession('본문');
  const engineFree = stuck.doc.free.bind(stuck.doc);
  stuck.doc.free = () => { throw new Error('attempted to take ownership of Rust value while it was borrowed'); };
  const warn = console.warn;
  console.warn = () => {};
  try {
    assert.equal(stuck.free(), false);
  } finally {
    console.warn = warn;
  }
  engineFree();
});
