// Company-protected documents in the page: what the user is told when they can't be opened here,
// the settings dialog, a protected open with its rights applied, every save under protection, and
// the end of the session. The desktop bridge is a recording stand-in for the protection commands.
import test from 'node:test';
import assert from 'node:assert/strict';
import { documentPage, fakeBridge, textPdf } from './document-context.mjs';

const GUID = '12345678-ABCD-abcd-1234-123456789ABC';
const WRAPPER = new TextEncoder().encode('%PDF-1.7\n% /EncryptedPayload wrapper\n');

/** A bridge with the protection commands; `reply` answers mipOpen. Every call is recorded. */
async function mipBridge({ info = {}, rights = ['OWNER'], reply } = {}) {
  const bridge = fakeBridge();
  const plain = await textPdf(2);
  const calls = [];
  Object.assign(bridge, {
    calls,
    info: { platform: true, helper: true, configured: true, clientId: GUID, tenant: '', ...info },
    async mipInfo() {
      calls.push(['mipInfo']);
      return { ...this.info };
    },
    async mipOpen(name, data) {
      calls.push(['mipOpen', name, data.length]);
      if (reply) return typeof reply === 'function' ? reply() : reply;
      return { ok: true, token: '77', rights, label: 'Confidential', owner: 'o@example.com', user: 'u@example.com', data: plain };
    },
    async mipSave(token, filename, data) {
      calls.push(['mipSave', token, filename, data.length]);
      return { ok: true, path: '/protected/' + filename };
    },
    async mipClose(token) {
      calls.push(['mipClose', token]);
      return null;
    },
    async mipShield(on) {
      calls.push(['mipShield', on]);
      return null;
    },
    async mipConfigure(clientId, tenant) {
      calls.push(['mipConfigure', clientId, tenant]);
      Object.assign(this.info, { configured: true, clientId, tenant });
      return null;
    },
    async mipSignOut() {
      calls.push(['mipSignOut']);
      return { ok: true, id: 3 };
    },
  });
  return bridge;
}

const named = (calls, name) => calls.filter((c) => c[0] === name);
const json = (page, expr) => JSON.parse(page.run('JSON.stringify(' + expr + ')'));
const scrimText = (page) => page.run('$("scrim").textContent');
const settle = () => new Promise((r) => setTimeout(r, 30));

async function openProtected(page, name = 'contract.pdf.ppdf') {
  await page.run('openFiles')([new File([WRAPPER], name)]);
}

test('without the desktop helper the page explains where such documents open, and the tab may close', async () => {
  const cases = [
    [{ bridge: false }, 'report.pfile', /open only in Tarvo for Windows \(installer copy\) for now\. On this computer use Microsoft Edge or Adobe Acrobat\./],
    [{ bridge: await mipBridge({ info: { platform: false } }) }, 'b.docx.pfile', /Microsoft Edge or Adobe Acrobat/],
    [{ bridge: await mipBridge({ info: { helper: false } }) }, 'c.ppdf', /installed with the installer from tarvo\.app\. The portable \.exe/],
  ];
  for (const [options, name, text] of cases) {
    const page = documentPage(options);
    await openProtected(page, name);
    assert.match(scrimText(page), /Protected by your organization/);
    assert.match(scrimText(page), text);
    assert.match(scrimText(page), new RegExp(name.replace(/\./g, '\\.') + ' — 이 문서는 회사 정보 보호'));
    page.run('closeModal()');
    assert.equal(page.run('state._userCancel'), true);
    assert.equal(page.run('state._opening'), 0);
  }
});

test('names decide for .ppdf and .pfile in any case, bytes for a PDF', async () => {
  const page = documentPage();
  for (const [name, mip] of [['Report.PFILE', true], ['a.ppdf', true], ['report.pfile.txt', false], ['x.pdf', false]]) {
    assert.equal(page.run('isMipName')({ name }), mip, name);
  }
  const bridge = await mipBridge();
  const desk = documentPage({ bridge });
  await desk.run('openFiles')([new File([WRAPPER], 'wrapped.pdf')]);
  assert.equal(named(bridge.calls, 'mipOpen').length, 1, 'a PDF that wraps a protected one goes to the helper');
  assert.equal(desk.run('state.name'), 'wrapped.pdf');
});

