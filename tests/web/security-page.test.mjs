// Password-protected PDFs on the page: opening with and without the password dialog, the
// permission gate and its owner unlock, saving with the document's own protection, and the
// Protect dialog; every saved file judged by qpdf and pdftotext.
import test from 'node:test';
import assert from 'node:assert/strict';
import { documentPage, openBytes, textPdf, workingBytes } from './document-context.mjs';
import {
  dialogOf, dialogTitled, fixtureBytes, press, qpdf, settle, shownEncryption, textOf, typePassword,
} from './security-support.mjs';

const fileOf = (bytes, name) => new File([bytes], name);
const errors = (page) => page.toasts.filter(([, e]) => e).map(([m]) => m);

/** Starts opening a fixture under `name`; the returned promise ends when the open did. */
function startOpen(page, fixture, name = fixture) {
  return page.run('openFiles')([fileOf(fixtureBytes(fixture), name)]);
}

/** Opens a fixture, answering the password dialog with `password`. */
async function openWithPassword(page, fixture, password) {
  const opening = startOpen(page, fixture);
  await dialogTitled(page, 'Password required');
  typePassword(page, password);
  await opening;
}

test('a file with an empty user password opens at once, restricted, and its plain copy is what is edited', async () => {
  const page = documentPage();
  await startOpen(page, 'r6-open.pdf');
  assert.equal(dialogOf(page), null);
  assert.deepEqual(page.toasts.at(-1), ['Opened with restrictions from the author: no printing, copying its text and pictures', false]);
  assert.deepEqual(page.run('JSON.stringify(state.perms)'), JSON.stringify({ print: false, modify: true, copy: false, annotate: true, forms: true, assemble: true }));
  assert.equal(page.run('state.crypt.owner'), false);
  assert.match(qpdf(workingBytes(page), '', '--show-encryption').out, /not encrypted/);
  assert.equal(textOf(workingBytes(page)), textOf(fixtureBytes('r6-open.pdf')));
  assert.match(page.run('$("docSub").textContent'), /🔒 restricted/);
});

test('the password dialog: the name escaped, a wrong try said so, Enter or OK, and the owner password lifts every restriction', async () => {
  const page = documentPage();
  const opening = startOpen(page, 'r6.pdf', 'x<b>y.pdf');
  let shown = await dialogTitled(page, 'Password required');
  assert.equal(shown.html, '<b>x&lt;b&gt;y.pdf</b> is protected. Enter its password to open it.');
  assert.equal(shown.wrong, null);
  typePassword(page, 'not it');
  shown = await dialogTitled(page, 'Password required');
  assert.equal(shown.wrong, 'That password is not correct.');
  typePassword(page, 'owner6', { enter: true });
  await opening;
  assert.equal(page.run('state.perms'), null);
  assert.equal(page.run('state.crypt.owner'), true);
  assert.equal(page.run('state.name'), 'x<b>y.pdf');
  assert.deepEqual(errors(page), []);
});

test('cancelling the password leaves the open document as it was and says nothing', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(2), 'keep.pdf');
  const opening = startOpen(page, 'r3.pdf');
  await dialogTitled(page, 'Password required');
  press(page, 'cancel');
  await opening;
  assert.equal(page.run('state.name'), 'keep.pdf');
  assert.equal(page.run('state.numPages'), 2);
  assert.equal(page.run('state.crypt'), null);
  assert.deepEqual(errors(page), []);
});

test('files that no password opens are refused with a reason, and the open document stays', async () => {
  const cases = [
    ['bad-r7.pdf', "Couldn't open: bad-r7.pdf — it uses encryption revision 7, which Tarvo can't read"],
    ['bad-no-o.pdf', "Couldn't open: bad-no-o.pdf — its encryption dictionary is damaged (O is missing or too short)"],
    ['bad-filter.pdf', "Couldn't open: bad-filter.pdf is protected with PubSec security (certificate-based), which Tarvo can't open"],
  ];
  for (const [fixture, message] of cases) {
    const page = documentPage();
    await openBytes(page, await textPdf(1), 'keep.pdf');
    await startOpen(page, fixture);
    assert.deepEqual(errors(page), [message]);
    assert.equal(page.run('state.name'), 'keep.pdf');
  }
  // Revision 4 keys depend on the trailer ID: without it the dialog says why no password works.
  const page = documentPage();
  const opening = startOpen(page, 'no-id-r4.pdf');
  await dialogTitled(page, 'Password required');
  typePassword(page, 'user4a');
  assert.match((await dialogTitled(page, 'Password required')).wrong, /^That password is not correct\. This file has lost the document ID/);
  press(page, 'cancel');
  await opening;
});

