// Company-protected documents in the real program, with the test helper standing in for the
// protection helper: a protected PDF picked in the Open dialog opens through the helper with the
// user's rights in force, saves protected through the native Save dialog, and its working
// folder goes when the next document opens. Without a helper the page explains itself.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startWithScriptedDialogs, tarvoBinary, waitFor } from './harness.mjs';

const HELPER = path.join(path.dirname(tarvoBinary), 'fake_mip_helper');
const GUID = '0f8fad5b-d9cb-469f-a165-70867728950e';
// The test helper's protection: a marked head, then the plain bytes.
const HEAD = '%PDF-1.7\n% /EncryptedPayload wrapper\n%%TARVO-FAKE-PAYLOAD%%\n';

async function textPdf(count) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 1; k <= count; k++) doc.addPage([300, 400]).drawText('Page ' + k, { x: 30, y: 340, size: 20, font });
  return doc.save();
}

async function protectedFile(dir, name, pages) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, Buffer.concat([Buffer.from(HEAD, 'latin1'), Buffer.from(await textPdf(pages))]));
  return file;
}

const helperEnv = (rights) => ({ TARVO_MIP_HELPER: HELPER, TARVO_MIP_CLIENT_ID: GUID, TARVO_MIP_TENANT: 'rights=' + rights.join('+') });

/** Opens `file` as a user does: picked in the native Open dialog, then opened by the page. */
async function openPicked(s, file) {
  s.answer({ open: [file] });
  // The sample shown: a page still loading its first document would send the file to a new tab.
  await waitFor(() => s.t.exec(() => typeof state === 'object' && state.sample === true && typeof openFiles === 'function'),
    { what: 'the page', timeout: 30000 });
  await s.t.exec(() => {
    window.tarvo.pickFiles({ images: false }).then((list) => openFiles(desktopFiles(list)));
  });
}

function sessionOpen(t, pages) {
  return waitFor(() => t.exec((n) => typeof state === 'object' && !!state.mip && state.numPages === n, pages),
    { what: 'the protected document', timeout: 30000 });
}

