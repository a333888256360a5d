// The toast line, the one dialog at a time, the confirmation dialog and HTML escaping.
import test from 'node:test';
import assert from 'node:assert/strict';
import { uiContext } from './workbench-ui.mjs';

test('escHtml escapes markup characters and the double quote', () => {
  const { ctx } = uiContext();
  const cases = [
    ['plain', 'plain'],
    ['<b>bold</b>', '&lt;b&gt;bold&lt;/b&gt;'],
    ['a & b', 'a &amp; b'],
    ['say "hi"', 'say &quot;hi&quot;'],
    ['&amp;', '&amp;amp;'],
    ["it's", "it's"],
    [42, '42'],
    [null, ''],
  ];
  for (const [input, want] of cases) assert.equal(ctx.escHtml(input), want, JSON.stringify(input));
});

test('an escaped file name stays text inside a dialog and in a double-quoted attribute', () => {
  const { ctx } = uiContext();
  const name = '<b>x</b>" onclick="alert(1).pdf';
  const dlg = ctx.modalBox(`<p class="lead">${ctx.escHtml(name)}</p><input value="${ctx.escHtml(name)}">`);
  assert.equal(dlg.querySelector('.lead').textContent, name);
  assert.equal(dlg.querySelector('b'), null);
  assert.equal(dlg.querySelector('input').getAttribute('value'), name);
  assert.equal(dlg.querySelector('input').getAttribute('onclick'), null);
});

test('toasts: each shows for its own full duration; errors are kept', () => {
  const ui = uiContext();
  const el = ui.$('toast');
  ui.ctx.toast('first');
  ui.clock.advance(1000);
  ui.ctx.toast('second failed', true);
  assert.equal(el.textContent, 'second failed');
  assert.ok(el.classList.contains('err'));
  ui.clock.advance(2000); // 3000 ms after the first: its timer must not hide the second
  assert.ok(el.classList.contains('show'), 'the second toast is still shown');
  ui.clock.advance(400);
  assert.ok(!el.classList.contains('show'), 'hidden 2400 ms after its own start');
  ui.ctx.toast('plain');
  assert.ok(!el.classList.contains('err'));
  assert.equal(ui.run('state._lastErr'), 'second failed', 'a plain toast keeps the last error');
  ui.ctx.toast('long', false, 6000);
  ui.clock.advance(5000);
  assert.ok(el.classList.contains('show'));
});

test('dialogs: one at a time, _onclose once, sticky ones stay on a click beside them', () => {
  const ui = uiContext();
  const host = ui.$('scrim');
  const clickBeside = () => {
    host.dispatchEvent(Object.assign(new ui.ctx.Event('pointerdown'), {}));
    host.dispatchEvent(new ui.ctx.Event('click'));
  };
  let closed = 0;
  const a = ui.ctx.modalBox('<p>a</p>');
  a._onclose = () => { closed++; };
  ui.ctx.showModal(a);
  assert.ok(host.classList.contains('show'));
  clickBeside();
  assert.equal(closed, 1);
  assert.ok(!host.classList.contains('show'));
  assert.equal(host.children.length, 0);
  ui.ctx.closeModal();
  assert.equal(closed, 1, '_onclose runs once');

  let replacedClosed = 0;
  const b = ui.ctx.modalBox('<p>b</p>');
  b._onclose = () => { replacedClosed++; };
  ui.ctx.showModal(b);
  const c = ui.ctx.modalBox('<p>c</p>');
  ui.ctx.showModal(c);
  assert.equal(replacedClosed, 0, 'a replaced dialog does not run its _onclose');
  assert.equal(host.children.length, 1);
  assert.equal(host.firstElementChild, c);

  c.sticky = true;
  clickBeside();
  assert.equal(host.firstElementChild, c, 'a sticky dialog stays');
  c.querySelector('p').dispatchEvent(new ui.ctx.Event('click', { bubbles: true }));
  assert.equal(host.firstElementChild, c, 'a click inside never closes');
});

test('an _onclose that opens the next dialog keeps it shown', () => {
  const ui = uiContext();
  const first = ui.ctx.modalBox('<p>1</p>');
  const next = ui.ctx.modalBox('<p>2</p>');
  first._onclose = () => ui.ctx.showModal(next);
  ui.ctx.showModal(first);
  ui.ctx.closeModal();
  assert.equal(ui.$('scrim').firstElementChild, next);
  assert.ok(ui.$('scrim').classList.contains('show'));
});

test('confirmModal: Cancel dismisses, the danger button closes first and then runs', () => {
  const ui = uiContext();
  const log = [];
  const dlg = ui.ctx.confirmModal('Delete <pages>?', 'Removes <b>2</b> pages.', () => log.push(['yes', ui.$('scrim').children.length]));
  assert.equal(dlg.querySelector('h3').textContent, 'Delete <pages>?', 'the title is text');
  assert.equal(dlg.querySelector('.lead b').textContent, '2', 'the message is HTML');
  const yes = dlg.querySelector('.danger');
  assert.equal(yes.textContent, 'Delete');
  yes.click();
  assert.deepEqual(log, [['yes', 0]]);

  const other = ui.ctx.confirmModal('Reset?', 'Sure?', () => log.push('again'), 'Reset');
  assert.equal(other.querySelector('.danger').textContent, 'Reset');
  other.querySelector('[data-act="no"]').click();
  assert.deepEqual(log, [['yes', 0]]);
  assert.ok(!ui.$('scrim').classList.contains('show'));
});