test('without settings the dialog asks for a client id, refuses one that is not a GUID, and then opens', async () => {
  const bridge = await mipBridge({ info: { configured: false, clientId: '' } });
  const page = documentPage({ bridge });
  const opening = openProtected(page);
  await settle();
  assert.match(scrimText(page), /Company protection \(Microsoft Purview\)/);
  assert.equal(page.run('$("scrim").querySelector(\'[data-act="save"]\').textContent'), 'Save and open');
  for (const bad of ['{' + GUID + '}', 'not-a-guid', GUID.slice(1)]) {
    page.run(`$("mipClientId").value = ${JSON.stringify(bad)}`);
    await page.run('$("scrim").querySelector(\'[data-act="save"]\').onclick()');
    assert.deepEqual(page.toasts.at(-1), ['The client ID looks like 12345678-1234-1234-1234-123456789abc.', true]);
  }
  assert.equal(named(bridge.calls, 'mipConfigure').length, 0);
  page.run(`$("mipClientId").value = "  ${GUID}  "; $("mipTenant").value = " contoso.example "`);
  await page.run('$("scrim").querySelector(\'[data-act="save"]\').onclick()');
  await opening;
  assert.deepEqual(named(bridge.calls, 'mipConfigure'), [['mipConfigure', GUID, 'contoso.example']]);
  assert.equal(page.run('state._userCancel'), undefined, 'saving is not a cancel');
  assert.equal(named(bridge.calls, 'mipOpen').length, 1);
  assert.equal(page.run('state.name'), 'contract.pdf');
});

test('the settings dialog from the menu shows the signed-in user and signs out', async () => {
  const bridge = await mipBridge({ info: { user: 'u@example.com' } });
  const page = documentPage({ bridge });
  await page.run('openMipSetup')();
  assert.match(scrimText(page), /Signed in as u@example\.com/);
  assert.equal(page.run('$("mipClientId").value'), GUID);
  await page.run('$("scrim").querySelector(\'[data-act="signout"]\').onclick()');
  assert.deepEqual(named(bridge.calls, 'mipSignOut'), [['mipSignOut']]);
  assert.deepEqual(page.toasts.at(-1), ['Signed out of the company account', false]);
  assert.equal(page.run('$("scrim").classList.contains("show")'), false);
});

test('a protected PDF opens with its rights on the gates and on screen capture', async () => {
  const bridge = await mipBridge({ rights: ['PRINT', 'PRINT'] });
  const page = documentPage({ bridge });
  await openProtected(page);
  assert.equal(page.run('state.numPages'), 2);
  assert.equal(page.run('state.name'), 'contract.pdf');
  assert.deepEqual(json(page, 'state.mip'), {
    token: '77', rights: ['PRINT'], label: 'Confidential', owner: 'o@example.com', user: 'u@example.com', edit: false, export: false,
  });
  assert.deepEqual(json(page, 'state.perms'), { print: true, modify: false, copy: false, annotate: false, forms: false, assemble: false });
  assert.equal(page.run('state.crypt'), null);
  assert.deepEqual(named(bridge.calls, 'mipShield'), [['mipShield', true]]);
  assert.deepEqual(page.toasts.at(-1),
    ["Opened with your organization's protection (Confidential) — signed in as u@example.com · read-only", false]);
  assert.match(page.run('docSubtitle({ count: 2, mip: state.mip, perms: state.perms })'), /Confidential \(restricted\)/);
});

test('saves under protection: PDFs protected with the edit right, other outputs only with the export right', async () => {
  const cases = [
    // rights, PDF save, other output
    [['PRINT'], "Your organization's protection on this document doesn't allow saving changes or copies.",
      "Your organization's protection on this document doesn't allow exporting an unprotected copy (.docx)."],
    [['EDIT'], 'Saved /protected/report.pdf — protected like the original',
      "Your organization's protection on this document doesn't allow exporting an unprotected copy (.docx)."],
    [['OWNER'], 'Saved /protected/report.pdf — protected like the original', 'Saved /saved/report.docx — this copy is NOT protected'],
  ];
  for (const [rights, pdfToast, otherToast] of cases) {
    const bridge = await mipBridge({ rights });
    const page = documentPage({ bridge });
    await openProtected(page);
    const pdf = await page.run('download')(new Uint8Array([1, 2, 3]), 'report.pdf', 'application/pdf');
    assert.equal(page.toasts.at(-1)[0], pdfToast, rights.join());
    assert.equal(pdf, !pdfToast.startsWith('Your'));
    const docx = await page.run('download')(new Uint8Array([4]), 'report.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document');
    assert.equal(page.toasts.at(-1)[0], otherToast, rights.join());
    assert.equal(docx, !otherToast.startsWith('Your'));
    assert.equal(named(bridge.calls, 'mipSave').length, pdf ? 1 : 0);
    assert.equal(bridge.saved.length, docx ? 1 : 0, 'an unprotected copy goes through the plain save');
  }
});

