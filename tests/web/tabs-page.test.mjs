// The tab strip in the page: drawn from the shell's list with names as text, its clicks and
// keys reaching the bridge, files spread over new tabs, and a fresh tab that could open nothing.
import test from 'node:test';
import assert from 'node:assert/strict';
import { uiContext, fakeBridge } from './workbench-ui.mjs';

/** A page in the shell whose bridge tab functions record their calls with the page's hooks. */
function tabPage(options = {}) {
  const { bridge } = fakeBridge();
  let ui = null;
  for (const method of ['tabNew', 'tabSelect', 'tabClose', 'tabMove', 'tabDetach', 'tabMoveToNew', 'dragGhost']) {
    bridge[method] = (...args) => {
      ui.calls.push([method, ...JSON.parse(JSON.stringify(args))]);
      return Promise.resolve(null);
    };
  }
  let pushTabs = null;
  bridge.onTabs = (cb) => { pushTabs = cb; };
  bridge.info = () => Promise.resolve({ store: false });
  ui = uiContext({ bridge, ...options });
  ui.ctx.Element.prototype.scrollIntoView ??= () => {}; // no layout here
  ui.run('startDocTabs()');
  return { ...ui, push: (list) => pushTabs(list) };
}

const flush = () => new Promise((resolve) => setImmediate(resolve));
const LIST = [
  { id: 't2', name: 'report.pdf', dirty: true, doc: true, active: false },
  { id: 't3', name: '<b>x</b>.pdf', dirty: false, doc: true, active: true },
  { id: 't5', name: '', dirty: false, doc: false, active: false },
];

test('the strip draws every tab of the list with its name as text, its state and a close cross', () => {
  const ui = tabPage();
  assert.equal(ui.$('docTabs').hidden, false);
  assert.ok(ui.$('app').classList.contains('has-tabs'));
  ui.push(LIST);
  const tabs = Array.from(ui.$('docTabs').querySelectorAll('.dtab'));
  assert.deepEqual(tabs.map((t) => [t.className, t.getAttribute('aria-selected'), t.title, t.querySelector('.nm').textContent]), [
    ['dtab dirty', 'false', 'report.pdf — unsaved', 'report.pdf'],
    ['dtab on', 'true', '<b>x</b>.pdf', '<b>x</b>.pdf'],
    ['dtab', 'false', 'New tab', 'New tab'],
  ]);
  assert.equal(ui.$('docTabs').querySelector('b'), null, 'a name never becomes markup');
  assert.ok(tabs.every((t) => t.getAttribute('role') === 'tab' && t.querySelector('.x svg')));
  assert.equal(ui.$('docTabs').querySelector('.dtadd').title, 'New tab (Ctrl+T)');

  ui.push([{ id: 't9', name: 'only.pdf', dirty: false, doc: true, active: true }]);
  assert.equal(ui.$('docTabs').querySelectorAll('.dtab').length, 1, 'each list replaces the strip');
});

test('clicks select and close tabs, the middle button closes, and a click right after a drop does nothing', async () => {
  const ui = tabPage();
  ui.push(LIST);
  const tab = (i) => ui.$('docTabs').querySelectorAll('.dtab')[i];
  const click = (el) => el.dispatchEvent(new ui.ctx.Event('click', { bubbles: true }));
  click(tab(0));
  click(tab(1)); // already shown: nothing
  click(tab(2).querySelector('.x'));
  const middle = new ui.ctx.Event('mousedown', { bubbles: true, cancelable: true });
  middle.button = 1;
  tab(0).dispatchEvent(middle);
  click(ui.$('docTabs').querySelector('.dtadd'));
  ui.run('TABDRAG.justDropped = true');
  click(tab(2));
  ui.run('TABDRAG.justDropped = false');
  await flush();
  assert.deepEqual(ui.calls, [['tabSelect', 't2'], ['tabClose', 't5'], ['tabClose', 't2'], ['tabNew']]);
  assert.ok(middle.defaultPrevented);
});

