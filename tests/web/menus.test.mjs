// The menu model: its table, filtering by environment, running items, the native model and
// state sent to the desktop shell, and the page's own menu panels.
import test from 'node:test';
import assert from 'node:assert/strict';
import { uiContext, fakeBridge } from './workbench-ui.mjs';
import { MENUS, STYLE_ITEMS, LANG_ITEMS } from '../../web/src/commands/menu-table.js';

const ids = (items) => items.flatMap((it) => (it === '-' ? [] : it.sub ? ids(it.items) : [it.id]));

test('every id of MENUS is unique, and every accelerator is unique within a model', () => {
  const all = [...MENUS.flatMap(([, items]) => items), ...STYLE_ITEMS, ...LANG_ITEMS].filter((s) => s !== '-').map((s) => s[0]);
  assert.equal(new Set(all).size, all.length, 'ids');
  for (const [mode, setup] of [['PDF', ''], ['HWP', "state.hwp = { name: 'a.hwp' }; state.bytes = null;"]]) {
    for (const bridge of [false, true]) {
      const ui = uiContext({ bridge: bridge ? fakeBridge().bridge : null });
      ui.run(`${setup} buildMenus()`);
      const accels = ui.run('[...MENU_BY_ID.values()].map((it) => it.o.accel).filter(Boolean)');
      assert.equal(new Set(accels).size, accels.length, `${mode} mode, bridge ${bridge}: ${accels}`);
    }
  }
});

test('the menu bar is File, Edit, View, Page, Comment, Sign, AI, Help with tidy separators', () => {
  const { json } = uiContext();
  assert.deepEqual(json('MODEL.map((m) => m.key)'), ['File', 'Edit', 'View', 'Page', 'Comment', 'Sign', 'AI', 'Help']);
  for (const m of json('MODEL')) {
    const items = m.items;
    assert.notEqual(items[0], '-', `${m.key} starts with an item`);
    assert.notEqual(items[items.length - 1], '-', `${m.key} ends with an item`);
    items.forEach((it, i) => assert.ok(!(it === '-' && items[i + 1] === '-'), `${m.key}: no double separator`));
  }
  const view = json("MODEL.find((m) => m.key === 'View').items");
  const subs = view.filter((it) => it !== '-' && it.sub).map((it) => [it.sub, ids(it.items)]);
  assert.deepEqual(subs, [['Menu style', ['styleRibbon', 'styleClassic']], ['Language (언어)', ['langKo', 'langEn']]]);
});

test('items are offered by environment: web only without the bridge, desktop only with it', () => {
  const web = uiContext();
  const desk = uiContext({ bridge: fakeBridge().bridge });
  const webIds = new Set(web.run('[...MENU_BY_ID.keys()]'));
  const deskIds = new Set(desk.run('[...MENU_BY_ID.keys()]'));
  for (const id of ['home', 'fullscreen']) {
    assert.ok(webIds.has(id), `${id} in the browser`);
    assert.ok(!deskIds.has(id), `${id} not in the desktop shell`);
  }
  for (const id of ['newTab', 'newWin', 'closeTab', 'tabToWin', 'mipSetup', 'syncScroll', 'update']) {
    assert.ok(deskIds.has(id), `${id} in the desktop shell`);
    assert.ok(!webIds.has(id), `${id} not in the browser`);
  }
  assert.ok(!deskIds.has('locks') && !webIds.has('locks'), 'the Store-only item is never offered here');
  for (const id of ['hwpPdf', 'hwpPrint', 'hwpWork', 'hwpClose']) assert.ok(!deskIds.has(id), `${id} only in HWP mode`);
});

test('runMenu runs enabled items, refuses disabled ones, and lets "always" items through', () => {
  const ui = uiContext({ pdf: false, bridge: fakeBridge().bridge });
  ui.run('runMenu("save")');
  ui.run('runMenu("info")');
  ui.run('runMenu("nope")');
  assert.deepEqual(ui.calls, [], 'no PDF: Save and Info are disabled, unknown ids ignored');
  ui.run('runMenu("undo")'); // enabled only with undo steps, but it also serves text fields
  assert.deepEqual(ui.calls, [], 'undo runs but has nothing to undo: the Undo button is disabled');
  ui.run('$("bUndo").disabled = false; runMenu("undo")');
  assert.deepEqual(ui.calls, [['undo']]);
  ui.run('state.bytes = new Uint8Array(1); runMenu("save"); runMenu("saveAs"); runMenu("guide"); runMenu("keys")');
  assert.deepEqual(ui.calls.slice(1), [['saveDoc', false], ['saveDoc', true], ['openGuide'], ['openGuide', 'g-keys']]);
});

