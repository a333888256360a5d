// The export commands in a page without a display: the permission they need, their dialogs,
// a missing zip library, a failure that writes nothing, and the text file of a real document.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { documentPage, fakeBridge, openBytes, textPdf } from './document-context.mjs';
import { rendererContext } from './renderer-context.mjs';

const require = createRequire(import.meta.url);
const PDF_LIB = fs.readFileSync(require.resolve('pdf-lib/dist/pdf-lib.min.js'), 'utf8');

async function pageWith(bytes, options) {
  const page = documentPage(options);
  await openBytes(page, bytes, 'report <b>.pdf');
  return page;
}

test('without the copy permission no export dialog opens and nothing is written', async () => {
  const page = await pageWith(await textPdf(2));
  const asked = [];
  page.ctx.services.allowed = (what) => { asked.push(what); return false; };
  for (const command of ['openExport', 'openPageImages', 'extractText']) await page.run(`services.${command}()`);
  assert.deepEqual(asked, ['copy', 'copy', 'copy']);
  assert.equal(page.run("document.getElementById('scrim').classList.contains('show')"), false);
  assert.deepEqual(page.bridge.saved, []);
});

test('the export dialog: layouts follow the format, selected pages are preselected when several are', async () => {
  const page = await pageWith(await textPdf(3));
  page.run('state.selected = new Set([0, 2])');
  page.run('openExport()');
  const dlg = () => page.run("document.querySelector('#scrim .modal')");
  const radios = (name) => [...dlg().querySelectorAll(`input[name="${name}"]`)].map((i) => [i.value, i.hasAttribute('checked'), i.parentNode.textContent.trim()]);
  assert.equal(dlg().querySelector('h3').textContent, 'Export to Office');
  assert.deepEqual(radios('exFormat'), [['docx', true, 'Word (.docx)'], ['xlsx', false, 'Excel (.xlsx)'], ['pptx', false, 'PowerPoint (.pptx)']]);
  assert.deepEqual(radios('exLayout').map((r) => r[0]), ['text', 'image']);
  assert.deepEqual(radios('exPages'), [['all', false, 'All pages (3)'], ['selected', true, 'Selected pages (2)']]);
  // The DOM here does not move the choice on a click: the test does, and tells the dialog.
  dlg().querySelector('input[name="exFormat"][value="docx"]').removeAttribute('checked');
  const excel = dlg().querySelector('input[name="exFormat"][value="xlsx"]');
  excel.setAttribute('checked', '');
  excel.dispatchEvent(new page.ctx.Event('change'));
  assert.deepEqual(radios('exLayout'), [['sheets', true, 'One sheet per page'], ['one', false, 'All pages in one sheet']]);
  dlg().querySelector('[data-act="cancel"]').click();

  page.run('state.selected = new Set()');
  page.run('openExport()');
  assert.deepEqual(radios('exPages'), [['all', true, 'All pages (3)'], ['selected', false, 'Selected pages (1)']]);
  page.run('closeModal()');

  page.run('state.current = 1');
  page.run('openPageImages()');
  assert.deepEqual(radios('piPages'), [['current', true, 'Current page (2)'], ['all', false, 'All pages (3)']]);
  assert.deepEqual(radios('piDpi').map((r) => [r[0], r[1]]), [['72', false], ['150', true], ['300', false]]);
  page.run('closeModal()');
});

test('a missing zip library and a failing export are reported and write nothing', async () => {
  // The zip library's script did not load: the page started without it.
  const bridge = fakeBridge();
  const noZip = rendererContext({ File, Blob, Uint8Array, ArrayBuffer, tarvo: bridge, JSZip: undefined }, [PDF_LIB]);
  await openBytes(noZip, await textPdf(2));
  assert.equal(await noZip.run("exportOffice('docx', 'text', [0])"), false);
  assert.deepEqual(noZip.toasts.at(-1), ["Export library didn't load — reload the page.", true]);
  assert.equal(await noZip.run("exportPageImages([0, 1], 'png', 150)"), false);
  assert.deepEqual(noZip.toasts.at(-1), ["Export library didn't load — reload the page.", true]);
  assert.deepEqual(bridge.saved, []);

  const page = await pageWith(await textPdf(2));
  page.ctx.services.pdfjsOpen = async () => { throw new Error('the renderer is gone'); };
  assert.equal(await page.run("exportOffice('xlsx', 'one', [0, 1])"), false);
  assert.deepEqual(page.toasts.slice(-2), [['Preparing export…', false], ['Export failed: the renderer is gone', true]]);
  assert.deepEqual(page.bridge.saved, []);
});

test('the text file: UTF-8, a header per page, named after the document', async () => {
  const page = await pageWith(await textPdf(3));
  assert.equal(await page.run('extractText()'), true);
  const [file] = page.bridge.saved;
  assert.equal(file.filename, 'report <b>.txt');
  assert.equal(new TextDecoder('utf-8', { fatal: true }).decode(file.data),
    '=== Page 1 ===\nPage 1\n\n=== Page 2 ===\nPage 2\n\n=== Page 3 ===\nPage 3\n\n');
  assert.deepEqual(page.toasts.at(-1), ['Text extracted', false]);

  // A cancelled Save dialog claims nothing.
  const cancelled = await pageWith(await textPdf(1), { bridge: fakeBridge([null]) });
  assert.equal(await cancelled.run('extractText()'), false);
  assert.notDeepEqual(cancelled.toasts.at(-1), ['Text extracted', false]);
});
