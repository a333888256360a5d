// The interface language in the real program: switched to Korean from the View menu with the
// pointer, the menus, the ribbon, a dialog and a toast are Korean while the document's name is
// left as it is; the choice survives a restart; switched back, everything is English again.
// Screenshots of both languages are saved under tests/e2e/.artifacts/ for a person to look at.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, sleep, startTarvo, waitFor } from './harness.mjs';

const ARTIFACTS = path.join(root, 'tests/e2e/.artifacts');
// A name that a pattern of the Korean tables would change ("Save x.pdf" → "x.pdf 저장").
const DOC_NAME = 'Save minutes.pdf';

/** Moves the real pointer to the middle of `selector` (the first match) and clicks there. */
async function clickAt(t, selector, { press = true } = {}) {
  const box = await waitFor(() => t.exec((sel) => {
    const el = document.querySelector(sel);
    if (!el) return null;
    el.scrollIntoView({ block: 'nearest' });
    const r = el.getBoundingClientRect();
    return r.width && r.height ? { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) } : null;
  }, selector), { what: selector });
  const actions = [{ type: 'pointerMove', duration: 80, x: box.x, y: box.y, origin: 'viewport' }];
  if (press) actions.push({ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
  await t.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]);
  await t.client.releaseActions();
}

/** View ▸ Language ▸ `item` through the View tab's menu, with the pointer. */
async function chooseLanguage(t, itemId) {
  await clickAt(t, '#tabs .mtab[data-key="View"] .chev');
  const sub = '.mpanel .msub:last-of-type';
  await waitFor(() => t.exec((s) => !!document.querySelector(s), sub), { what: 'the View menu' });
  await clickAt(t, sub, { press: false }); // hovering opens the submenu
  await clickAt(t, `.mpanel [data-id="${itemId}"]`);
}

async function keys(t, ...values) {
  const actions = values.flatMap((v) => [{ type: 'keyDown', value: v }]).concat(values.slice().reverse().map((v) => ({ type: 'keyUp', value: v })));
  await t.client.performActions([{ type: 'key', id: 'keyboard', actions }]);
  await t.client.releaseActions();
}

/** What the page shows: language, menu tabs, ribbon, the document's name. */
const shown = (t) => t.exec(() => ({
  lang: LANG,
  htmlLang: document.documentElement.getAttribute('lang'),
  tabs: [...document.querySelectorAll('#tabs .mtab .mname')].map((e) => e.textContent),
  ribbon: document.getElementById('ribbon').textContent,
  railTabs: [...document.querySelectorAll('#rail .railtab')].map((e) => e.textContent),
  find: document.getElementById('findQ').placeholder,
  docName: document.getElementById('docName').textContent,
  docSub: document.getElementById('docSub').textContent,
}));

/** The Select pages dialog from the Edit menu, a text that selects nothing, and its toast; the
 *  screenshot `shot` shows them together. */
async function rangeDialogAndToast(t, shot) {
  await clickAt(t, '#tabs .mtab[data-key="Home"] .chev');
  await clickAt(t, '.mpanel [data-id="range"]');
  const dialog = await waitFor(() => t.exec(() => {
    const dlg = document.querySelector('#scrim.show .modal');
    return dlg && { title: dlg.querySelector('h3').textContent, lead: dlg.querySelector('.lead').textContent,
      label: dlg.querySelector('label.fld').textContent, buttons: [...dlg.querySelectorAll('button')].map((b) => b.textContent) };
  }), { what: 'the Select pages dialog' });
  await t.exec(() => { document.getElementById('rgText').value = ''; document.getElementById('rgText').focus(); });
  await keys(t, 'x');
  await clickAt(t, '#scrim .modal [data-act="select"]');
  const toast = await waitFor(() => t.exec(() => {
    const el = document.getElementById('toast');
    return el.classList.contains('show') && el.textContent;
  }), { what: 'the toast' });
  await screenshot(t, shot);
  await clickAt(t, '#scrim .modal [data-act="cancel"]');
  await waitFor(() => t.exec(() => !document.querySelector('#scrim.show')), { what: 'the dialog to close' });
  return { ...dialog, toast };
}

async function screenshot(t, name) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  fs.writeFileSync(path.join(ARTIFACTS, name), Buffer.from(await t.client.takeScreenshot(), 'base64'));
}