test('enabled states follow the document: move up and down, delete, copy', () => {
  const ui = uiContext({ pages: 3 });
  const on = (id) => ui.run(`itemUsable(MENU_BY_ID.get(${JSON.stringify(id)}))`);
  const cases = [
    ['state.current = 0; state.selected = new Set()', { up: false, down: true }],
    ['state.current = 1; state.selected = new Set([1])', { up: true, down: true }],
    ['state.current = 1; state.selected = new Set([0, 1])', { up: false, down: false }],
    ['state.current = 2; state.selected = new Set()', { up: true, down: false }],
    ['state.numPages = 1; state.current = 0', { delete: false }],
    ['state.numPages = 3', { delete: true, copyText: false }],
    ['state.region = { i: 0, x: 1, y: 1, w: 5, h: 5 }', { copyText: true, copy: true }],
  ];
  for (const [setup, want] of cases) {
    ui.run(setup);
    for (const [id, enabled] of Object.entries(want)) assert.equal(on(id), enabled, `${setup}: ${id}`);
  }
});

test('"copy" with no area and no focused field does nothing; in a field it copies the field', () => {
  const ui = uiContext();
  const commands = [];
  ui.ctx.document.execCommand = (c) => commands.push(c);
  ui.run('runMenu("copy")');
  assert.deepEqual([ui.calls, commands], [[], []]);
  const field = ui.ctx.document.createElement('input');
  ui.ctx.document.body.appendChild(field);
  Object.defineProperty(ui.ctx.document, 'activeElement', { value: field, configurable: true });
  ui.run('runMenu("copy")');
  assert.deepEqual(commands, ['copy']);
});

test('HWP mode: the workbench File menu around the editor, and HWP items only then', () => {
  const ui = uiContext();
  ui.run("state.hwp = { name: 'a.hwp' }; state.bytes = null; state.doc = null; buildMenus()");
  assert.deepEqual(ui.json('MODEL.map((m) => m.key)'), ['File', 'View', 'AI', 'Help']);
  const file = ui.json("MODEL.find((m) => m.key === 'File').items");
  assert.deepEqual(ids(file), ['open', 'save', 'saveAs', 'hwpPdf', 'hwpWork', 'hwpPrint', 'hwpClose', 'home']);
  assert.deepEqual(ids(ui.json("MODEL.find((m) => m.key === 'View').items")), ['theme', 'styleRibbon', 'styleClassic', 'langKo', 'langEn']);
  assert.equal(ui.run('MENU_BY_ID.has("undo")'), false, 'Ctrl+Z belongs to the editor');
  assert.equal(ui.run('itemUsable(MENU_BY_ID.get("save"))'), true, 'Save works for the HWP document');
  ui.run('runMenu("hwpPrint")');
  ui.ctx.services.hwpPrint = (...a) => ui.calls.push(['hwpPrint', ...a]);
  ui.run('runMenu("hwpPrint")');
  assert.deepEqual(ui.calls, [['hwpPrint']]);
});

test('menu labels and titles follow the interface language', () => {
  const ui = uiContext({ lang: 'ko' });
  assert.deepEqual(ui.json('MODEL.map((m) => m.label)'), ['파일', '편집', '보기', '쪽', '주석', '서명', 'AI 도우미', '도움말']);
  assert.equal(ui.run('MENU_BY_ID.get("saveAs").label'), '다른 이름으로 저장…');
  assert.equal(ui.run("MODEL.find((m) => m.key === 'View').items.find((it) => it !== '-' && it.sub).sub"), '메뉴 모양');
  assert.equal(ui.run('document.documentElement.getAttribute("lang")'), 'ko');
});

