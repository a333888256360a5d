// The interface language on the page: the language chosen at start, switching it (stored,
// menus, ribbon, the page's texts, the HWP editor), switching back, and the guide and the About
// box it shapes.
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

/** The shortcut rows of the open guide as [menu, command, key]. */
const guideRows = (ui) => ui.json(`[...$('scrim').querySelectorAll('table.keys tbody tr')]
  .map((tr) => [...tr.children].map((td) => td.textContent))`);

test('the guide: ten sections, the shortcut table from the menu model, each accelerator once, in both languages', () => {
  const ui = uiContext({ hooks: [] });
  const scrolled = [];
  ui.ctx.Element.prototype.scrollIntoView = function () { scrolled.push(this.id); };
  ui.run('openGuide("g-keys")');
  const dlg = ui.run('$("scrim").firstElementChild');
  assert.ok(dlg.classList.contains('notr') && dlg.classList.contains('wide'));
  assert.equal(dlg.querySelector('h3').textContent, 'Using Tarvo');
  assert.deepEqual(scrolled, ['g-keys'], 'opened at the shortcut section');
  assert.equal(dlg.querySelectorAll('section').length, 10);
  const rows = guideRows(ui);
  // Every accelerator the menus offer in this environment, in menu order, once.
  const accels = ui.json(`MENUS.flatMap(([, items]) => items).filter((d) => d !== '-' && d[3] && d[3].accel
    && offered(d[3]) && !d[3].hwpOnly).map((d) => kbdLabel(d[3].accel))`);
  const unique = [...new Set(accels)];
  assert.deepEqual(rows.slice(0, unique.length).map((r) => r[2]), unique);
  assert.equal(rows.length, unique.length + 3);
  for (const row of [['File', 'Open… (PDF, pictures, HWP/HWPX, Word/Excel/PowerPoint)', 'Ctrl+O'], ['Edit', 'Find', 'Ctrl+F'], ['Page', 'Rotate clockwise', '⇧Ctrl++'], ['View', 'Zoom out', 'Ctrl+−'],
    ['Comment', 'Select', 'V'], ['View', 'Full screen', 'Ctrl+L']]) {
    assert.ok(rows.some((r) => JSON.stringify(r) === JSON.stringify(row)), JSON.stringify(row));
  }
  assert.ok(!rows.some((r) => r[2] === 'Ctrl+T'), 'New tab is the desktop app\'s');
  assert.deepEqual(rows.at(-1), ['View', 'Move the page (hand)', 'Space + drag, middle-button drag']);
  // Menu paths in the text are the menus' own words.
  assert.match(dlg.textContent, /File ▸ Open… \(PDF, pictures, HWP\/HWPX, Word\/Excel\/PowerPoint\)/);
  // Section buttons scroll to their section.
  dlg.querySelector('[data-sec="g-hwp"]').click();
  assert.deepEqual(scrolled, ['g-keys', 'g-hwp']);

  ui.run('closeModal(); setLang("ko"); openGuide()');
  const ko = ui.run('$("scrim").firstElementChild');
  assert.equal(ko.querySelector('h3').textContent, '타르보 사용 안내');
  assert.deepEqual(ui.json(`[...$('scrim').querySelectorAll('table.keys th')].map((th) => th.textContent)`), ['메뉴', '기능', '키']);
  const koRows = guideRows(ui);
  assert.equal(koRows.length, rows.length);
  assert.ok(koRows.some((r) => JSON.stringify(r) === JSON.stringify(['편집', '찾기', 'Ctrl+F'])));
  assert.match(ko.textContent, /보기 ▸ 언어 \(Language\)/);
  ko.querySelector('[data-act="close"]').click();
  assert.equal(ui.run('$("scrim").classList.contains("show")'), false);
});

test('in the desktop app the guide lists its tab shortcuts and leaves out the browser-only ones', () => {
  const { bridge } = fakeBridge();
  const ui = uiContext({ bridge, hooks: [] });
  ui.run('openGuide()');
  const keys = guideRows(ui).map((r) => r[2]);
  for (const k of ['Ctrl+T', 'Ctrl+N', 'Ctrl+W']) assert.ok(keys.includes(k), k);
  assert.ok(!keys.includes('Ctrl+L'), 'full screen is the browser\'s');
});

const COMPONENTS = [
  { name: 'pdf-lib', version: '1.17.1', license: 'MIT', url: 'https://pdf-lib.js.org', kind: 'library' },
  { name: 'odd <b>name</b>', version: '1', license: 'X', url: 'javascript:alert(1)', kind: 'library' },
  { name: 'fonts-nanum', version: '20200506-1', license: 'OFL-1.1', description: 'Nanum Korean fonts', kind: 'font' },
  { name: 'webkit2gtk-4.1', version: '2.50.6', license: 'BSD-2-clause', description: 'Web content engine library for GTK', kind: 'framework' },
];

async function aboutBox({ bridge = null, lang = 'en', list = COMPONENTS } = {}) {
  const ui = uiContext({ bridge, hooks: [] });
  if (lang !== 'en') ui.run(`setLang(${JSON.stringify(lang)})`);
  ui.ctx.fetch = async (url) => (list ? { ok: true, json: async () => ({ components: list }) } : { ok: false, status: 404 });
  await ui.run('openAbout()');
  return ui.run('$("scrim").firstElementChild');
}

test('the About box: version from the shell, the components the build lists, the framework in the desktop app', async () => {
  const { bridge } = fakeBridge();
  bridge.info = async () => ({ version: '9.9.9', os: 'linux', arch: 'x86_64', kind: 'deb', store: false, first: true });
  const desk = await aboutBox({ bridge });
  assert.ok(desk.classList.contains('notr') && desk.classList.contains('wide'));
  assert.match(desk.textContent, /Version 9\.9\.9 · desktop app/);
  const cells = [...desk.querySelectorAll('table.components tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent));
  assert.deepEqual(cells.map((c) => c[0].split('Font')[0].split('Desktop')[0]), ['pdf-lib', 'odd <b>name</b>', 'fonts-nanum', 'webkit2gtk-4.1']);
  assert.deepEqual(cells.map((c) => c.slice(1)), [['1.17.1', 'MIT'], ['1', 'X'], ['20200506-1', 'OFL-1.1'], ['2.50.6', 'BSD-2-clause']]);
  assert.match(cells[3][0], /Desktop framework · Web content engine library for GTK/);
  assert.equal(desk.querySelector('a').getAttribute('href'), 'https://pdf-lib.js.org');
  assert.equal(desk.querySelectorAll('a').length, 1, 'only web addresses become links');

  const web = await aboutBox({ lang: 'ko' });
  assert.match(web.textContent, /버전 1\.7\.3 · 웹 앱/);
  assert.equal(web.querySelector('h3').textContent, '타르보 정보');
  assert.ok(!web.textContent.includes('webkit2gtk'), 'the framework row is the desktop app\'s');

  const none = await aboutBox({ list: null });
  assert.match(none.textContent, /The component list could not be read\./);
});