test('a failed or cancelled protected save says so and writes nothing', async () => {
  const bridge = await mipBridge({ rights: ['EDIT'] });
  const page = documentPage({ bridge });
  await openProtected(page);
  bridge.mipSave = async () => ({ ok: false, code: 'error', error: 'The protection helper stopped.' });
  assert.equal(await page.run('download')(new Uint8Array([1]), 'a.pdf', 'application/pdf'), false);
  assert.deepEqual(page.toasts.at(-1), ['Save failed: The protection helper stopped.', true]);
  bridge.mipSave = async () => ({ ok: false });
  await page.run('download')(new Uint8Array([1]), 'a.pdf', 'application/pdf');
  assert.deepEqual(page.toasts.at(-1), ['Save failed: unknown error', true]);
  const before = page.toasts.length;
  bridge.mipSave = async () => ({ canceled: true });
  assert.equal(await page.run('download')(new Uint8Array([1]), 'a.pdf', 'application/pdf'), false);
  assert.equal(page.toasts.length, before);
});

test('the helper\'s refusals are notices in the page\'s language, its text escaped; a cancelled sign-in is only a toast', async () => {
  const cases = [
    [{ ok: false, code: 'no-rights', error: 'x' }, 'en', /Your work account is not allowed to open this document\. Ask the sender or your IT for access\./],
    [{ ok: false, code: 'no-rights', error: 'x' }, 'ko', /이 회사 계정에는 이 문서를 볼 권한이 없습니다/],
    [{ ok: false, code: 'not-protected' }, 'en', /This file is not protected with Microsoft Purview\./],
    [{ ok: false, code: 'error', error: '<img src=x onerror=alert(1)>' }, 'en', /Couldn't open it: <img src=x onerror=alert\(1\)>/],
    [{ ok: false }, 'ko', /열지 못했습니다: unknown error/],
  ];
  for (const [reply, lang, text] of cases) {
    const bridge = await mipBridge({ reply });
    const page = documentPage({ bridge });
    page.run(`localStorage.setItem('tarvo-lang', '${lang}'); initLang()`);
    await openProtected(page);
    assert.match(scrimText(page), text);
    assert.equal(page.run('$("scrim").querySelector("img")'), null, 'the helper\'s text is never markup');
    assert.equal(page.run('state.mip'), undefined);
  }
  const bridge = await mipBridge({ reply: () => Promise.reject(new Error('mip task')) });
  const page = documentPage({ bridge });
  await openProtected(page);
  assert.match(scrimText(page), /Couldn't open it: mip task/);

  const cancelled = documentPage({ bridge: await mipBridge({ reply: { ok: false, code: 'cancelled', error: 'x' } }) });
  await openProtected(cancelled);
  assert.deepEqual(cancelled.toasts.at(-1), ['Sign-in cancelled.', false]);
  assert.equal(cancelled.run('$("scrim").classList.contains("show")'), false);
  assert.equal(cancelled.run('state._userCancel'), true);
});

test('opening another document ends the session; the next protected open ends the previous one', async () => {
  const bridge = await mipBridge({ rights: ['EDIT'] });
  const page = documentPage({ bridge });
  await openProtected(page);
  bridge.mipOpen = async () => ({ ok: true, token: '78', rights: ['OWNER'], data: await textPdf(1) });
  await openProtected(page, 'second.ppdf');
  assert.equal(page.run('state.mip.token'), '78');
  assert.deepEqual(named(bridge.calls, 'mipClose'), [['mipClose', '77']]);
  assert.equal(page.run('state.perms'), null);
  assert.deepEqual(page.toasts.at(-1), ["Opened with your organization's protection", false]);

  await page.run('openFiles')([new File([await textPdf(3)], 'plain.pdf')]);
  assert.equal(page.run('state.mip'), null);
  assert.deepEqual(named(bridge.calls, 'mipClose'), [['mipClose', '77'], ['mipClose', '78']]);
  assert.deepEqual(named(bridge.calls, 'mipShield').at(-1), ['mipShield', false]);
  assert.equal(await page.run('download')(new Uint8Array([1]), 'p.pdf', 'application/pdf'), true);
  assert.equal(bridge.saved.length, 1, 'a plain document saves through the plain dialog again');
});

test('a protected open over unsaved changes asks first and Cancel keeps the document', async () => {
  const bridge = await mipBridge();
  const page = documentPage({ bridge });
  await page.run('openFiles')([new File([await textPdf(2)], 'work.pdf')]);
  await page.run('structural((doc) => { doc.removePage(0); })');
  const opening = openProtected(page);
  await settle();
  assert.match(scrimText(page), /work\.pdf has unsaved changes/);
  page.run('$("scrim").querySelector(\'[data-act="no"]\').onclick()');
  await opening;
  assert.equal(named(bridge.calls, 'mipOpen').length, 0, 'the helper is not asked');
  assert.equal(page.run('state.name'), 'work.pdf');
  assert.equal(page.run('state.numPages'), 1);
});