test('inserting a file that forbids assembling asks for its owner password', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(1), 'base.pdf');
  const inserting = page.run('mergeFiles')([fileOf(fixtureBytes('r2.pdf'), 'r2.pdf')]);
  await dialogTitled(page, 'Password required');
  typePassword(page, 'user2');
  let shown = await dialogTitled(page, 'Owner password needed');
  assert.equal(shown.html, "r2.pdf doesn't allow inserting, deleting or rotating pages. Enter its owner password to use its pages.");
  assert.equal(shown.wrong, null);
  typePassword(page, 'user2');
  shown = await dialogTitled(page, 'Owner password needed');
  assert.equal(shown.wrong, 'That password is not correct.');
  typePassword(page, 'owner2');
  await inserting;
  assert.equal(page.run('state.numPages'), 3);
  // The inserted pages are plain; the document keeps no protection of theirs.
  assert.equal(page.run('state.crypt'), null);
  assert.match(textOf(workingBytes(page)), /Encrypted fixture, first page/);
});

test('the gate: restricted commands do nothing until the owner password is given, then everything is allowed', async () => {
  const page = documentPage();
  await openWithPassword(page, 'r6.pdf', 'user6');
  const before = workingBytes(page);
  page.run('services.setTool("pen")');
  assert.equal(page.run('state.tool'), 'select');
  let shown = await dialogTitled(page, 'Restricted by the author');
  assert.equal(shown.html, "This PDF doesn't allow adding comments or signatures. Enter the owner password to unlock it.");
  press(page, 'cancel');
  await page.run('services.rotate(90)');
  assert.deepEqual(workingBytes(page), before, 'nothing rotated');
  await dialogTitled(page, 'Restricted by the author');
  typePassword(page, 'user6');
  shown = await dialogTitled(page, 'Restricted by the author');
  assert.equal(shown.wrong, 'That password is not correct.');
  typePassword(page, 'owner6');
  await settle(page);
  assert.equal(page.run('state.perms'), null);
  assert.deepEqual(page.toasts.at(-1), ['Unlocked — all actions are allowed', false]);
  assert.match(page.run('$("docSub").textContent'), /🔒 protected/);
  await page.run('services.rotate(90)');
  assert.notDeepEqual(workingBytes(page), before, 'rotated after the unlock');
});

/** Saves the open document through the page's Save (no dialog for a clean document, or "Save as new"). */
async function saved(page) {
  const count = page.bridge.saved.length;
  await page.run('writeDoc(pdfName())');
  assert.equal(page.bridge.saved.length, count + 1, 'a file was written');
  return page.bridge.saved.at(-1).data;
}

test('saving keeps the document\'s own protection: same revision, permissions and passwords', async () => {
  const cases = [['r3.pdf', 'user3', 'owner3'], ['r4-aes.pdf', 'user4a', 'owner4a'], ['r6.pdf', 'owner6', 'user6']];
  for (const [fixture, password, other] of cases) {
    const page = documentPage();
    await openWithPassword(page, fixture, password);
    const first = await saved(page);
    const second = await saved(page);
    const original = shownEncryption(fixtureBytes(fixture), password);
    for (const copy of [first, second]) {
      for (const pw of [password, other]) {
        const shown = shownEncryption(copy, pw);
        assert.deepEqual([shown.R, shown.P, shown.refused], [original.R, original.P, false], `${fixture} with ${pw}`);
      }
      assert.equal(qpdf(copy, 'wrong', '--check').ok, false);
      assert.ok(qpdf(copy, password, '--check').ok);
      assert.equal(textOf(copy, password), textOf(fixtureBytes(fixture), password));
    }
  }
});

test('the Save dialog says when the file keeps RC4, and that Protect upgrades it', async () => {
  for (const [fixture, rc4] of [['r3.pdf', true], ['r6.pdf', false]]) {
    const page = documentPage();
    await openWithPassword(page, fixture, fixture === 'r3.pdf' ? 'owner3' : 'owner6');
    page.run('services.saveDoc(true)');
    const text = page.run('$("scrim").textContent');
    assert.match(text, /The saved file is password-protected \(AES-256 when set here\)\./);
    assert.equal(/weak RC4 encryption .* Protect \(password\)… upgrades it to AES-256\./.test(text), rc4, fixture);
  }
});

/** Opens the Protect dialog on the page and fills it in. */
function fillProtect(page, { open = '', repeat = open, owner = '', untick = [] }) {
  page.run('services.openProtect()');
  page.run(`$("prOpen").value = ${JSON.stringify(open)}; $("prOpen2").value = ${JSON.stringify(repeat)}; $("prOwner").value = ${JSON.stringify(owner)}`);
  for (const k of untick) page.run(`$("scrim").querySelector('[data-perm="${k}"]').checked = false`);
}