test('View ▸ Language switches the whole interface, survives a restart and switches back', { timeout: 240000 }, async () => {
  const docs = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-lang-'));
  const file = path.join(docs, DOC_NAME);
  fs.copyFileSync(path.join(root, 'tests/fixtures/open/three-pages.pdf'), file);
  let t = await startTarvo({ args: [file] });
  try {
    const opened = () => waitFor(() => t.exec((n) => typeof state === 'object' && state.name === n && state.numPages === 3
      && !!MODEL && document.querySelectorAll('#tabs .mtab').length > 0 && document.getElementById('docName').textContent === n, DOC_NAME),
    { what: 'the document', timeout: 30000 });
    await opened();
    const english = await shown(t);
    assert.equal(english.lang, 'en');
    assert.equal(english.docName, DOC_NAME);

    await chooseLanguage(t, 'langKo');
    await waitFor(() => t.exec(() => LANG === 'ko'), { what: 'Korean' });
    await sleep(300);
    const korean = await shown(t);
    assert.equal(korean.htmlLang, 'ko');
    assert.deepEqual(korean.tabs.slice(0, 3), ['파일', '홈', '주석']);
    assert.match(korean.ribbon, /쪽 맞춤/);
    assert.deepEqual(korean.railTabs, ['쪽', '책갈피', '주석']);
    assert.equal(korean.find, '문서에서 찾기');
    assert.equal(korean.docSub, '3쪽');
    assert.equal(korean.docName, DOC_NAME, 'the document name is never translated');
    const ko = await rangeDialogAndToast(t, 'language-ko.png');
    assert.equal(ko.title, '쪽 선택');
    assert.match(ko.lead, /^쪽 번호와 범위를 입력하세요\. 예: ?1-3, 7, 10-12\. 고른 쪽에 따로 저장, 지우기, 돌리기가 적용됩니다\.$/);
    assert.equal(ko.label, '쪽');
    assert.deepEqual(ko.buttons, ['취소', '선택']);
    assert.equal(ko.toast, '올바른 쪽이 없습니다.');
    // Local storage is written behind the page's back; give it a moment before the program ends.
    await sleep(1500);

    const { port, home } = t;
    await t.close({ keepHome: true });
    t = await startTarvo({ args: [file], port, home });
    await opened();
    const restarted = await shown(t);
    assert.equal(restarted.lang, 'ko', 'the choice survives a restart');
    assert.deepEqual(restarted.tabs.slice(0, 3), ['파일', '홈', '주석']);
    assert.deepEqual(restarted.railTabs, ['쪽', '책갈피', '주석']);
    assert.equal(restarted.docName, DOC_NAME);

    await chooseLanguage(t, 'langEn');
    await waitFor(() => t.exec(() => LANG === 'en'), { what: 'English' });
    await sleep(300);
    const back = await shown(t);
    assert.doesNotMatch(back.ribbon, /[가-힣]/, 'the ribbon is English again');
    assert.match(back.ribbon, /Fit page/);
    delete back.ribbon;
    delete english.ribbon;
    assert.deepEqual(back, english, 'everything English again');
    const en = await rangeDialogAndToast(t, 'language-en.png');
    assert.equal(en.title, 'Select pages');
    assert.deepEqual(en.buttons, ['Cancel', 'Select']);
    assert.equal(en.toast, 'No valid pages.');
  } finally {
    await t.close();
    fs.rmSync(docs, { recursive: true, force: true });
  }
});

test('Help ▸ Keyboard shortcuts opens the guide at its table; the About box lists what the build ships', { timeout: 120000 }, async () => {
  const t = await startTarvo();
  try {
    await waitFor(() => t.exec(() => typeof MODEL !== 'undefined' && !!MODEL && document.querySelectorAll('#tabs .mtab').length > 0),
      { what: 'the menus', timeout: 30000 });
    await clickAt(t, '#tabs .mtab[data-key="Help"] .chev');
    await clickAt(t, '.mpanel [data-id="keys"]');
    const guide = await waitFor(() => t.exec(() => {
      const dlg = document.querySelector('#scrim.show .modal.guide');
      const keys = dlg && dlg.querySelector('#g-keys');
      if (!keys) return null;
      const gap = keys.getBoundingClientRect().top - dlg.getBoundingClientRect().top;
      return { scrolled: dlg.scrollTop > 0, gap, rows: dlg.querySelectorAll('table.keys tbody tr').length,
        save: [...dlg.querySelectorAll('table.keys tr')].map((tr) => tr.textContent).find((x) => x.startsWith('FileSave')) };
    }), { what: 'the guide' });
    assert.ok(guide.scrolled && guide.gap < 60, `opened at the shortcut section (${JSON.stringify(guide)})`);
    assert.ok(guide.rows > 30);
    assert.equal(guide.save, 'FileSaveCtrl+S');
    await clickAt(t, '#scrim .modal.guide [data-act="close"]');

    await t.exec(() => runMenu('about'));
    const about = await waitFor(() => t.exec(() => {
      const dlg = document.querySelector('#scrim.show .modal.about');
      return dlg && { lead: dlg.querySelector('.lead').textContent,
        rows: [...dlg.querySelectorAll('table.components tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent)) };
    }), { what: 'the About box' });
    const lock = JSON.parse(fs.readFileSync(path.join(root, 'package-lock.json'), 'utf8')).packages;
    assert.match(about.lead, new RegExp(`Version ${JSON.parse(fs.readFileSync(path.join(root, 'config/tarvo.json'), 'utf8')).version.replace(/\./g, '\\.')} · desktop app`));
    const row = (name) => about.rows.find((r) => r[0].startsWith(name));
    assert.deepEqual(row('pdf-lib').slice(1), [lock['node_modules/pdf-lib'].version, 'MIT']);
    assert.equal(row('fonts-nanum')[2], 'OFL-1.1');
    assert.match(row('webkit2gtk-4.1')[0], /Desktop framework/);
  } finally {
    await t.close();
  }
});
