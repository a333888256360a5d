// The interface language on the page: the language chosen at start, switching it (stored,
// menus, ribbon, the page's texts, the HWP editor) and switching back.
import test from 'node:test';
import assert from 'node:assert/strict';
import { chooseLang } from '../../web/src/lang/language.js';
import { uiContext, fakeBridge } from './workbench-ui.mjs';

test('the language at start: the stored choice, else the browser language, else English', () => {
  const CASES = [
    // [stored, browser language, chosen]
    ['ko', 'en-US', 'ko'], ['en', 'ko-KR', 'en'], [null, 'ko-KR', 'ko'], [null, 'KO', 'ko'], [null, 'ko', 'ko'],
    ['fr', 'ko', 'ko'], [null, 'kok-IN', 'en'], [null, 'en-GB', 'en'], [null, undefined, 'en'], ['', '', 'en'],
  ];
  for (const [stored, browser, want] of CASES) assert.equal(chooseLang(stored, browser), want, `${stored} ${browser}`);
});

const HWP_HOOKS = ['hwpDiscardIdleEditor', 'hwpReloadEditor'];

/** The page's static texts that the translation layer owns (the menus and ribbon are rebuilt). */
const staticTexts = (ui) => ui.run(`JSON.stringify([
  ...[...document.querySelectorAll('#rail .railtab, #selAll, #findBar button, #winCtl button, #menurow .rowbtn')]
    .map((e) => [e.textContent, e.title]),
  $('findQ').placeholder])`);

test('switching to Korean stores it, rebuilds menus and ribbon, translates the page; English restores it', () => {
  const ui = uiContext({ hooks: HWP_HOOKS });
  ui.run('trStart()');
  const english = staticTexts(ui);
  assert.equal(ui.run('LANG'), 'en');
  ui.run('setLang("ko")');
  assert.equal(ui.run('LANG'), 'ko');
  assert.equal(ui.run('localStorage.getItem("tarvo-lang")'), 'ko');
  assert.equal(ui.run('localStorage.getItem("rhwp-locale")'), 'ko');
  assert.equal(ui.run('document.documentElement.getAttribute("lang")'), 'ko');
  assert.deepEqual(ui.json('MODEL.map((m) => m.label)'), ['파일', '편집', '보기', '쪽', '주석', '서명', 'AI 도우미', '도움말']);
  assert.equal(ui.run('MENU_BY_ID.get("save").label'), '저장');
  assert.equal(ui.run('$("tabPages").textContent'), '쪽');
  assert.equal(ui.run('$("findQ").placeholder'), '문서에서 찾기');
  assert.equal(ui.run('$("findCase").title'), '대소문자 구분');
  assert.match(ui.run('$("ribbon").textContent'), /되돌리기/);
  // No HWP document: an idle editor is dropped so the next one loads in Korean.
  assert.deepEqual(ui.calls, [['hwpDiscardIdleEditor']]);
  // The same language again changes nothing; an unknown one is ignored.
  ui.run('setLang("ko"); setLang("fr")');
  assert.equal(ui.calls.length, 1);
  ui.run('setLang("en")');
  assert.equal(staticTexts(ui), english);
  assert.equal(ui.run('document.documentElement.getAttribute("lang")'), 'en');
  assert.equal(ui.run('localStorage.getItem("tarvo-lang")'), 'en');
  assert.equal(ui.run('MENU_BY_ID.get("save").label'), 'Save');
});

test('with an HWP document open the editor is reloaded in the new language', () => {
  const ui = uiContext({ hooks: HWP_HOOKS });
  ui.run('state.hwp = { name: "a.hwp" }; setLang("ko")');
  assert.deepEqual(ui.calls, [['hwpReloadEditor']]);
});

test('a stored language is the one the page starts in, menus and texts included', () => {
  const { bridge, sent } = fakeBridge();
  const ui = uiContext({ bridge, storage: { 'tarvo-lang': 'ko' }, hooks: [] });
  ui.run('startMenuBlock()');
  assert.equal(ui.run('LANG'), 'ko');
  assert.equal(sent.menus.at(-1).lang, 'ko');
  assert.equal(sent.menus.at(-1).menus[0].label, '파일');
  assert.equal(ui.run('$("tabOutline").textContent'), '책갈피');
});