test('Protect refuses unusable choices in order and leaves the dialog open', async () => {
  const cases = [
    [{ open: 'a', repeat: 'b', untick: ['print'] }, "The two open passwords don't match."],
    [{}, 'Set a password to open, or untick something to restrict.'],
    [{ untick: ['print'] }, 'Set a permissions password — without it nobody could lift the restrictions.'],
    [{ open: 'same', owner: 'same', untick: ['copy'] }, 'Use a different permissions password from the open password.'],
  ];
  const page = documentPage();
  await openBytes(page, await textPdf(1), 'plain.pdf');
  for (const [choices, message] of cases) {
    fillProtect(page, choices);
    press(page, 'protect');
    assert.deepEqual(page.toasts.at(-1), [message, true]);
    assert.equal(dialogOf(page).title, 'Protect');
    assert.equal(page.run('state.crypt'), null);
  }
  // The hint is there while no open password is typed.
  fillProtect(page, {});
  assert.match(page.run('$("scrim").querySelector(".hint").textContent'), /^No open password: anyone can open the file\./);
  page.run('$("prOpen").value = "x"; $("prOpen").dispatchEvent(new Event("input"))');
  assert.equal(page.run('$("scrim").querySelector(".hint").textContent'), '');
});

test('Protect writes AES-256 with the ticked permissions; Remove protection writes a plain copy', async () => {
  const cases = [
    // [choices, password that opens the saved file, P]
    [{ open: 'open me', owner: '주인', untick: ['print', 'copy'] }, 'open me', -3904 | (1 << 9) | (1 << 3) | (1 << 5) | (1 << 8) | (1 << 10)],
    [{ open: 'open me' }, 'open me', -4],
    [{ owner: 'owner only', untick: ['assemble', 'modify'] }, '', -3904 | (1 << 9) | (1 << 2) | (1 << 11) | (1 << 4) | (1 << 5) | (1 << 8)],
  ];
  for (const [choices, password, P] of cases) {
    const page = documentPage();
    await openBytes(page, await textPdf(2), 'plain.pdf');
    fillProtect(page, choices);
    press(page, 'protect');
    await settle(page);
    assert.equal(page.toasts.some(([m]) => m === 'Protection set (AES-256) — save the file to apply it'), true);
    assert.equal(page.run('isDirty()'), true);
    assert.equal(dialogOf(page).title, 'Save changes', 'the save dialog follows at once');
    press(page, 'replace');
    await settle(page);
    const file = page.bridge.saved.at(-1).data;
    const shown = shownEncryption(file, password);
    assert.deepEqual([shown.R, shown.P, shown.refused], [6, P, false], JSON.stringify(choices));
    if (password) assert.equal(qpdf(file, '', '--check').ok, false, 'an open password is needed');
    assert.equal(textOf(file, password), textOf(await textPdf(2)));
    if (choices.owner) assert.match(qpdf(file, choices.owner, '--show-encryption').out, /owner password/);
    // The open document itself stays unlocked.
    assert.equal(page.run('state.perms'), null);
  }
  const page = documentPage();
  await openWithPassword(page, 'r6-plain.pdf', 'user6');
  page.run('services.openProtect()');
  assert.match(dialogOf(page).html, /^This PDF is protected now\./);
  press(page, 'remove');
  assert.deepEqual(page.toasts.at(-1), ['Protection removed — save to write an unprotected copy', false]);
  const file = await saved(page);
  assert.match(qpdf(file, '', '--show-encryption').out, /not encrypted/);
});

test('Protect on a restricted document asks for the owner password first', async () => {
  const page = documentPage();
  await startOpen(page, 'r6-open.pdf'); // printing and copying refused, changing allowed
  page.run('services.openProtect()');
  const shown = await dialogTitled(page, 'Restricted by the author');
  assert.match(shown.html, /^This PDF doesn't allow printing\./);
  typePassword(page, 'owner6');
  await settle(page);
  page.run('services.openProtect()');
  assert.equal(dialogOf(page).title, 'Protect');
});

test('under company protection the gate and Protect refuse with the organization\'s toast, no password dialog', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(1), 'company.pdf');
  page.run('state.mip = { token: "t", edit: true }; state.perms = { print: false, modify: true, copy: true, annotate: true, forms: true, assemble: true }');
  assert.equal(page.run('allowed("print")'), false);
  assert.equal(page.run('allowed("modify")'), true);
  page.run('services.openProtect()');
  assert.equal(dialogOf(page), null);
  assert.deepEqual(errors(page), [
    "Your organization's protection on this document doesn't allow printing.",
    "Your organization's protection on this document doesn't allow password protection — it already has your organization's protection.",
  ]);
  page.run('state.mip = null; state.perms = null');
});
