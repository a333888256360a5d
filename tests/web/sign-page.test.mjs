// The page's side of signing: the banner on open, the Signatures panel and the signing dialog,
// in the bundled page with a DOM. What comes from a file reaches the page as text.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PDFDocument, PDFName, degrees } from 'pdf-lib';
import { pageContext, evalIn, recordToasts } from './page-context.mjs';
import { verifySignatures } from '../../web/src/pdf/sign/verify.js';
import { appendUpdate } from '../fixtures/sign-variants.mjs';
import { fixture, hasTool, P12_PASSWORD, pdfsigVerdicts, tempDir } from './sign-support.mjs';

const dir = tempDir();
// A 1×1 red PNG standing in for a drawn signature.
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';

/** The page with a desktop bridge whose Save records what it was given, and `/tsa` answering
 *  `tsaStatus` to the dialog's probe. */
function signingPage({ tsaStatus = 404 } = {}) {
  const saved = [];
  const probes = [];
  const ctx = pageContext({
    // The runner's byte arrays, so that pdf-lib's instanceof checks hold for the page's bytes.
    globals: {
      crypto: globalThis.crypto, Uint8Array, ArrayBuffer, DataView,
      fetch: async (url, init = {}) => {
        probes.push([String(url), init.method || 'GET']);
        return new Response(null, { status: tsaStatus });
      },
      tarvo: {
        native: true,
        save: async (name, bytes) => {
          saved.push({ name, bytes: new Uint8Array(bytes) });
          return { path: path.join(dir, name) };
        },
      },
    },
  });
  const run = (expr) => evalIn(ctx, expr);
  return { ctx, run, saved, probes, toasts: recordToasts(ctx), scrim: () => ctx.document.getElementById('scrim') };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

test('the banner on open: valid, changed after signing, unsigned, and a later open winning', async () => {
  const { ctx, run } = signingPage();
  const banner = ctx.document.getElementById('sigBanner');
  const text = () => banner.querySelector('.sbtext').textContent;

  await ctx.checkSignaturesOnOpen(new Uint8Array(fixture('nss-twice.pdf')));
  assert.equal(banner.hidden, false);
  assert.ok(banner.classList.contains('good') && !banner.classList.contains('bad'));
  assert.equal(text(), '✔ All 2 signatures are valid · the signer’s identity is not checked against a list of trusted authorities');
  assert.equal(run('state.sigs.length'), 2);

  await ctx.checkSignaturesOnOpen(new Uint8Array(appendUpdate(fixture('nss.pdf'))));
  assert.ok(banner.classList.contains('bad'), 'content appended after signing is not shown as valid');
  assert.match(text(), /^⚠ Signed by Test Signer — signature is valid, but the file was changed after signing · /);

  await ctx.checkSignaturesOnOpen(new Uint8Array(fixture('base.pdf')));
  assert.equal(banner.hidden, true);
  assert.equal(run('state.sigs.length'), 0);

  // Two opens in quick succession: the second file's result stands, whatever finishes first.
  const first = ctx.checkSignaturesOnOpen(new Uint8Array(fixture('nss-twice.pdf')));
  const second = ctx.checkSignaturesOnOpen(new Uint8Array(fixture('base.pdf')));
  await Promise.all([first, second]);
  assert.equal(banner.hidden, true);
  assert.equal(run('state.sigs.length'), 0);

  run('state.edits = 1; state.savedEdits = 0');
  await ctx.checkSignaturesOnOpen(new Uint8Array(fixture('nss.pdf')));
  assert.match(text(), / \(as opened\)$/);
});

test('the Signatures panel: names, issuers, reasons and locations from the file stay text', async () => {
  const { ctx, run, scrim } = signingPage();
  const hostile = '<img src=x onerror="window.hit=1">';
  const results = await verifySignatures(new Uint8Array(fixture('cms-sha1.pdf')));
  Object.assign(results[0], { name: hostile + 'field', signer: hostile + 'signer', issuer: '<b>issuer</b>', reason: '<i>why</i>', location: '<u>where</u>' });
  ctx.state.sigs = results;
  ctx.openSigPanel();
  const panel = scrim().querySelector('.sigpanel');
  assert.ok(panel, 'the panel is shown');
  assert.equal(panel.querySelector('img, i, u'), null);
  assert.deepEqual([...panel.querySelectorAll('b')].map((b) => b.textContent), []);
  const text = panel.textContent;
  for (const s of [hostile + 'field', hostile + 'signer', '<b>issuer</b>', 'Reason: <i>why</i>', 'Location: <u>where</u>']) assert.ok(text.includes(s), s);
  assert.ok(text.includes('SHA-1 is a weak digest'), 'the weak digest is noted');
  assert.equal(run('window.hit'), undefined);
  assert.equal(panel.querySelectorAll('.sigcard.good').length, 1);

  ctx.state.sigs = [];
  ctx.openSigPanel();
  assert.equal(scrim().querySelector('.lead').textContent, 'This PDF has no digital signatures.');
});

test('the signing dialog offers the time stamp only when the relay answers, and warns on a signed file', async () => {
  // 204 from the relay; without a setting the page server answers /tsa with the page itself (200).
  for (const [status, offered] of [[204, true], [200, false], [404, false]]) {
    const { ctx, run, scrim, probes } = signingPage({ tsaStatus: status });
    run('state.bytes = new Uint8Array(4); state.name = "contract.pdf"');
    await ctx.openCertify();
    const box = scrim().querySelector('#cfTimestamp');
    assert.equal(!!box, offered, `HTTP ${status}`);
    if (box) assert.equal(box.hasAttribute('checked'), true, 'offered ticked');
    assert.deepEqual(probes, [['/tsa', 'HEAD']]);
    assert.equal(scrim().querySelector('.lead.warn'), null);
    assert.equal(scrim().querySelector('#cfVisible').hasAttribute('checked'), false, 'no drawn signature: not ticked');
  }
  const { ctx, run, scrim } = signingPage();
  run('state.bytes = new Uint8Array(4); state.sigs = [{ ok: true }]; state.annos = { 0: [{ id: 3, type: "image", x: 1, y: 1, w: 9, h: 9 }] }');
  await ctx.openCertify();
  assert.match(scrim().querySelector('.lead.warn').textContent, /already signed/);
  assert.equal(scrim().querySelector('#cfVisible').hasAttribute('checked'), true);
});

test('signing through the dialog: a wrong passphrase keeps it open, then a visible signature is saved', async (t) => {
  const { ctx, run, scrim, saved, toasts } = signingPage();
  run('state.name = "contract.pdf"');
  ctx.state.bytes = new Uint8Array(fixture('base.pdf'));
  run(`state.annos = { 0: [{ id: 5, type: "image", x: 40, y: 40, w: 120, h: 40, dataUrl: ${JSON.stringify(PNG)} }] }`);
  await ctx.openCertify();
  const dlg = scrim().querySelector('.modal');
  const button = dlg.querySelector('[data-act="sign"]');
  const p12 = fixture('signer.p12');
  const file = { name: 'signer.p12', arrayBuffer: async () => p12.buffer.slice(p12.byteOffset, p12.byteOffset + p12.length) };

  button.onclick();
  assert.deepEqual(toasts.at(-1), ['Choose a .p12 / .pfx file.', true]);
  Object.defineProperty(dlg.querySelector('#cfFile'), 'files', { value: [file] });
  dlg.querySelector('#cfPass').value = 'wrong';
  const wrong = button.onclick();
  assert.equal(button.disabled, true);
  assert.equal(button.textContent, 'Signing…');
  await wrong;
  assert.deepEqual(toasts.at(-1), ['Signing failed: Wrong passphrase or unsupported .p12.', true]);
  assert.equal(button.disabled, false);
  assert.equal(button.textContent, 'Sign & download');
  assert.ok(scrim().contains(dlg), 'the dialog stays for another try');

  dlg.querySelector('#cfPass').value = P12_PASSWORD;
  dlg.querySelector('#cfName').value = 'Kim Signer';
  // The DOM here keeps ticks as attributes only; a browser reflects them.
  dlg.querySelector('#cfVisible').checked = true;
  dlg.querySelector('#cfCaption').checked = true;
  await button.onclick();
  await flush();
  assert.deepEqual(toasts.at(-1), ['Signed PDF saved · PAdES B-B (no timestamp)', false]);
  assert.equal(saved.length, 1);
  assert.equal(saved[0].name, 'contract-signed.pdf');
  const results = await verifySignatures(saved[0].bytes);
  assert.deepEqual(results.map((r) => [r.name, r.ok, r.coversAll, r.claimedName]), [['Signature1', true, true, 'Kim Signer']]);
  // The visible path: a widget over the drawn signature, and its caption in the page.
  const doc = await PDFDocument.load(saved[0].bytes);
  const widget = doc.getPage(0).node.Annots().lookup(0);
  assert.deepEqual(widget.lookup(PDFName.of('Rect')).asArray().map((n) => n.asNumber()), [40, 220, 160, 260]);
  assert.equal(ctx.state.bytes.length, fixture('base.pdf').length, 'the working document is unchanged');
  if (!hasTool('pdfsig')) return t.skip('pdfsig is not installed');
  const out = path.join(dir, 'dialog-signed.pdf');
  fs.writeFileSync(out, saved[0].bytes);
  assert.deepEqual(pdfsigVerdicts(out).map((v) => [v.valid, v.whole]), [[true, true]]);
});

test('signing asked for while a change runs signs the changed document', async () => {
  const { ctx, run, scrim, saved } = signingPage();
  run('state.name = "contract.pdf"');
  ctx.state.bytes = new Uint8Array(fixture('base.pdf'));
  const turned = await PDFDocument.load(fixture('base.pdf'));
  turned.getPage(0).setRotation(degrees(90));
  const turnedBytes = await turned.save();
  await ctx.openCertify();
  const dlg = scrim().querySelector('.modal');
  const p12 = fixture('signer.p12');
  Object.defineProperty(dlg.querySelector('#cfFile'), 'files', {
    value: [{ name: 'signer.p12', arrayBuffer: async () => p12.buffer.slice(p12.byteOffset, p12.byteOffset + p12.length) }],
  });
  dlg.querySelector('#cfPass').value = P12_PASSWORD;
  // A change that takes a while, started just before Sign is pressed.
  const change = ctx.queueOperation(async () => {
    await new Promise((resolve) => setTimeout(resolve, 100));
    ctx.state.bytes = turnedBytes;
  });
  await Promise.all([change, dlg.querySelector('[data-act="sign"]').onclick()]);
  assert.equal(saved.length, 1);
  const signedDoc = await PDFDocument.load(saved[0].bytes);
  assert.equal(signedDoc.getPage(0).getRotation().angle, 90);
  assert.deepEqual((await verifySignatures(saved[0].bytes)).map((r) => r.ok), [true]);
});