test('a protected PDF opens through the helper with its rights, saves protected, and is let go', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-mip-'));
  const s = await startWithScriptedDialogs({ env: helperEnv(['EDIT', 'PRINT']) });
  try {
    await openPicked(s, await protectedFile(dir, 'contract.pdf.ppdf', 3));
    await sessionOpen(s.t, 3);
    await waitFor(() => s.t.exec(() => $('toast').textContent.startsWith("Opened with your organization's protection (Confidential)")),
      { what: 'the opened toast' });
    const opened = await s.t.exec(() => ({
      name: state.name, perms: state.perms, mip: state.mip, crypt: state.crypt, subtitle: document.body.textContent.includes('Confidential (restricted)'),
    }));
    assert.equal(opened.name, 'contract.pdf');
    assert.deepEqual(opened.perms, { print: true, modify: true, copy: false, annotate: true, forms: true, assemble: true });
    assert.deepEqual(opened.mip.rights, ['EDIT', 'PRINT']);
    assert.equal(opened.mip.edit, true);
    assert.equal(opened.crypt, null);
    assert.ok(opened.subtitle, 'the document line shows the protection');

    // The working folder holds only the staged original; the decrypted copy is gone.
    const temp = path.join(s.t.home, 'data/app.tarvo.Workbench/mip-tmp', opened.mip.token);
    assert.deepEqual(fs.readdirSync(temp), ['contract.pdf.ppdf']);
    assert.equal(fs.statSync(temp).mode & 0o777, 0o700);

    // An export that would leave the protection behind is refused without the export right.
    const exported = await s.t.execAsync(() => download(new Uint8Array([1]), 'contract.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'));
    assert.equal(exported, false);
    assert.equal(await s.t.exec(() => $('toast').textContent),
      "Your organization's protection on this document doesn't allow exporting an unprotected copy (.docx).");

    await s.t.execAsync(async () => { runMenu('rotate'); await new Promise((r) => setTimeout(r, 50)); await reloadQueue; });
    const out = path.join(dir, 'contract saved.pdf');
    s.answer({ save: out });
    await s.t.exec(() => saveDoc(false));
    await waitFor(() => s.t.exec(() => !!document.querySelector('#scrim [data-act="replace"]')), { what: 'the save dialog' });
    assert.match(await s.t.exec(() => $('scrim').textContent), /keeps your organization's protection \(Microsoft Purview · Confidential\)/);
    await s.t.exec(() => document.querySelector('#scrim [data-act="replace"]').click());
    await waitFor(() => s.t.exec(() => $('toast').textContent.endsWith('protected like the original')), { what: 'the protected save' });
    assert.equal(await s.t.exec(() => $('toast').textContent), 'Saved ' + out + ' — protected like the original');
    assert.equal(s.asked().at(-1).name, 'contract.pdf');

    // The saved file carries the original's protection around the changed document.
    const saved = fs.readFileSync(out);
    assert.equal(saved.subarray(0, HEAD.length).toString('latin1'), HEAD);
    const payload = path.join(dir, 'payload.pdf');
    fs.writeFileSync(payload, saved.subarray(HEAD.length));
    execFileSync('qpdf', ['--check', payload]);
    const info = execFileSync('pdfinfo', ['-f', '1', '-l', '3', payload], { encoding: 'utf8' });
    assert.match(info, /^Pages:\s+3$/m);
    assert.match(info, /^Page\s+1 rot:\s+90$/m);
    assert.match(execFileSync('pdftotext', [payload, '-'], { encoding: 'utf8' }), /Page 1[\s\S]*Page 3/);
    assert.deepEqual(fs.readdirSync(temp), ['contract.pdf.ppdf'], 'the plain and protected temporaries are gone');
    assert.equal(await s.t.exec(() => isDirty()), false);

    // The next document opened in this page ends the session: the shell forgets the token and
    // its folder. (Opened from outside, it would go to a new tab of its own.)
    const plain = path.join(dir, 'plain.pdf');
    fs.writeFileSync(plain, await textPdf(1));
    await s.t.execAsync(async (p) => {
      const bytes = new Uint8Array(await (await fetch('data:application/pdf;base64,' + p)).arrayBuffer());
      await openFiles([new File([bytes], 'plain.pdf')], { here: true });
      await reloadQueue;
    }, fs.readFileSync(plain).toString('base64'));
    assert.equal(await s.t.exec(() => state.mip), null);
    await waitFor(() => !fs.existsSync(temp), { what: 'the working folder to go' });
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('read-only rights refuse a save before any dialog; without a helper the page explains', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-mip-'));
  const file = await protectedFile(dir, 'scan.ppdf', 2);
  const s = await startWithScriptedDialogs({ env: helperEnv(['PRINT']) });
  try {
    await openPicked(s, file);
    await sessionOpen(s.t, 2);
    assert.equal(await s.t.exec(() => state.name), 'scan.pdf');
    await waitFor(() => s.t.exec(() => $('toast').textContent.endsWith('· read-only')), { what: 'the opened toast' });
    assert.equal(await s.t.execAsync(() => writeDoc('scan.pdf')), false);
    assert.equal(await s.t.exec(() => $('toast').textContent),
      "Your organization's protection on this document doesn't allow saving changes or copies.");
    assert.deepEqual(s.asked().map((d) => d.kind), ['open'], 'no Save dialog was shown');
  } finally {
    await s.close();
  }
  const plain = await startWithScriptedDialogs();
  const { t } = plain;
  try {
    await openPicked(plain, file);
    await waitFor(() => t.exec(() => /Protected by your organization/.test($('scrim').textContent)), { what: 'the notice', timeout: 30000 });
    assert.match(await t.exec(() => $('scrim').textContent), /open only in Tarvo for Windows \(installer copy\) for now/);
  } finally {
    await plain.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
