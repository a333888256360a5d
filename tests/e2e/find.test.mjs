// Find in the real program: Ctrl+F opens the bar over a real document, typing searches every
// page, Enter and Shift+Enter step through the hits with wrap-around, and Escape closes the bar.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { root, startTarvo, waitFor, sleep, KEY, press } from './harness.mjs';

const CORPUS_PDF = path.join(root, '../shared/corpus/pdf/bug1997343.pdf');
const { CTRL, SHIFT, ENTER, ESCAPE } = KEY;

/** How often `word` occurs on each page, as pdftotext reads the file. */
function pdftotextCounts(file, word, pages) {
  const counts = [];
  for (let p = 1; p <= pages; p++) {
    const text = execFileSync('pdftotext', ['-f', String(p), '-l', String(p), file, '-'], { encoding: 'utf8' });
    counts.push((text.match(new RegExp(word, 'gi')) || []).length);
  }
  return counts;
}

test('find across a real two-column PDF: typed query, "k / n" stepping over both pages, wrap-around, Escape', { skip: !fs.existsSync(CORPUS_PDF) }, async () => {
  const t = await startTarvo({ args: [CORPUS_PDF] });
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.name === 'bug1997343.pdf' && state.numPages === 2
      && !!state.pages[0] && state.pages[0].rendered), { what: 'the document', timeout: 30000 });
    const perPage = pdftotextCounts(CORPUS_PDF, 'document', 2);
    const n = perPage[0] + perPage[1];
    assert.ok(perPage[0] > 1 && perPage[1] > 0, 'hits on both pages');

    await t.exec(() => document.body.focus());
    await press(t, 'f', CTRL);
    await waitFor(() => t.exec(() => !$('findBar').hidden && document.activeElement === $('findQ')), { what: 'the find bar' });
    await t.client.elementSendKeys(Object.values(await t.client.findElement('css selector', '#findQ'))[0], 'document');
    const count = () => t.exec(() => $('findCnt').textContent);
    await waitFor(async () => (await count()) === `1 / ${n}`, { what: `"1 / ${n}"` });
    const marks = await t.exec(() => state.pages.map((p) => p.findLayer.querySelectorAll('.fmark').length));
    assert.ok(marks[0] >= perPage[0] && marks[1] >= perPage[1], `marks on both pages: ${marks}`);

    // Enter steps forward to the last hit (on page 2), then wraps to the first.
    for (let k = 2; k <= n; k++) {
      await press(t, ENTER);
      await waitFor(async () => (await count()) === `${k} / ${n}`, { what: `"${k} / ${n}"` });
    }
    const shownPage = await t.exec(() => findState.hits[findState.cur].i);
    assert.equal(shownPage, 1);
    await waitFor(() => t.exec(() => state.current === 1), { what: 'page 2 brought into view' });
    await press(t, ENTER);
    await waitFor(async () => (await count()) === `1 / ${n}`, { what: 'the wrap to the first hit' });
    // Shift+Enter steps back and wraps to the last.
    await press(t, ENTER, SHIFT);
    await waitFor(async () => (await count()) === `${n} / ${n}`, { what: 'the wrap back to the last hit' });

    // Typing a query with no match says so; Escape closes the bar and takes the marks away.
    await t.exec(() => { $('findQ').select(); });
    await t.client.elementSendKeys(Object.values(await t.client.findElement('css selector', '#findQ'))[0], 'zzqx');
    await waitFor(async () => (await count()) === 'No results', { what: '"No results"' });
    await press(t, ESCAPE);
    await sleep(100);
    const closed = await t.exec(() => ({ hidden: $('findBar').hidden, marks: document.querySelectorAll('.fmark').length, tool: state.tool }));
    assert.deepEqual(closed, { hidden: true, marks: 0, tool: 'select' });
  } finally {
    await t.close();
  }
});
