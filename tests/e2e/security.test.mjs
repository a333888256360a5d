// Password-protected PDFs in the real program: a file picked in the Open dialog asks for its
// password in the page's dialog (typed from the keyboard), its restricted commands refuse and
// offer the owner unlock, and the file saved through the native Save dialog keeps the same
// protection; reopened, it asks again. Saved files are judged by qpdf and pdftotext.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { waitFor, startWithScriptedDialogs } from './harness.mjs';

const SECURITY = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/security');

function pageReady(t) {
  return waitFor(() => t.exec(() => typeof state === 'object' && !!state.bytes && typeof openFiles === 'function'),
    { what: 'the page with its first document', timeout: 30000 });
}

/** The title of the page's open dialog, or null. */
const dialogTitle = (t) => t.exec(() => {
  const host = document.getElementById('scrim');
  return host.classList.contains('show') ? host.querySelector('h3').textContent : null;
});

async function element(t, selector) {
  return Object.values(await t.client.findElement('css selector', selector))[0];
}

/** Types `password` into the open password dialog from the keyboard and presses Enter. */
async function typePassword(t, password) {
  const field = await element(t, '#pwField');
  await t.client.elementClear(field);
  await t.client.elementSendKeys(field, password + '\uE007');
}

/** Picks files in the (scripted) Open dialog and opens them, without waiting for the open. */
function startOpen(t) {
  return t.exec(() => {
    window.__opened = null;
    window.tarvo.pickFiles({ images: false }).then((picked) => openFiles(desktopFiles(picked), { here: true }))
      .then(() => { window.__opened = 'done'; }, (e) => { window.__opened = String(e); });
    return true;
  });
}

function shownEncryption(file, password) {
  const r = spawnSync('qpdf', [`--password=${password}`, '--show-encryption', file], { encoding: 'utf8' });
  const field = (k) => Number(new RegExp(`^${k} = (-?\\d+)`, 'm').exec(r.stdout)?.[1]);
  return { R: field('R'), P: field('P'), wrong: /Incorrect password|invalid password/.test(r.stdout + r.stderr) };
}

test('open a protected PDF with its password, meet its restrictions, save it and reopen it', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-protected-'));
  try {
    const source = path.join(dir, 'locked report.pdf');
    fs.copyFileSync(path.join(SECURITY, 'r6.pdf'), source);
    const out = path.join(dir, 'locked copy.pdf');
    s.answer({ open: [source] });
    s.answer({ save: out });
    s.answer({ open: [out] });
    const { t } = s;
    await pageReady(t);

    await startOpen(t);
    await waitFor(async () => (await dialogTitle(t)) === 'Password required', { what: 'the password dialog' });
    assert.equal(await t.exec(() => document.activeElement && document.activeElement.id), 'pwField');
    await typePassword(t, 'wrong');
    await waitFor(() => t.exec(() => !!document.querySelector('#scrim .wrong:not([hidden])')), { what: 'the wrong-password line' });
    await typePassword(t, 'user6');
    await waitFor(() => t.exec(() => window.__opened === 'done' && state.name === 'locked report.pdf'), { what: 'the open' });
    const opened = await t.exec(() => ({
      perms: state.perms, subtitle: document.getElementById('docSub').textContent, toast: document.getElementById('toast').textContent,
    }));
    assert.deepEqual(opened.perms, { print: false, modify: false, copy: false, annotate: false, forms: false, assemble: false });
    assert.match(opened.subtitle, /🔒 restricted/);
    assert.match(opened.toast, /^Opened with restrictions from the author: no printing, changing the document/);

    // Restricted commands refuse: rotating asks for the owner password and changes nothing;
    // a drawing tool falls back to Select.
    const before = await t.exec(() => state.edits);
    await t.exec(() => runMenu('rotate'));
    await waitFor(async () => (await dialogTitle(t)) === 'Restricted by the author', { what: 'the owner unlock' });
    await t.client.elementClick(await element(t, '#scrim [data-act="cancel"]'));
    await t.exec(() => runMenu('tPen'));
    const refused = await t.exec(() => ({ edits: state.edits, tool: state.tool }));
    assert.deepEqual(refused, { edits: before, tool: 'select' });
    await t.client.elementClick(await element(t, '#scrim [data-act="cancel"]'));

    // Saving writes the same protection: revision 6, the same permissions, both passwords.
    await t.exec(() => saveDoc(false));
    await waitFor(() => fs.existsSync(out), { what: 'the saved file', timeout: 20000 });
    const original = shownEncryption(source, 'user6');
    assert.deepEqual(shownEncryption(out, 'user6'), { ...original, wrong: false });
    assert.deepEqual(shownEncryption(out, 'owner6'), { ...original, wrong: false });
    assert.equal(shownEncryption(out, 'nope').wrong, true);
    const check = spawnSync('qpdf', ['--password=user6', '--check', out], { encoding: 'utf8' });
    assert.ok(check.status === 0 || check.status === 3, check.stdout + check.stderr);
    const text = spawnSync('pdftotext', ['-upw', 'user6', out, '-'], { encoding: 'utf8' }).stdout;
    assert.match(text, /Encrypted fixture, first page\./);

    // Reopened, it asks again; the owner password opens it with nothing restricted.
    await startOpen(t);
    await waitFor(async () => (await dialogTitle(t)) === 'Password required', { what: 'the password dialog again' });
    await typePassword(t, 'owner6');
    await waitFor(() => t.exec(() => window.__opened === 'done' && state.name === 'locked copy.pdf'), { what: 'the reopen' });
    assert.equal(await t.exec(() => state.perms), null);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
