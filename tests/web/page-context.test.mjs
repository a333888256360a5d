import test from 'node:test';
import assert from 'node:assert/strict';
import { pageContext, evalIn } from './page-context.mjs';

test('the page script runs in the test context and keeps its version', () => {
  const ctx = pageContext();
  assert.equal(evalIn(ctx, 'TARVO_VERSION'), '1.7.3');
});
