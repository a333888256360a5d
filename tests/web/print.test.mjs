// Printing's rules (which pages, which sheets turn, preview sizes, counted texts) and its dialog
// on the page: the scopes offered, the range field, refusals that keep the dialog, the
// permission gate, and preview failures shown inside the dialog.
import test from 'node:test';
import assert from 'node:assert/strict';
import { chosenPages, preparingText, previewCountText, previewScale, turnsOnPaper } from '../../web/src/print/print-rules.js';
import { documentPage, openBytes, textPdf } from './document-context.mjs';

test('print rules: landscape turning beyond 2 %, chosen pages ascending, preview scale, counted texts', () => {
  const turning = [[842, 595, true], [606, 600, false], [612, 600, false], [613, 600, true], [595, 842, false], [600, 600, false]];
  for (const [w, h, turned] of turning) assert.equal(turnsOnPaper(w, h), turned, `${w} × ${h}`);
  const doc = { count: 12, current: 4, selected: new Set([9, 2, 5]), rangeText: '9, 2-3, 40, x' };
  assert.deepEqual(chosenPages('all', doc), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
  assert.deepEqual(chosenPages('current', doc), [4]);
  assert.deepEqual(chosenPages('sel', doc), [2, 5, 9]);
  assert.deepEqual(chosenPages('range', doc), [1, 2, 8]);
  assert.deepEqual(chosenPages('range', { ...doc, rangeText: '99' }), []);
  assert.equal(previewScale(842, 1), 150 / 842);
  assert.equal(previewScale(100, 2), 2, 'never above 1 before the pixel ratio');
  assert.deepEqual([previewCountText(1), previewCountText(3), previewCountText(0)],
    ['Preview — 1 page to print', 'Preview — 3 pages to print', 'No valid pages']);
  assert.deepEqual([preparingText(1), preparingText(12)], ['Preparing 1 page for printing…', 'Preparing 12 pages for printing…']);
});

/** The dialog's texts as the user reads them. */
function dialogView(page) {
  return JSON.parse(page.run(`JSON.stringify((() => {
    const d = document.querySelector('#scrim .modal');
    if (!d) return null;
    return {
      title: d.querySelector('h3').textContent,
      lead: d.querySelector('.lead').textContent,
      scopes: [...d.querySelectorAll('#prScope option')].map((o) => [o.value, o.textContent, o.selected]),
      qualities: [...d.querySelectorAll('#prDpi option')].map((o) => o.textContent),
      turn: d.querySelector('#prRot').hasAttribute('checked'),
      rangeShown: !d.querySelector('#prRangeBox').hidden,
      count: (d.querySelector('.prcount') || {}).textContent,
      buttons: [...d.querySelectorAll('.acts button')].map((b) => b.textContent),
    };
  })())`));
}

const settle = () => new Promise((r) => setTimeout(r, 100));

test('the print dialog: scopes with the selection chosen first, the range field, and no valid pages', async () => {
  const page = await openBytes(documentPage(), await textPdf(12), 'twelve.pdf');
  page.run('state.current = 4; state.selected = new Set([9, 2, 5])');
  page.run('openPrint()');
  await settle();
  assert.deepEqual(dialogView(page), {
    title: 'Print',
    lead: 'Pages print as they look now, including annotations and watermarks.',
    scopes: [['all', 'All pages (12)', false], ['current', 'Current page (5)', false], ['sel', 'Selected pages (3)', true], ['range', 'Range…', false]],
    qualities: ['Standard (150 dpi)', 'High (300 dpi)'],
    turn: true,
    rangeShown: false,
    count: 'Preview — 3 pages to print',
    buttons: ['Cancel', 'Save as PDF…', 'Print…'],
  });
  assert.equal(page.run('$("prRange").placeholder'), 'e.g. 1-3, 7');
  // This DOM has no canvas: the preview's failure is shown inside the dialog, not as a toast.
  assert.match(page.run('$("prPrev").textContent'), /Couldn't show the preview: /);

  page.run('for (const o of $("prScope").options) o.selected = o.value === "range"; $("prScope").dispatchEvent(new Event("change"))');
  page.run('$("prRange").value = "40-50"; $("prRange").dispatchEvent(new Event("input"))');
  await new Promise((r) => setTimeout(r, 400));
  assert.deepEqual([dialogView(page).rangeShown, dialogView(page).count], [true, 'No valid pages']);
  page.run('document.querySelector("#scrim [data-act=\\"print\\"]").click()');
  assert.deepEqual(page.toasts.at(-1), ['No valid pages to print.', true]);
  assert.ok(dialogView(page), 'the dialog stays');
  page.run('document.querySelector("#scrim [data-act=\\"cancel\\"]").click()');
  assert.equal(dialogView(page), null);
});

test('an HWP document\'s pages: its own lead, no current page; a single selection offers no selection scope', async () => {
  const page = await openBytes(documentPage(), await textPdf(2), 'two.pdf');
  const bytes = await textPdf(3);
  page.ctx.hwpSrc = { bytes, pages: 3, name: 'doc.hwp' };
  page.run('openPrint(hwpSrc)');
  await settle();
  const view = dialogView(page);
  assert.equal(view.lead, 'The HWP pages print as they look in the editor.');
  assert.deepEqual(view.scopes.map((s) => s[1]), ['All pages (3)', 'Range…']);
  assert.equal(view.count, 'Preview — 3 pages to print');
});

test('printing is refused without the print permission, through the gate', async () => {
  const page = await openBytes(documentPage(), await textPdf(2), 'two.pdf');
  page.run('state.perms = { print: false }');
  for (const call of ['openPrint()', 'printDirect()']) {
    page.run(call);
    await settle();
    assert.equal(dialogView(page), null, call);
    assert.deepEqual(page.toasts.at(-1), ["This PDF doesn't allow printing.", true], call);
  }
  assert.equal(page.run('document.getElementById("printRoot")'), null);
});

test('a print asked for while a change runs prints the changed document', async () => {
  const page = await openBytes(documentPage(), await textPdf(2), 'two.pdf');
  const rotating = page.run('rotate(90)');
  const printed = page.run('printBytes()');
  const [, bytes] = await Promise.all([rotating, printed]);
  const { PDFDocument } = await import('pdf-lib');
  const doc = await PDFDocument.load(bytes);
  assert.equal(doc.getPage(0).getRotation().angle, 90);
});
