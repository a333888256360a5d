// The menu row's tabs, the ribbon's groups and states, quick buttons, classic style, folding
// and the pop-over ribbon.
import test from 'node:test';
import assert from 'node:assert/strict';
import { uiContext, fakeBridge } from './workbench-ui.mjs';

const click = (ui, el, detail = 1) => el.dispatchEvent(Object.assign(new ui.ctx.Event('click', { bubbles: true }), { detail }));
const tab = (ui, key) => [...ui.$('tabs').children].find((el) => el.dataset.key === key);
const ribbonIds = (ui) => [...ui.$('ribbon').querySelectorAll('.rbtn[data-id]')].map((b) => b.dataset.id);
const groups = (ui) => [...ui.$('ribbon').querySelectorAll('.rgroup')].map((g) => [...g.querySelectorAll('.rbtn[data-id]')].map((b) => b.dataset.id));

function selectTab(ui, key) {
  click(ui, tab(ui, key));
}

test('the PDF ribbon tabs, with a chevron dropping each full menu', () => {
  const ui = uiContext();
  const tabs = [...ui.$('tabs').children];
  assert.deepEqual(tabs.map((t) => t.querySelector('.mname').textContent),
    ['File', 'Home', 'Comment', 'View', 'Pages', 'Protect & Sign', 'AI Assistant', 'Help']);
  assert.ok(tabs.every((t) => t.querySelector('.chev')), 'every ribbon tab has a chevron');
  assert.equal(tab(ui, 'Home').classList.contains('on'), true, 'Home is the default tab');
  assert.ok(tab(ui, 'AI').classList.contains('ai'));
  click(ui, tab(ui, 'Page').querySelector('.chev'));
  assert.equal(ui.run('MODEL[MENU_OPEN.index].key'), 'Page', "the Pages tab drops the Page menu");
  assert.equal(tab(ui, 'Page').classList.contains('on'), true, 'and becomes the selected tab');
  click(ui, tab(ui, 'Page').querySelector('.chev'));
  assert.equal(ui.run('MENU_OPEN'), null, 'a second click on an open chevron closes it');
});

test('the desktop shell: Help has no web-site button and View no full screen', () => {
  const ui = uiContext({ bridge: fakeBridge().bridge });
  selectTab(ui, 'Help');
  assert.deepEqual(groups(ui), [['guide', 'keys'], ['update', 'about']], 'the empty group is not drawn');
  selectTab(ui, 'View');
  assert.ok(!ribbonIds(ui).includes('fullscreen'));
  assert.ok(ribbonIds(ui).includes('syncScroll'));
  const web = uiContext();
  selectTab(web, 'Help');
  assert.deepEqual(groups(web), [['guide', 'keys'], ['about'], ['home']]);
});

test('button faces: short label, full title with the shortcut, states from the menu model', () => {
  const ui = uiContext({ pdf: false, bridge: fakeBridge().bridge });
  selectTab(ui, 'File');
  const btn = (id) => ui.$('ribbon').querySelector(`[data-id="${id}"]`);
  assert.equal(btn('saveAs').querySelector('.rlabel').textContent, 'Save as');
  assert.equal(btn('saveAs').title, 'Save As… (⇧Ctrl+S)');
  assert.equal(btn('merge').title, 'Append PDFs / pictures…');
  assert.equal(btn('save').disabled, true, 'no PDF: Save is disabled');
  assert.equal(btn('newTab').disabled, false, 'New tab stays enabled');
  ui.run('state.bytes = new Uint8Array(2); refreshRibbon()');
  assert.equal(btn('save').disabled, false);
  selectTab(ui, 'View');
  assert.ok(btn('vCont').classList.contains('on'));
  ui.run("state.view = 'single'; refreshRibbon()");
  assert.ok(!btn('vCont').classList.contains('on'));
  assert.ok(btn('vSingle').classList.contains('on'));
  click(ui, btn('fitWidth'));
  assert.deepEqual(ui.calls, [['setFit', 'width']]);
});

test('the selected tab survives a reload; an unknown stored tab falls back to Home', () => {
  const first = uiContext();
  selectTab(first, 'Page');
  assert.equal(first.ctx.localStorage.getItem('tarvo-ribtab'), 'Page');
  const again = uiContext({ storage: { 'tarvo-ribtab': 'Page' } });
  assert.ok(tab(again, 'Page').classList.contains('on'));
  assert.deepEqual(groups(again)[0], ['rotateL', 'rotate']);
  const stale = uiContext({ storage: { 'tarvo-ribtab': 'Gone' } });
  assert.ok(tab(stale, 'Home').classList.contains('on'));
});

test('widgets move into the ribbon with their tab and go back before a redraw', () => {
  const ui = uiContext();
  const host = ui.$('legacyHost');
  selectTab(ui, 'Comment');
  assert.ok(ui.$('ribbon').contains(ui.$('swatches')));
  assert.ok(ui.$('ribbon').contains(ui.$('penW')));
  selectTab(ui, 'View');
  assert.ok(host.contains(ui.$('swatches')), 'the swatches are back in the hidden host');
  assert.ok(ui.$('ribbon').contains(ui.$('zMode')));
  selectTab(ui, 'Home');
  assert.ok(host.contains(ui.$('zMode')));
  assert.ok(host.contains(ui.$('penW')));
});

