// The source scan: every interface text of the page has a Korean form. It fails naming the file,
// the line and the text, and what to do about it.
import test from 'node:test';
import assert from 'node:assert/strict';
import { scanPage, moduleProblems, markupProblems, describe } from '../../tools/lang-scan.mjs';
import { translateText } from '../../web/src/lang/translate.js';
import { startsSkippedRegion } from '../../web/src/lang/regions.js';

test('every interface text of the page has a Korean form', async () => {
  const problems = await scanPage();
  assert.deepEqual(problems.map(describe), []);
});

/** The texts the scan reports for a module's source, as "line: problem text". */
const reported = (src, koKeys) => moduleProblems(src, translateText, 'x.js', new Set(koKeys))
  .map((p) => `${p.line}: ${p.problem} ${p.text}`);

test('texts that reach the page are checked whole, with sample values for their pieces', () => {
  const CASES = [
    // [source, reported]
    ["toast('Nothing like this exists');", ['1: missing Nothing like this exists']],
    ["toast('Saved ' + name);", []],
    ["toast(`Rendering ${n} page${n === 1 ? '' : 's'}…`);", []],
    ["toast('Exporting page ' + a + ' of ' + b + tag + '…', true);", []],
    ["toast(ok ? 'Form cleared' : 'Nothing to clear here');", ['1: missing Nothing to clear here']],
    ["el.textContent = 'Zoom in';\nel.title = 'A tip nobody wrote';", ['2: missing A tip nobody wrote']],
    ["el.setAttribute('placeholder', 'Type here please');", ['1: missing Type here please']],
    ["el.setAttribute('data-x', 'Some text here');", []],
    ["confirmModal('Delete pages?', 'Removes ' + n + ' page' + (n === 1 ? '' : 's') + '. Annotations are flattened first; you can undo.', go);", []],
    ["confirmModal('Delete these?', '<b>' + escHtml(name) + '</b>', go, 'Wipe');", ['1: missing Delete these?', '1: missing Wipe']],
    // A dialog: its text nodes and translated attributes, the name in bold a piece of its own.
    ["modalBox('<h3>Split document</h3><p>Save a copy of <b>' + escHtml(n) + '</b> under a new name.</p>"
      + "<input title=\"Unknown hint\"><button>Split &amp; download</button>');", ['1: missing Unknown hint']],
    ["modalBox('<h3>Nothing known</h3>', 'wide notr');", []],
    // HTML written anywhere is dialog text.
    ["const line = '<label><span>At nowhere in particular</span></label>';", ['1: missing At nowhere in particular']],
  ];
  for (const [src, want] of CASES) assert.deepEqual(reported(src), want, src);
});

test('elsewhere, English that reads as words for people counts; names, code and logs do not', () => {
  const CASES = [
    ["const SAY = { zap: 'Zapping is not available yet.' };", ['1: missing Zapping is not available yet.']],
    // A piece added to a text built up elsewhere is not a text of its own; its HTML is.
    ["s += SEP + 'Nobody checks this piece';\nhtml += '<p>Nobody wrote this either</p>';", ['2: missing Nobody wrote this either']],
    ["const SAY = { x: 'Nobody has written this.' };", ['1: missing Nobody has written this.']],
    ["const K = { a: 'fitWidth', b: 'Enter', c: 'application/pdf', d: 'M4 4h7v7H4zM13 4h7', e: 'BT /Helv 9 Tf 0 g ET' };", []],
    ["logCaught('reading the bookmarks', err); throw new Error('The file is broken somehow');", []],
    ["console.warn('Something went wrong here'); if (e.key === 'Page Down') go();", []],
    ["import { x } from './Some Module.js'; const o = { 'Some Key Here': 1 };", []],
    ["document.title = name + ' — Tarvo';", []],
    ["ctx.font = '12px Nanum Gothic'; el.style.fontFamily = 'Noto Sans KR';", []],
  ];
  for (const [src, want] of CASES) assert.deepEqual(reported(src), want, src);
});

test('texts the code writes in both languages itself need no entry; Korean-only texts are reported', () => {
  const CASES = [
    ["toast(ko ? '사진 ' + n + '장' : n + ' photos nobody translated');", []],
    ["el.textContent = uiLang() === 'ko' ? '처음대로' : 'Reset everything now';", []],
    ["const RI = { newWin: [ICON.window, 'New window shown', '새 창'] };", []],
    // A sentence with its Korean beside it is shown in English: the tables must hold it.
    ["const SAY = { zap: ['Zapping is not available yet.', '잽은 아직 없습니다.'] };", ['1: missing Zapping is not available yet.']],
    ["const RIB = [{ key: 'Sign', en: 'Protect and sign it', ko: '보호·서명' }];", []],
    ["const ITEM_KO = { save: '저장' };\nconst MENUS = [['save', 'Save the thing', run]];", []],
    ["const TIPS = { zFit: '너비 맞춤' };", ['1: korean 너비 맞춤']],
    ["el.title = '실제 크기(100%)로';", ['1: korean 실제 크기(100%)로']],
    // The same text handed over in both languages, or one text carrying both.
    ["notice(bothLanguages('한국어 안내문', 'A notice nobody translated'));", []],
    ["el.textContent = '회사 IT 관리자가 값을 넣으세요. Enter the values your IT registered.';", []],
    // Korean texts the English page turns back are fine.
    ["el.textContent = 'HWPX — 한글 문서 (.hwpx)';", []],
    // A text shown inside an element of class "notr", marked so.
    ["by.textContent = /* notr */ 'by ' + author;", []],
  ];
  for (const [src, want] of CASES) assert.deepEqual(reported(src), want, src);
  // The menu labels of ITEM_KO are covered by their ids, not by their wording.
  assert.deepEqual(reported("const MENUS = [['save', 'Save the thing', run]];", ['save']), []);
});

test("the page's markup: texts and attributes outside the regions left alone", () => {
  const html = '<!doctype html><html><body><div id="docName">Undo it now please</div><div id="pages"><i>Page text here now</i></div>'
    + '<p class="notr">Written in both</p><button title="A hint nobody wrote">Zoom in</button>'
    + '<textarea>Typed by the user</textarea><span>Unknown label text</span></body></html>';
  assert.deepEqual(markupProblems(html, translateText, startsSkippedRegion).map((p) => p.text),
    ['A hint nobody wrote', 'Unknown label text']);
});

test('the message names the file, the line, the text and where the Korean goes', () => {
  const [p] = moduleProblems("\n\ntoast('Nothing like this exists');", translateText, 'web/src/x/y.js');
  assert.equal(describe({ file: 'web/src/x/y.js', ...p }),
    'web/src/x/y.js:3: "Nothing like this exists" has no Korean form: add it to the table of its concern in '
    + 'web/src/lang/ko/ (or a pattern in web/src/lang/patterns.js for a message built from pieces)');
  const [k] = moduleProblems("el.title = '너비 맞춤';", translateText, 'web/src/x/y.js');
  assert.match(describe({ file: 'web/src/x/y.js', ...k }), /^web\/src\/x\/y\.js:1: "너비 맞춤" is written only in Korean/);
});
