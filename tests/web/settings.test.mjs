import test from 'node:test';
import assert from 'node:assert/strict';
import { pageContext, evalIn } from './page-context.mjs';

const throwing = {
  getItem() { throw new Error('denied'); },
  setItem() { throw new Error('denied'); },
  removeItem() { throw new Error('denied'); },
};

function page({ stored = {}, systemDark = false, storage } = {}) {
  const store = new Map(Object.entries(stored));
  const localStorage = storage || {
    getItem: (k) => (store.has(k) ? store.get(k) : null),
    setItem: (k, v) => store.set(k, String(v)),
    removeItem: (k) => store.delete(k),
  };
  const ctx = pageContext({
    globals: { localStorage, matchMedia: (q) => ({ matches: systemDark && q.includes('dark'), addEventListener() {} }) },
  });
  return { store, run: (e) => evalIn(ctx, e) };
}

test('the theme: stored choice first, else the system; a toggle stores the other one', () => {
  const cases = [
    // stored, system dark, shown at start, stored after one toggle
    [{ 'pelmo-theme': 'dark' }, false, 'dark', 'light'],
    [{ 'pelmo-theme': 'light' }, true, 'light', 'dark'],
    [{}, true, 'dark', 'light'],
    [{}, false, 'light', 'dark'],
    [{ 'pelmo-theme': 'purple' }, false, 'light', 'dark'],
  ];
  for (const [stored, systemDark, shown, after] of cases) {
    const { store, run } = page({ stored, systemDark });
    run('applyStoredTheme()');
    assert.equal(run('currentTheme()'), shown, JSON.stringify({ stored, systemDark }));
    run('toggleTheme()');
    assert.equal(store.get('pelmo-theme'), after);
    assert.equal(run(`document.documentElement.getAttribute('data-theme')`), after);
  }
});

test('a storage that throws leaves the defaults and the page working', () => {
  const { run } = page({ storage: throwing });
  run('applyStoredTheme(); applyLayoutSettings(); readUserSettings()');
  assert.equal(run('state.flattenOnSave'), false);
  assert.equal(run('state.author'), '');
  assert.equal(run(`$('app').className`), 'app');
  run('toggleTheme()');
  assert.equal(run('currentTheme()'), 'dark');
});

test('settings read at start: flatten, author and the layout classes', () => {
  const { run } = page({
    stored: { 'tarvo-flatten': '1', 'tarvo-author': 'Min', 'tarvo-menustyle': 'classic', 'tarvo-ribfold': '1', 'tarvo-norail': '' },
  });
  run('applyLayoutSettings(); readUserSettings()');
  assert.equal(run('state.flattenOnSave'), true);
  assert.equal(run('state.author'), 'Min');
  assert.equal(run(`$('app').className`), 'app classic ribfold');
});
