import test from 'node:test';
import assert from 'node:assert/strict';
import { pageContext, evalIn } from './page-context.mjs';
import { uiContext } from './workbench-ui.mjs';

test('the page script runs in the test context and keeps its version', () => {
  const ctx = pageContext();
  assert.equal(evalIn(ctx, 'TARVO_VERSION'), '1.7.3');
});

test('the automation surface: live values, names that cannot be replaced, and the two that can', () => {
  const { run } = uiContext({ hooks: [] });
  // A value that changes is read live: MODEL is rebuilt for an HWP document.
  assert.equal(run('MODEL.length'), 8);
  run("state.hwp = { name: 'a.hwp' }; buildMenus()");
  assert.equal(run('MODEL.length'), 4);
  run('state.hwp = null; buildMenus()');
  // A page function cannot be replaced from outside: the page keeps calling its own.
  const toast = run('toast');
  run('toast = () => {}');
  assert.equal(run('toast'), toast);
  // A services member can: the command layer then runs the replacement.
  run('ran = []; saveDoc = (asNew) => ran.push(asNew); state.bytes = new Uint8Array(1); runMenu("saveAs")');
  assert.deepEqual(JSON.parse(run('JSON.stringify(ran)')), [true]);
  assert.equal(run('services.saveDoc'), run('saveDoc'));
  // The comment counter advances from outside as it does inside.
  const first = run('uid++');
  assert.equal(run('nextUid()'), first + 1);
  assert.equal(run('uid'), first + 2);
});