test('Ctrl+Tab and Ctrl+PageUp switch to the next and previous tab, only with two tabs or more', async () => {
  const ui = tabPage();
  const key = (key, mods = {}) => {
    const ev = new ui.ctx.Event('keydown', { bubbles: true, cancelable: true });
    Object.assign(ev, { key, ctrlKey: true, shiftKey: false, altKey: false, metaKey: false, ...mods });
    ui.ctx.document.dispatchEvent(ev);
    return ev;
  };
  ui.push(LIST);
  assert.ok(key('Tab').defaultPrevented);
  key('PageUp');
  key('Tab', { shiftKey: true });
  key('PageDown', { shiftKey: true }); // not a switching key
  ui.push([LIST[1]]);
  assert.equal(key('Tab').defaultPrevented, false);
  await flush();
  assert.deepEqual(ui.calls, [['tabSelect', 't5'], ['tabSelect', 't2'], ['tabSelect', 't2']]);
});

test('files that should not replace the document go to new tabs: documents one each, pictures together', async () => {
  const file = (name) => new File([new Uint8Array([1, 2, 3])], name);
  const cases = [
    // [what the page shows, files, opened here, new tabs]
    ['the sample', ['a.pdf', 'b.pdf', 'c.pdf'], [['a.pdf']], [['b.pdf'], ['c.pdf']]],
    ['a document', ['x.png', 'y.jpg', 'z.png'], [], [['x.png', 'y.jpg', 'z.png']]],
    ['a document', ['d.hwp', 'e.pdf', 'f.png', 'notes.txt'], [], [['d.hwp'], ['e.pdf'], ['f.png']]],
    ['the sample', ['one.pdf'], null, []],
    ['the sample', ['p.png', 'q.png'], null, []],
  ];
  for (const [shown, names, here, tabs] of cases) {
    const ui = tabPage({ hooks: ['openFilesNow'] });
    if (shown === 'the sample') ui.run('state.sample = true');
    const taken = await ui.ctx.openInTabs(names.map(file), {});
    await flush();
    assert.equal(taken, here !== null, `${shown}: ${names}`);
    if (here === null) continue;
    const openedHere = ui.calls.filter(([m]) => m === 'openFilesNow').map(([, files, opts]) => [Array.from(files, (f) => f.name), opts.here]);
    assert.deepEqual(openedHere, here.map((g) => [g, true]), `${shown}: ${names} here`);
    const newTabs = ui.calls.filter(([m]) => m === 'tabNew').map(([, recs]) => recs.map((r) => r.name));
    assert.deepEqual(newTabs, tabs, `${shown}: ${names} in new tabs`);
  }
  const ui = tabPage();
  assert.equal(await ui.ctx.openInTabs([file('a.pdf'), file('b.pdf')], { here: true }), false, 'the page\'s own use');
});

test('a fresh tab that could open nothing closes; its reason waits in local storage unless the user cancelled', async () => {
  for (const [outcome, stored] of [['error', "Couldn't open: damaged"], ['cancel', null], ['nothing', "Couldn't open a.pdf, b.pdf"]]) {
    const ui = tabPage({ pdf: false, hooks: [] });
    ui.ctx.services.openFiles = async () => {
      if (outcome === 'error') ui.run('toast("Couldn\'t open: damaged", true)');
      if (outcome === 'cancel') ui.run('state._userCancel = true');
    };
    await ui.ctx.openTabFiles([new File([], 'a.pdf'), new File([], 'b.pdf')]);
    await flush();
    assert.deepEqual(ui.calls, [['tabClose']], outcome);
    const raw = ui.ctx.localStorage.getItem('tarvo-tabmsg');
    assert.equal(raw && JSON.parse(raw).m, stored, outcome);
  }
  // A tab that holds its document afterwards stays.
  const ui = tabPage({ pdf: false, hooks: [] });
  ui.ctx.services.openFiles = async () => ui.run('state.bytes = new Uint8Array(4)');
  await ui.ctx.openTabFiles([new File([], 'a.pdf')]);
  assert.deepEqual(ui.calls, []);
});