test('kbdLabel shows accelerators the Linux way', () => {
  const { ctx } = uiContext();
  const cases = [['Shift+CmdOrCtrl+=', '⇧Ctrl++'], ['CmdOrCtrl+-', 'Ctrl+−'], ['Shift+CmdOrCtrl+-', '⇧Ctrl+−'], ['CmdOrCtrl+0', 'Ctrl+0'],
    ['F4', 'F4'], ['V', 'V'], ['', ''], [undefined, '']];
  for (const [accel, want] of cases) assert.equal(ctx.kbdLabel(accel), want, String(accel));
});

test('the native menu model: language, separators, submenus, accelerators and register flags', () => {
  const { bridge, sent } = fakeBridge();
  const ui = uiContext({ bridge });
  assert.equal(sent.menus.length, 1, 'one model per build');
  const model = sent.menus[0];
  assert.equal(model.lang, 'en');
  assert.deepEqual(model.menus.map((m) => m.key), ['File', 'Edit', 'View', 'Page', 'Comment', 'Sign', 'AI', 'Help']);
  const items = model.menus.flatMap((m) => m.items);
  const byId = Object.fromEntries(items.filter((it) => it.id).map((it) => [it.id, it]));
  for (const id of ['tSelect', 'tPen', 'tText', 'tHighlight', 'tUnderline', 'tStrike', 'tMarker', 'tNote', 'tRect', 'tEllipse', 'tLine', 'tArrow']) {
    assert.equal(byId[id].register, false, `${id} (${byId[id].accel}) is not given to the native menu`);
  }
  for (const id of ['navPane', 'save', 'saveAs', 'zIn', 'rotate', 'undo', 'find']) assert.equal(byId[id].register, true, id);
  assert.equal(byId.author.register, true, 'items without an accelerator register');
  assert.equal(byId.author.accel, undefined);
  assert.deepEqual(byId.paste, { id: 'paste', label: 'Paste', accel: 'CmdOrCtrl+V', register: true, check: false, role: 'paste' });
  assert.equal(byId.vCont.check, true);
  assert.ok(items.some((it) => it.sep === true));
  const view = model.menus.find((m) => m.key === 'View');
  assert.deepEqual(view.items.filter((it) => it.items).map((it) => it.label), ['Menu style', 'Language (언어)']);
  ui.run('setMenuStyle("classic")');
  assert.equal(sent.menus.length, 2, 'a rebuild sends the model again');
});

test('the state map and its coalesced sync', () => {
  const { bridge, sent } = fakeBridge();
  const ui = uiContext({ bridge, pdf: false });
  ui.clock.advance(200);
  const before = sent.states.length;
  ui.run('syncDesktopMenu()');
  ui.clock.advance(50);
  ui.run('syncDesktopMenu()');
  ui.clock.advance(100);
  assert.equal(sent.states.length, before, 'still waiting 120 ms after the last call');
  ui.clock.advance(30);
  assert.equal(sent.states.length, before + 1, 'two calls 50 ms apart send one message');
  const st = sent.states[sent.states.length - 1];
  assert.deepEqual(st.save, { e: false, c: false });
  assert.deepEqual(st.newTab, { e: true, c: false });
  assert.deepEqual(st.undo, { e: true, c: false }, 'Undo also serves text fields');
  assert.deepEqual(st.vCont, { e: true, c: true });
  assert.deepEqual(st.tabToWin, { e: false, c: false });
  assert.equal(Object.keys(st).length, ui.run('MENU_BY_ID.size'));
  assert.ok(sent.docStates.length >= 1, 'the document report follows the state');

  ui.run("state.hwp = { name: 'a.hwp' }; buildMenus()");
  ui.clock.advance(200);
  const hwp = sent.states[sent.states.length - 1];
  assert.deepEqual(hwp.theme, { e: true, c: false });
  assert.equal(hwp.undo, undefined);
  assert.deepEqual(hwp.save, { e: true, c: false });
});

test('native menu clicks reach runMenu', () => {
  const { bridge, sent } = fakeBridge();
  const ui = uiContext({ bridge });
  ui.run('startMenuBlock()');
  assert.equal(sent.menuCallbacks.length, 1);
  sent.menuCallbacks[0]('rotateL');
  assert.deepEqual(ui.calls, [['rotate', -90]]);
  assert.equal(ui.$('menubar').hidden, true, 'the page hides its own menu bar inside the shell');
});

