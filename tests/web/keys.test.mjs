// Accelerators matched by physical key, and the page's key routing: typing first, then dialogs,
// then menu accelerators, then the page's own keys.
import test from 'node:test';
import assert from 'node:assert/strict';
import { uiContext, keyEvent, fakeBridge } from './workbench-ui.mjs';

test('accelMatches by physical key code', () => {
  const { ctx } = uiContext();
  const cases = [
    // [accelerator, code, modifiers, key override, matches]
    ['Shift+CmdOrCtrl+=', 'Equal', { ctrl: true, shift: true }, undefined, true],
    ['Shift+CmdOrCtrl+=', 'NumpadAdd', { ctrl: true, shift: true }, undefined, true],
    ['Shift+CmdOrCtrl+=', 'Equal', { ctrl: true }, undefined, false],
    ['CmdOrCtrl+=', 'Equal', { ctrl: true }, undefined, true],
    ['CmdOrCtrl+=', 'NumpadAdd', { ctrl: true }, undefined, true],
    ['CmdOrCtrl+=', 'Equal', {}, undefined, false],
    ['CmdOrCtrl+-', 'Minus', { ctrl: true }, undefined, true],
    ['CmdOrCtrl+-', 'NumpadSubtract', { ctrl: true }, undefined, true],
    ['CmdOrCtrl+-', 'Equal', { ctrl: true }, undefined, false],
    ['Shift+CmdOrCtrl+-', 'Minus', { ctrl: true, shift: true }, '_', true],
    ['++', 'Equal', { shift: true }, '+', false], // "++" names "+" with no modifiers; Shift is not named
    ['++', 'NumpadAdd', {}, undefined, true],
    ['++', 'Equal', {}, undefined, true],
    ['CmdOrCtrl+0', 'Digit0', { ctrl: true }, undefined, true],
    ['CmdOrCtrl+0', 'Numpad0', { ctrl: true }, undefined, true],
    ['CmdOrCtrl+2', 'Digit2', { ctrl: true }, undefined, true],
    ['CmdOrCtrl+2', 'Numpad2', { ctrl: true }, undefined, true],
    ['CmdOrCtrl+2', 'Digit3', { ctrl: true }, undefined, false],
    ['CmdOrCtrl+S', 'KeyS', { ctrl: true }, undefined, true],
    ['CmdOrCtrl+S', 'KeyS', { ctrl: true }, 'ы', true], // a Cyrillic layout still presses KeyS
    ['CmdOrCtrl+S', 'KeyS', { ctrl: true, shift: true }, undefined, false],
    ['Shift+CmdOrCtrl+S', 'KeyS', { ctrl: true, shift: true }, 'S', true],
    ['CmdOrCtrl+S', 'KeyS', { ctrl: true, alt: true }, undefined, false],
    ['CmdOrCtrl+S', 'KeyS', { meta: true }, undefined, false], // Ctrl is the primary modifier here
    ['V', 'KeyV', {}, undefined, true],
    ['V', 'KeyV', {}, 'V', true],
    ['V', 'KeyV', { ctrl: true }, undefined, false],
    ['V', 'KeyV', { meta: true }, undefined, false],
    ['V', 'KeyV', { shift: true }, undefined, false],
    ['V', 'KeyB', {}, 'v', false], // a layout that puts "v" elsewhere: the physical V key counts
    ['F4', 'F4', {}, undefined, true],
    ['F4', 'F4', { ctrl: true }, undefined, false],
    ['F4', 'F5', {}, undefined, false],
  ];
  for (const [accel, code, mods, key, want] of cases) {
    const got = ctx.accelMatches(accel, keyEvent(code, { ...mods, key }));
    assert.equal(got, want, `${accel} vs ${JSON.stringify({ code, ...mods, key })}`);
  }
});