test('quick buttons: Open, Save, Print, Undo; in HWP mode the editor prints and undoes', () => {
  const ui = uiContext();
  const quick = () => [...ui.$('qa').children].map((b) => b.dataset.id || 'editor-undo');
  assert.deepEqual(quick(), ['open', 'save', 'print', 'undo']);
  ui.run("state.hwp = { name: 'a.hwp' }; state.bytes = null; buildMenus()");
  assert.deepEqual(quick(), ['open', 'save', 'hwpPrint', 'editor-undo']);
  const undo = ui.$('qa').lastElementChild;
  assert.equal(undo.disabled, false);
  ui.ctx.services.rhClickCmd = (cmd) => ui.calls.push(['rhClickCmd', cmd]);
  click(ui, undo);
  assert.deepEqual(ui.calls, [['rhClickCmd', 'edit:undo']]);
});

test('classic style: the tabs are the menus and no ribbon groups are drawn', () => {
  const ui = uiContext();
  ui.run('setMenuStyle("classic")');
  assert.equal(ui.ctx.localStorage.getItem('tarvo-menustyle'), 'classic');
  assert.ok(ui.$('app').classList.contains('classic'));
  assert.deepEqual([...ui.$('tabs').children].map((t) => t.dataset.key), ['File', 'Edit', 'View', 'Page', 'Comment', 'Sign', 'AI', 'Help']);
  assert.equal(ui.$('ribbon').children.length, 0);
  click(ui, tab(ui, 'Edit'));
  assert.equal(ui.run('MODEL[MENU_OPEN.index].key'), 'Edit');
  click(ui, tab(ui, 'Edit'));
  assert.equal(ui.run('MENU_OPEN'), null, 'a second click closes the menu');
  ui.run('setMenuStyle("ribbon")');
  assert.ok(ui.$('ribbon').children.length > 0);
});

test('folding: stored, a tab pops the ribbon over the page, the same tab or a press outside closes it', () => {
  const ui = uiContext();
  const app = ui.$('app');
  ui.run('toggleRibbonFold()');
  assert.ok(app.classList.contains('ribfold'));
  assert.equal(ui.ctx.localStorage.getItem('tarvo-ribfold'), '1');
  selectTab(ui, 'View');
  assert.ok(app.classList.contains('ribpop'), 'the tab pops the ribbon open');
  assert.deepEqual(groups(ui)[0], ['vCont', 'vSingle', 'vSpread', 'vSpreadC']);
  assert.equal(ui.ctx.localStorage.getItem('tarvo-ribtab'), null, 'a popped tab is not stored');
  selectTab(ui, 'View');
  assert.ok(!app.classList.contains('ribpop'), 'the same tab again closes it');
  selectTab(ui, 'Home');
  ui.$('pages').dispatchEvent(new ui.ctx.Event('pointerdown', { bubbles: true }));
  assert.ok(!app.classList.contains('ribpop'), 'a press on the page closes it');
  click(ui, ui.$('ribToggle'));
  assert.ok(!app.classList.contains('ribfold'));
  assert.equal(ui.ctx.localStorage.getItem('tarvo-ribfold'), '');
  const reloaded = uiContext({ storage: { 'tarvo-ribfold': '1' } });
  reloaded.run('applyLayoutSettings()');
  assert.ok(reloaded.$('app').classList.contains('ribfold'), 'the fold survives a reload');
});

test('narrow windows: the fold button pops the ribbon instead of folding it', () => {
  const ui = uiContext({ width: 700 });
  const app = ui.$('app');
  click(ui, ui.$('ribToggle'));
  assert.ok(app.classList.contains('ribpop'));
  assert.ok(!app.classList.contains('ribfold'));
  click(ui, ui.$('ribToggle'));
  assert.ok(!app.classList.contains('ribpop'));
});

test('HWP mode without the editor: File and Help drop their menus, the AI tab shows its ribbon', () => {
  const ui = uiContext({ storage: { 'tarvo-ribtab-hwp': 'AI' } });
  ui.run("state.hwp = { name: 'a.hwp' }; state.bytes = null; buildMenus()");
  const tabs = [...ui.$('tabs').children];
  assert.deepEqual(tabs.map((t) => [t.dataset.key, t.classList.contains('drop')]),
    [['File', true], ['View', false], ['AI', false], ['Help', true]]);
  assert.deepEqual(groups(ui), [['aiChat'], ['aiSummary', 'aiTranslate', 'aiTranslateEn'], ['aiSettings']]);
  selectTab(ui, 'View');
  assert.equal(ui.ctx.localStorage.getItem('tarvo-ribtab-hwp'), 'View');
  assert.equal(ui.ctx.localStorage.getItem('tarvo-ribtab'), null, 'the PDF tab setting is left alone');
  assert.deepEqual(ribbonIds(ui), ['theme', 'styleRibbon', 'styleClassic', 'langKo', 'langEn'].filter((id) => id === 'theme'),
    'the editor-less View menu: Theme, and its submenus as drop-down buttons');
  assert.equal(ui.$('ribbon').querySelectorAll('.rbmore').length, 2);
  ui.run('state.hwp = null; state.bytes = new Uint8Array(1); buildMenus()');
  assert.ok(tab(ui, 'Home').classList.contains('on'), 'closing the HWP document returns to the PDF tab');
});

test('ribPlace measures the title bar and the menu row', () => {
  const ui = uiContext();
  Object.defineProperty(ui.$('tabbar'), 'offsetHeight', { value: 38 });
  Object.defineProperty(ui.$('menurow'), 'offsetHeight', { value: 37 });
  ui.run('ribPlace()');
  assert.equal(ui.$('app').style.getPropertyValue('--tabbar-h'), '75px');
});
