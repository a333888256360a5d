// OCR without a display: the progress strip shared by long jobs.
import test from 'node:test';
import assert from 'node:assert/strict';
import { pageContext, evalIn } from './page-context.mjs';

test('the progress strip: one at a time, its text and fill, Cancel only once a job offers it', () => {
  const ctx = pageContext();
  const run = (expr) => evalIn(ctx, expr);
  const bar = run("ocrProgress('Comparing with <b>x</b>.pdf…', 0.1)");
  assert.equal(run("document.querySelectorAll('.progressbar').length"), 1);
  assert.equal(bar.querySelector('.pbtext').textContent, 'Comparing with <b>x</b>.pdf…');
  assert.equal(bar.querySelectorAll('b').length, 0, 'a file name is text');
  assert.equal(bar.querySelector('.pbtrack > i').style.width, '10%');
  assert.equal(bar.querySelector('button').hidden, true);
  let cancelled = 0;
  ctx.onCancel = () => { cancelled += 1; };
  const again = run("ocrProgress('Recognising page 1 of 3…', 0.456, onCancel)");
  assert.equal(again, bar, 'the same strip is reused');
  assert.equal(bar.querySelector('.pbtrack > i').style.width, '46%');
  run("ocrProgress('Recognising page 2 of 3…', 7)");
  assert.equal(bar.querySelector('.pbtrack > i').style.width, '100%');
  const cancel = bar.querySelector('button');
  assert.equal(cancel.hidden, false, 'a later update without a handler keeps Cancel');
  cancel.onclick();
  assert.equal(cancelled, 1);
  run('closeOcrProgress(); closeOcrProgress()');
  assert.equal(run("document.querySelectorAll('.progressbar').length"), 0);
});