test('menu panels: check marks, shortcuts, disabled rows, danger, and submenus that flip left', () => {
  const ui = uiContext({ width: 800 });
  const rect = (el, r) => { el.getBoundingClientRect = () => ({ width: r.right - r.left, height: r.bottom - r.top, ...r }); };
  // A menu button near the right edge; panels are 240 px wide.
  ui.ctx.Element.prototype.__defineGetter__('offsetWidth', function () { return this.classList.contains('mpanel') ? 240 : 0; });
  ui.ctx.Element.prototype.__defineGetter__('offsetHeight', function () { return this.classList.contains('mpanel') ? 300 : 0; });
  const anchor = ui.ctx.document.createElement('button');
  ui.ctx.document.body.appendChild(anchor);
  rect(anchor, { left: 600, right: 650, top: 40, bottom: 60 });
  const view = ui.run("MODEL.findIndex((m) => m.key === 'View')");
  const panel = ui.ctx.showMenu(view, anchor, true);
  assert.equal(panel.style.left, `${800 - 240 - 4}px`, 'kept 4 px inside the window');
  assert.equal(panel.style.top, '64px', '4 px under its button');
  const row = (id) => panel.querySelector(`[data-id="${id}"]`);
  assert.equal(row('vCont').querySelector('.mcheck').textContent, '✓');
  assert.equal(row('vSingle').querySelector('.mcheck').textContent, '');
  assert.equal(row('zIn').querySelector('.mkey').textContent, 'Ctrl++');
  rect(panel, { left: 556, right: 796, top: 64, bottom: 364 });
  const sub = [...panel.querySelectorAll('.msub')][0];
  rect(sub, { left: 556, right: 796, top: 300, bottom: 320 });
  sub.click();
  const panels = [...ui.ctx.document.querySelectorAll('.mpanel')];
  assert.equal(panels.length, 2);
  assert.equal(panels[1].style.left, `${556 - 240 + 3}px`, 'the submenu opens to the left of its parent');
  assert.equal(panels[1].style.top, '295px');
  const disabled = ui.run('state.bytes = null; 0');
  assert.equal(disabled, 0);
  ui.ctx.closeMenus();
  assert.equal(ui.ctx.document.querySelectorAll('.mpanel').length, 0);
  const page = ui.run("MODEL.findIndex((m) => m.key === 'Page')");
  const pagePanel = ui.ctx.showMenu(page, anchor, false);
  assert.equal(pagePanel.querySelector('[data-id="rotate"]').disabled, true, 'no PDF: rows are disabled');
  assert.ok(pagePanel.querySelector('[data-id="delete"]').classList.contains('danger'));
  pagePanel.querySelector('[data-id="rotate"]').click(); // a disabled row's click is refused by runMenu too
  assert.deepEqual(ui.calls, []);
});

test('keys inside an open menu move, open submenus, switch menus and close', () => {
  const ui = uiContext();
  const key = (k) => { const ev = { key: k, code: k, preventDefault() {}, stopPropagation() {} }; return ui.ctx.menuKeys(ev); };
  let focused = null;
  ui.ctx.HTMLElement.prototype.focus = function () { focused = this; };
  ui.run('renderRibbon()');
  const tabs = [...ui.$('tabs').children];
  tabs[0].querySelector('.chev').dispatchEvent(Object.assign(new ui.ctx.Event('click', { bubbles: true })));
  assert.equal(ui.run('MENU_OPEN && MODEL[MENU_OPEN.index].key'), 'File');
  assert.equal(key('x'), false, 'other keys pass');
  assert.equal(key('ArrowDown'), true);
  assert.equal(focused.dataset.id, 'open', 'the first enabled row (desktop-only rows are absent here)');
  key('ArrowUp');
  assert.equal(focused.dataset.id, 'home', 'wraps to the last row');
  key('ArrowRight');
  assert.equal(ui.run('MODEL[MENU_OPEN.index].key'), 'Edit', 'the next menu');
  key('ArrowLeft');
  key('ArrowLeft');
  assert.equal(ui.run('MODEL[MENU_OPEN.index].key'), 'Help', 'wraps around');
  key('Escape');
  assert.equal(ui.run('MENU_OPEN'), null);
  assert.equal(ui.ctx.document.querySelectorAll('.mpanel').length, 0);
});
