// Digital signing in the real program: a drawn signature on the sample is signed visibly with a
// test .p12 through the "Digital signature" dialog, time-stamped by a local authority through the
// page server's "/tsa" relay, saved through the native Save dialog, judged by pdfsig, openssl and
// qpdf, and reopened: the banner and the Signatures panel report the signature.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { waitFor, startWithScriptedDialogs, sampleShown } from './harness.mjs';
import {
  fixtures, hasTool, P12_PASSWORD, pdfsigVerdicts, signatureParts, startAuthority, tokenOfSignature,
} from '../web/sign-support.mjs';

// A small opaque PNG standing in for the drawn signature.
const INK = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

test('sign the sample visibly with a time stamp through the dialog, reopen it and see the banner', async (t) => {
  if (!hasTool('openssl')) return t.skip('openssl is not installed');
  const authority = await startAuthority('good');
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-sign-e2e-'));
  const data = path.join(home, 'data');
  fs.mkdirSync(path.join(data, 'app.tarvo.Workbench'), { recursive: true });
  fs.writeFileSync(path.join(data, 'app.tarvo.Workbench', 'tsa.json'), JSON.stringify({ url: authority.url }));
  const s = await startWithScriptedDialogs({ env: { XDG_DATA_HOME: data } });
  const out = path.join(home, 'sample-signed.pdf');
  try {
    await sampleShown(s.t);
    await s.t.exec((ink) => {
      state.annos[0] = [{ id: nextUid(), type: 'image', x: 72, y: 300, w: 180, h: 60, dataUrl: ink, locked: true }];
      runMenu('certify');
    }, INK);
    await waitFor(() => s.t.exec(() => !!document.querySelector('#scrim #cfFile')), { what: 'the signing dialog' });
    const offered = await s.t.exec(() => ({
      timestamp: !!document.getElementById('cfTimestamp') && document.getElementById('cfTimestamp').checked,
      visible: document.getElementById('cfVisible').checked,
    }));
    assert.deepEqual(offered, { timestamp: true, visible: true }, 'the relay is set, and a drawn signature exists');

    s.answer({ save: out });
    await s.t.exec((p12, pass) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(p12)], 'signer.p12', { type: 'application/x-pkcs12' }));
      document.getElementById('cfFile').files = transfer.files;
      document.getElementById('cfPass').value = pass;
      document.getElementById('cfName').value = 'Kim Signer';
      document.querySelector('#scrim [data-act="sign"]').click();
    }, [...fs.readFileSync(path.join(fixtures, 'signer.p12'))], P12_PASSWORD);
    const toast = await waitFor(async () => {
      const text = await s.t.exec(() => document.getElementById('toast').textContent);
      return /^Signed PDF saved/.test(text) ? text : null;
    }, { what: 'the signed file', timeout: 60000 });
    assert.match(toast, /^Signed PDF saved · PAdES B-T, timestamp \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC$/);
    assert.equal(authority.queries.length, 1, 'one query went through the relay');
    assert.equal(authority.queries[0].type, 'application/timestamp-query');

    // The saved file, judged outside.
    const signed = fs.readFileSync(out);
    if (hasTool('pdfsig')) assert.deepEqual(pdfsigVerdicts(out).map((v) => [v.field, v.valid, v.whole]), [['Signature1', true, true]]);
    const { der } = signatureParts(signed);
    const { signature, token } = tokenOfSignature(der);
    fs.writeFileSync(path.join(home, 'token.der'), token);
    const imprint = (await import('node:crypto')).createHash('sha256').update(signature).digest('hex');
    const ts = spawnSync('openssl', ['ts', '-verify', '-token_in', '-in', path.join(home, 'token.der'), '-digest', imprint,
      '-CAfile', path.join(fixtures, 'ca.pem'), '-untrusted', path.join(fixtures, 'tsa.pem')], { encoding: 'utf8' });
    assert.match(ts.stdout + ts.stderr, /Verification: OK/);
    if (hasTool('qpdf')) assert.equal(spawnSync('qpdf', ['--check', out]).status, 0);

    // Reopened: the banner says so, and the panel has the card.
    s.answer({ open: [out] });
    await s.t.execAsync(async () => {
      await openFiles(desktopFiles(await window.tarvo.pickFiles({ images: false })), { here: true });
    });
    const banner = await waitFor(() => s.t.exec(() => {
      const el = document.getElementById('sigBanner');
      return el && !el.hidden ? { text: el.querySelector('.sbtext').textContent, good: el.classList.contains('good') } : null;
    }), { what: 'the signature banner', timeout: 30000 });
    assert.equal(banner.good, true);
    assert.match(banner.text, /^✔ Signed by Test Signer — signature is valid · the signer’s identity is not checked/);
    const panel = await s.t.exec(() => {
      document.getElementById('sbOpen').click();
      const cards = [...document.querySelectorAll('#scrim .sigcard')];
      return cards.map((c) => c.textContent);
    });
    assert.equal(panel.length, 1);
    assert.match(panel[0], /^✔ Valid — Signature1/);
    assert.match(panel[0], /trusted timestamp \d{4}-\d\d-\d\d/);
    assert.match(panel[0], /covers the whole file/);
  } finally {
    await s.close();
    await authority.close();
    fs.rmSync(home, { recursive: true, force: true });
  }
});
