// Redaction on the page with the real text layer (PDF.js in Node): the text a rebuilt page keeps
// around the marks, marking matches as one undo step, and a failed apply that changes nothing.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { documentPage, workingBytes } from './document-context.mjs';
import { root } from './page-context.mjs';

const SECRET = fs.readFileSync(path.join(root, 'tests/fixtures/redact/secret.pdf'));

async function secretPage() {
  const page = documentPage();
  await page.run('openFiles')([new File([SECRET], 'secret.pdf')]);
  assert.equal(page.run('state.numPages'), 3);
  page.toasts.length = 0;
  return page;
}

/** keptRuns of page i under `marks`, or under the boxes of `words` (as "Find and mark" makes them). */
async function kept(page, i, { marks = [], words = [] } = {}) {
  return page.run(`(async () => {
    const pdfPage = await state.doc.getPage(${i + 1});
    const index = await pageTextIndex(${i});
    const marks = ${JSON.stringify(marks)};
    for (const w of ${JSON.stringify(words)}) marks.push(...matchMarks(index, findRegex(w))[1]);
    const content = await pdfPage.getTextContent();
    return JSON.stringify(keptRuns(content.items, pdfPage.getViewport({ scale: 1 }).transform, marks));
  })()`).then(JSON.parse);
}

test('the text a page keeps: the neighbours of a marked word, split runs, and nothing under a mark', async () => {
  const page = await secretPage();
  const all = await kept(page, 0);
  assert.deepEqual(all.map((r) => r.t), ['Agent Bob SECRETWORD Carol', 'Call 02-123-4567 today', 'Mail alice@example.com now', 'Half HIDDENHALF word', '담당 홍길동 연락']);
  const runs = await kept(page, 0, { words: ['SECRETWORD', 'alice@example.com', '홍길동'] });
  assert.deepEqual(runs.map((r) => r.t.trim()), ['Agent Bob', 'Carol', 'Call 02-123-4567 today', 'Mail', 'now', 'Half HIDDENHALF word', '담당', '연락']);
  // A horizontal run is written from its box, as tall as 0.86 of it, on its baseline.
  const carol = runs.find((r) => r.t.trim() === 'Carol');
  assert.deepEqual(carol.matrix.slice(0, 4), [1, 0, 0, -1]);
  assert.ok(Math.abs(carol.matrix[4] - carol.x0) < 1e-6 && Math.abs(carol.matrix[5] - carol.base) < 0.5);
  assert.ok(Math.abs(carol.size - 0.86 * (carol.y1 - carol.y0)) < 1e-6);
  // A mark over the middle of a word splits it; a character under the mark's edge goes with it.
  const half = (await kept(page, 0, { words: ['HIDDENHALF'] })).find((r) => r.t.startsWith('Half'));
  assert.equal(half.t.trim(), 'Half');
  const index = JSON.parse(await page.run(`pageTextIndex(0).then((ix) => JSON.stringify(textRects(ix, ix.str.indexOf('IDDENH'), ix.str.indexOf('IDDENH') + 6)))`));
  const split = (await kept(page, 0, { marks: index })).filter((r) => /Half|ALF|word/.test(r.t)).map((r) => r.t);
  assert.deepEqual(split, ['Half ', 'LF word'], 'H and A lie against the mark and go; the run splits on both sides');
});

test('text running down a turned page is kept along its own baseline', async () => {
  const page = await secretPage();
  const runs = await kept(page, 1, { words: ['ROTSECRET'] });
  assert.deepEqual(runs.map((r) => r.t.trim()), ['Rotated', 'neighbour']);
  for (const run of runs) {
    const [a, b, c, d] = run.matrix.map((v) => Math.round(v));
    assert.deepEqual([a, b, c, d], [0, 1, 1, 0], 'the baseline runs down the displayed page and the glyphs stand on it');
    assert.ok(run.y1 - run.y0 > run.x1 - run.x0, 'its box is tall');
    assert.ok(Math.abs(run.size - 0.86 * 1.14 * 14) < 0.5, 'its size is the text\'s, not the box\'s height');
  }
});

test('Mark with a query and kinds of numbers is one undo step; the dialog counts the marks', async () => {
  const page = await secretPage();
  const count = await page.run('markChosen("secretword", ["phone", "email"])');
  assert.equal(count, 3);
  assert.equal(page.run('state.history.length'), 1);
  assert.equal(page.run('JSON.stringify(redactMarks())'), '[0]');
  assert.equal(await page.run('markChosen("nothing like this", ["card"])'), 0);
  assert.equal(page.run('state.history.length'), 1, 'nothing found, no undo step');
  page.run('openRedact()');
  assert.equal(page.run('document.querySelector("#scrim .note").textContent'),
    'Draw marks by hand with the Redact tool (Comment ▸ Redact area). 3 marks on 1 page(s) so far.');
  assert.equal(page.run('document.querySelector("#scrim [data-act=apply]").disabled'), false);
  page.run('closeModal()');
});

test('a failed apply leaves the document, its marks and the undo history as they were, and says why', async () => {
  const page = await secretPage();
  await page.run('markChosen("SECRETWORD", [])');
  const before = { bytes: workingBytes(page), annos: page.run('JSON.stringify(state.annos)'), history: page.run('state.history.length') };
  page.run('services.pdfjsOpen = () => Promise.reject(new Error("renderer down"))');
  page.run('openRedact()');
  page.run('document.querySelector("#scrim [data-act=apply]").click()');
  await page.run('queueOperation(() => null)');
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(page.toasts.filter(([, err]) => err), [['Redaction failed: renderer down', true]]);
  assert.deepEqual(workingBytes(page), before.bytes);
  assert.equal(page.run('JSON.stringify(state.annos)'), before.annos);
  assert.equal(page.run('state.history.length'), before.history);
  // Nothing marked: Apply says so and changes nothing.
  page.run('state.annos = {}');
  assert.equal(await page.run('applyRedactions(true)'), false);
  assert.deepEqual(page.toasts.at(-1), ['Nothing is marked for redaction.', true]);
});
