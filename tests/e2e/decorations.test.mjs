// Page decorations in the real program: page numbers and a Bates footer added through their
// dialogs, renumbered when a page is deleted, and saved as permanent page content (judged by
// pdftotext, qpdf and pdffonts).
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { saveThroughDialogs, startWithScriptedDialogs, waitFor, sampleShown } from './harness.mjs';

/** Loads a generated document whose page k reads "Body k". */
function loadPages(t, count, name) {
  return t.execAsync(async (n, file) => {
    const doc = await PDFLib.PDFDocument.create();
    const font = await doc.embedFont(PDFLib.StandardFonts.Helvetica);
    for (let k = 1; k <= n; k++) doc.addPage([420, 595]).drawText('Body ' + k, { x: 50, y: 500, size: 18, font });
    await loadBytes(await doc.save(), file);
    return state.numPages;
  }, count, name);
}

/** The text of every page as the page's renderer reads it (what the stage shows). */
function shownTexts(t) {
  return t.execAsync(async () => {
    const out = [];
    for (let k = 1; k <= state.doc.numPages; k++) {
      const page = await state.doc.getPage(k);
      out.push((await page.getTextContent()).items.map((it) => it.str).join(' '));
    }
    return out;
  });
}

const dialogOpen = (t, id) => waitFor(() => t.exec((el) => !!document.getElementById(el), id), { what: 'the dialog' });
const clickAct = (t, act) => t.exec((a) => document.querySelector(`#scrim [data-act="${a}"]`).click(), act);
const lastToast = (t) => t.exec(() => document.getElementById('toast').textContent);

test('page numbers and a Bates footer follow a deleted page and are saved as page content', async () => {
  const s = await startWithScriptedDialogs();
  const { t } = s;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-deco-e2e-'));
  try {
    await sampleShown(t);
    assert.equal(await loadPages(t, 10, 'ten.pdf'), 10);

    await t.exec(() => runMenu('numbers'));
    await dialogOpen(t, 'nmFmt');
    await t.exec(() => {
      document.getElementById('nmFmt').value = '{n} / {N}';
    });
    await clickAct(t, 'apply');
    await waitFor(async () => (await lastToast(t)) === 'Page numbers added', { what: 'the numbers' });
    let texts = await shownTexts(t);
    texts.forEach((text, k) => assert.ok(text.includes(`${k + 1} / 10`), `page ${k + 1}: ${text}`));

    await t.exec(() => runMenu('headerFooter'));
    await dialogOpen(t, 'hf_br');
    await t.exec(() => document.querySelector('#scrim [data-preset="bates"]').click());
    assert.equal(await t.exec(() => document.getElementById('hfPrefix').value), 'DOC-');
    await clickAct(t, 'apply');
    await waitFor(async () => (await lastToast(t)) === 'Header & footer added', { what: 'the footer' });

    // Delete page 4 the way a user does: select it, Delete, confirm.
    await t.exec(() => { goto(3); runMenu('delete'); });
    await waitFor(() => t.exec(() => !!document.querySelector('#scrim [data-act="yes"]')), { what: 'the delete question' });
    await clickAct(t, 'yes');
    await waitFor(() => t.exec(() => state.numPages === 9 && !operationRunning()), { what: 'the deletion' });
    texts = await shownTexts(t);
    assert.equal(texts.length, 9);
    texts.forEach((text, k) => {
      assert.ok(text.includes(`${k + 1} / 9`), `page ${k + 1} renumbered: ${text}`);
      assert.ok(text.includes('DOC-' + String(k + 1).padStart(6, '0')), `page ${k + 1} Bates: ${text}`);
    });
    assert.ok(texts[3].includes('Body 5'), 'page 4 is gone');

    // Still editable: the dialog knows the numbers are there.
    await t.exec(() => runMenu('numbers'));
    await dialogOpen(t, 'nmFmt');
    assert.equal(await t.exec(() => document.querySelector('#scrim [data-act="apply"]').textContent), 'Update');
    await clickAct(t, 'cancel');

    const out = path.join(dir, 'numbered.pdf');
    await saveThroughDialogs(s, out);
    execFileSync('qpdf', ['--check', out]);
    const text = execFileSync('pdftotext', ['-raw', out, '-'], { encoding: 'utf8' });
    for (let n = 1; n <= 9; n++) {
      assert.ok(text.includes(`${n} / 9`), `${n} / 9 in the saved file`);
      assert.ok(text.includes('DOC-00000' + n), `DOC-00000${n} in the saved file`);
    }
    const qdf = execFileSync('qpdf', ['--qdf', '--object-streams=disable', out, '-'], { maxBuffer: 1 << 26 }).toString('latin1');
    assert.equal((qdf.match(/\/Artifact BMC/g) || []).length, 9 * 2);
    assert.ok(!qdf.includes('TarvoDeco') && !qdf.includes('/TarvoNum') && !qdf.includes('/TarvoHF'));
    const fonts = execFileSync('pdffonts', [out], { encoding: 'utf8' });
    assert.match(fonts, /^Helvetica\s/m);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
