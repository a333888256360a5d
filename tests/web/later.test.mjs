// Features that are not built yet: a command that reaches one tells the user so in one plain
// sentence, a shell command the desktop shell does not carry out yet never shows its raw failure
// text, and every seam the page calls through `services` is there.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { uiContext, keyEvent, fakeBridge } from './workbench-ui.mjs';
import { recordToasts, root } from './page-context.mjs';

/** A page with a PDF open whose toasts are recorded; only `hooks` are replaced by recorders. */
function pageWithToasts(options = {}) {
  const ui = uiContext({ hooks: [], ...options });
  const toasts = recordToasts(ui.ctx);
  return { ...ui, toasts };
}

const press = (ui, code, mods = {}) => ui.ctx.routeKey(keyEvent(code, { ...mods, target: ui.ctx.document.body }));

test('menu items, buttons and keys of features not built yet say so in one plain sentence', () => {
  const cases = [
    // [how it is reached, sentence]
    [(ui) => ui.run('runMenu("aiSummary")'), 'The AI assistant is not available yet.'],
    [(ui) => ui.run('runMenu("slides")'), 'Slides from photos is not available yet.'],
  ];
  for (const [reach, sentence] of cases) {
    const ui = pageWithToasts();
    reach(ui);
    assert.deepEqual(ui.toasts, [[sentence, false]], sentence);
  }
});

test('a shell command that is not carried out yet shows a plain sentence, a real failure its text', async () => {
  const cases = [
    ['newTab', 'tab_new: not available in this version', 'This is not available yet.'],
    ['newWin', 'disk full', 'disk full'],
    ['closeTab', 'no such tab', 'no such tab'],
  ];
  for (const [id, failure, shown] of cases) {
    const { bridge } = fakeBridge();
    for (const method of ['tabNew', 'newWindow', 'tabClose']) bridge[method] = () => Promise.reject(failure);
    const ui = pageWithToasts({ bridge });
    ui.run(`runMenu(${JSON.stringify(id)})`);
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(ui.toasts.at(-1), [shown, true], id + ': ' + failure);
    assert.ok(!ui.toasts.some(([m]) => m.includes('not available in this version')), 'the raw text never shows');
  }
});

test('every member the page calls through services is there, and none is left undefined', () => {
  const ui = uiContext();
  const services = ui.ctx.services;
  const used = new Set();
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.name.endsWith('.js')) for (const m of fs.readFileSync(full, 'utf8').matchAll(/\bservices\.(?!js\b)(\w+)/g)) used.add(m[1]);
    }
  };
  walk(path.join(root, 'web/src'));
  for (const name of used) assert.equal(typeof services[name], 'function', name);
  for (const [name, value] of Object.entries(services)) assert.equal(typeof value, 'function', name);
});