test('the key router: typing, dialogs, accelerators, zoom guard and page keys', async (t) => {
  const input = (ui) => { const el = ui.ctx.document.createElement('input'); ui.ctx.document.body.appendChild(el); return el; };
  const cases = [
    { name: 'Ctrl+S saves', code: 'KeyS', mods: { ctrl: true }, want: [['saveDoc', false]], prevented: true },
    { name: 'Ctrl+Shift+S saves as', code: 'KeyS', mods: { ctrl: true, shift: true }, want: [['saveDoc', true]], prevented: true },
    { name: 'Ctrl+S in a text field does not save', code: 'KeyS', mods: { ctrl: true }, target: input, want: [], prevented: false },
    { name: 'Ctrl+Z in a text field runs no undo', code: 'KeyZ', mods: { ctrl: true }, target: input, want: [], prevented: false },
    { name: 'a dialog swallows Ctrl+S', code: 'KeyS', mods: { ctrl: true }, dialog: true, want: [], prevented: false },
    { name: 'Ctrl+Shift+= rotates and does not zoom', code: 'Equal', mods: { ctrl: true, shift: true }, want: [['rotate', 90]], prevented: true },
    { name: 'Ctrl+= zooms in', code: 'Equal', mods: { ctrl: true }, want: [['zoomBy', 0.15]], prevented: true },
    { name: 'Ctrl with keypad plus zooms in', code: 'NumpadAdd', mods: { ctrl: true }, want: [['zoomBy', 0.15]], prevented: true },
    { name: 'Ctrl+- zooms out', code: 'Minus', mods: { ctrl: true }, want: [['zoomBy', -0.15]], prevented: true },
    { name: 'Ctrl+9 does nothing and keeps the web view from zooming', code: 'Digit9', mods: { ctrl: true }, want: [], prevented: true },
    { name: 'plain = zooms in', code: 'Equal', mods: {}, want: [['zoomBy', 0.15]], prevented: true },
    { name: 'plain - zooms out', code: 'NumpadSubtract', mods: {}, want: [['zoomBy', -0.15]], prevented: true },
    { name: 'plain V chooses Select', code: 'KeyV', mods: {}, want: [['setTool', 'select']], prevented: true },
    { name: 'plain S chooses the note', code: 'KeyS', mods: {}, want: [['setTool', 'note']], prevented: true },
    { name: 'F4 toggles the navigation pane', code: 'F4', mods: {}, want: [['toggleNavPane']], prevented: true },
    { name: 'Arrow Right turns the page', code: 'ArrowRight', key: 'ArrowRight', mods: {}, want: [['goto', 2]], prevented: true },
    { name: 'End goes to the last page', code: 'End', key: 'End', mods: {}, want: [['goto', 2]], prevented: true },
    { name: 'Escape clears and chooses Select', code: 'Escape', key: 'Escape', mods: {},
      want: [['selectAnno', null], ['clearMarquee'], ['setTool', 'select']], prevented: false },
    { name: 'no document: Arrow Right turns nothing', code: 'ArrowRight', key: 'ArrowRight', mods: {}, nopdf: true, want: [], prevented: false },
    { name: 'Delete removes the selected comment', code: 'Delete', key: 'Delete', mods: {}, anno: true, want: [['removeAnno', 1, 7]], prevented: true },
    { name: 'an HWP document keeps the page keys', code: 'ArrowRight', key: 'ArrowRight', mods: {}, hwp: true, want: [], prevented: false },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const ui = uiContext({ pdf: !c.nopdf });
      ui.run('state.current = 1');
      if (c.anno) ui.run("state.annos = { 1: [{ id: 7, type: 'note' }] }; state.selAnno = 7");
      if (c.hwp) ui.run("state.hwp = { name: 'a.hwp' }; state.bytes = null; state.doc = null; buildMenus()");
      if (c.dialog) ui.ctx.showModal(ui.ctx.modalBox('<p>x</p>'));
      const target = c.target ? c.target(ui) : ui.ctx.document.body;
      const ev = keyEvent(c.code, { ...c.mods, key: c.key, target });
      ui.ctx.routeKey(ev);
      assert.deepEqual(ui.calls, c.want);
      assert.equal(ev.prevented, c.prevented, 'default prevented');
    });
  }
});

test('Escape in a text field only leaves the field', () => {
  const ui = uiContext();
  const field = ui.ctx.document.createElement('textarea');
  ui.ctx.document.body.appendChild(field);
  let blurred = 0;
  field.blur = () => { blurred++; };
  ui.ctx.routeKey(keyEvent('Escape', { key: 'Escape', target: field }));
  assert.equal(blurred, 1);
  assert.deepEqual(ui.calls, []);
});

test('with the desktop bridge, web-only items have no accelerator; without it they do', () => {
  const desktop = uiContext({ bridge: fakeBridge().bridge });
  desktop.ctx.routeKey(keyEvent('KeyL', { ctrl: true, target: desktop.ctx.document.body }));
  assert.deepEqual(desktop.calls, [], 'Ctrl+L does nothing in the desktop shell');
  const web = uiContext();
  web.ctx.routeKey(keyEvent('KeyL', { ctrl: true, target: web.ctx.document.body }));
  assert.deepEqual(web.calls, [['toggleFullscreen']]);
});

test('disabled items do not run from the keyboard', () => {
  const ui = uiContext({ pdf: false });
  const ev = keyEvent('KeyS', { ctrl: true, target: ui.ctx.document.body });
  ui.ctx.routeKey(ev);
  assert.deepEqual(ui.calls, [], 'Save needs an open PDF');
  assert.equal(ev.prevented, true, 'the web view does not get Ctrl+S either');
});
