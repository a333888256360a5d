// Printing in the real program, printed to a PDF file through the shell's print dialog (answered
// from a script): direct printing of every page with landscape pages turned, the print dialog's
// scopes and preview, and a printed-to-file run with the chosen page count (pdfinfo).
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, waitFor, startWithScriptedDialogs, KEY, press } from './harness.mjs';

const PRINT_PDF = path.join(root, 'tests/fixtures/nav/print.pdf');

async function element(t, selector) {
  return Object.values(await t.client.findElement('css selector', selector))[0];
}

/** The program with print.pdf open, its print dialog answered from a script, and a folder for
 *  the printed files. */
async function printSession() {
  const s = await startWithScriptedDialogs({ args: [PRINT_PDF] });
  await waitFor(() => s.t.exec(() => typeof state === 'object' && state.name === 'print.pdf' && state.numPages === 12
    && !!state.pages[0] && state.pages[0].rendered), { what: 'the document', timeout: 30000 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-print-'));
  return { s, t: s.t, dir, async close() { await s.close(); fs.rmSync(dir, { recursive: true, force: true }); } };
}

/** Records, at each call of the page's print function, the print containers in the page and the
 *  pixel sizes of their sheets (the container may go again once the printing is done). */
function spyOnPrint(t) {
  return t.exec(() => {
    window.__printed = [];
    const real = window.print;
    window.print = function (...args) {
      window.__printed.push({
        roots: document.querySelectorAll('#printRoot').length,
        sheets: [...document.querySelectorAll('#printRoot .pp img')].map((img) => [img.naturalWidth, img.naturalHeight]),
      });
      return real.apply(this, args);
    };
  });
}

const pdfPages = (file) => Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);

async function printedFile(file) {
  await waitFor(() => fs.existsSync(file) && fs.statSync(file).size > 0, { what: 'the printed file', timeout: 60000 });
  return waitFor(() => { try { return pdfPages(file); } catch { return 0; } }, { what: 'a readable printed file' });
}

test('Ctrl+P prints every page; landscape pages are turned, a page 1 % wider is not', async () => {
  const p = await printSession();
  try {
    const out = path.join(p.dir, 'all.pdf');
    p.s.answer({ print: out });
    await spyOnPrint(p.t);
    await p.t.exec(() => document.activeElement && document.activeElement.blur());
    await press(p.t, 'p', KEY.CTRL);
    assert.equal(await printedFile(out), 12);
    const [{ sheets }] = await p.t.exec(() => window.__printed);
    assert.equal(sheets.length, 12);
    const tall = ([w, h]) => h > w;
    assert.ok(tall(sheets[0]) && tall(sheets[2]), `page 3 (landscape) is turned: ${sheets[2]}`);
    assert.ok(!tall(sheets[4]), `page 5, 1 % wider than high, is not turned: ${sheets[4]}`);
    // 200 dpi: an A4 page is 1654 pixels wide.
    assert.ok(Math.abs(sheets[0][0] - 1654) <= 1, `200 dpi: ${sheets[0]}`);
    assert.deepEqual(p.s.asked().map((a) => a.kind), ['print']);
  } finally {
    await p.close();
  }
});

test('the print dialog: scopes, preview of at most 8 pages, no valid range, the chosen pages printed, one container', async () => {
  const p = await printSession();
  const { t } = p;
  try {
    await spyOnPrint(t);
    await t.exec(() => runMenu('printOpts'));
    await waitFor(() => t.exec(() => !!document.querySelector('#scrim #prPrev')), { what: 'the print dialog' });
    const preview = () => t.exec(() => ({
      count: $('prPrev').querySelector('.prcount').textContent,
      pages: [...$('prPrev').querySelectorAll('figcaption')].map((c) => c.textContent),
      more: ($('prPrev').querySelector('.prmore') || {}).textContent || '',
    }));
    await waitFor(async () => (await preview()).pages.length === 8, { what: 'the preview of all pages', timeout: 30000 });
    assert.deepEqual(await preview(), { count: 'Preview — 12 pages to print', pages: ['1', '2', '3', '4', '5', '6', '7', '8'], more: '+4' });
    const scopes = await t.exec(() => [...$('prScope').options].map((o) => o.textContent));
    assert.deepEqual(scopes, ['All pages (12)', 'Current page (1)', 'Range…']);

    // A range: the field shows; a range matching no page says so and keeps the dialog.
    await t.exec(() => { $('prScope').value = 'range'; $('prScope').dispatchEvent(new Event('change')); });
    assert.equal(await t.exec(() => $('prRangeBox').hidden), false);
    await t.client.elementSendKeys(await element(t, '#prRange'), '99');
    await waitFor(async () => (await preview()).count === 'No valid pages', { what: '"No valid pages"' });
    await t.client.elementClick(await element(t, '#scrim [data-act="print"]'));
    await waitFor(() => t.exec(() => $('toast').textContent === 'No valid pages to print.'), { what: 'the refusal' });
    assert.ok(await t.exec(() => !!document.querySelector('#scrim #prPrev')), 'the dialog stays');

    // Typing a real range previews it; printing it gives a file of those pages.
    await t.exec(() => { $('prRange').value = ''; });
    await t.client.elementSendKeys(await element(t, '#prRange'), '9, 2-3');
    await waitFor(async () => JSON.stringify((await preview()).pages) === '["2","3","9"]', { what: 'the range previewed' });
    assert.equal((await preview()).count, 'Preview — 3 pages to print');
    const out = path.join(p.dir, 'range.pdf');
    p.s.answer({ print: out });
    await t.client.elementClick(await element(t, '#scrim [data-act="print"]'));
    assert.equal(await printedFile(out), 3);
    assert.equal(await t.exec(() => !!document.querySelector('#scrim .modal')), false);

    // Printing again: still exactly one print container, holding the new sheets.
    const again = path.join(p.dir, 'again.pdf');
    p.s.answer({ print: again });
    await t.exec(() => printPages([0], 150, true));
    assert.equal(await printedFile(again), 1);
    const printed = await t.exec(() => window.__printed.map((r) => [r.roots, r.sheets.length]));
    assert.deepEqual(printed, [[1, 3], [1, 1]]);
    assert.ok(await t.exec(() => document.querySelectorAll('#printRoot').length <= 1));
  } finally {
    await p.close();
  }
});

const HWP_LETTER = path.join(root, 'tests/fixtures/hwp/letter.hwp');

test('Ctrl+P with an HWP document open prints its pages as the editor draws them', async () => {
  const s = await startWithScriptedDialogs({ args: [HWP_LETTER] });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-print-hwp-'));
  try {
    const { t } = s;
    await waitFor(() => t.exec(() => !!state.hwp && state.hwp.name === 'letter.hwp' && !!state._hwpEd && $('hwpWait').hidden),
      { what: 'the HWP document in the editor', timeout: 40000 });
    await spyOnPrint(t);
    const out = path.join(dir, 'letter.pdf');
    s.answer({ print: out });
    await t.exec(() => document.activeElement && document.activeElement.blur());
    await press(t, 'p', KEY.CTRL);
    const pages = await t.exec(() => state.hwp.pages);
    assert.equal(await printedFile(out), pages);
    const [{ sheets }] = await t.exec(() => window.__printed);
    assert.equal(sheets.length, pages);
    assert.ok(sheets[0][1] > sheets[0][0], 'a portrait sheet');
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
