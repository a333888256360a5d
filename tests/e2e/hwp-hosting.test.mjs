// HWP documents in the real program: a file handed over opens in the editor pane, Korean typed in
// the editor shows the document as unsaved, File ▸ Save goes through the HWP save dialog and the
// native Save dialog, and the saved HWPX opens again with the text; the document turned into the
// working PDF is rotated and saved, and the file is judged by qpdf, pdfinfo, pdffonts and
// pdftotext; the language reload swaps editors only once the new one holds the document; a
// file dropped on the editor reaches the page.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startWithScriptedDialogs, waitFor } from './harness.mjs';
import { engineReady } from '../web/rhwp-engine.mjs';
import { HwpDocument } from '../../web/rhwp/src/engine.js';

const FIXTURES = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/hwp');

function hwpOpened(t, name) {
  return waitFor(() => t.exec((n) => !!state.hwp && state.hwp.name === n && !!state._hwpEd && $('hwpWait').hidden, name),
    { what: `${name} open in the editor`, timeout: 40000 });
}

/** Korean typed at the caret through input-method composition, as a Korean keyboard does. */
function typeKorean(t, steps) {
  return t.exec((list) => {
    const w = state._hwpEd.element.contentWindow;
    const sink = w.document.getElementById('input-sink');
    sink.focus();
    const fire = (type, init) => sink.dispatchEvent(type.startsWith('composition')
      ? new w.CompositionEvent(type, { bubbles: true, ...init }) : new w.InputEvent(type, { bubbles: true, ...init }));
    fire('compositionstart', { data: '' });
    for (const step of list) {
      sink.value = step;
      fire('compositionupdate', { data: step });
      fire('input', { data: step, isComposing: true, inputType: 'insertCompositionText' });
    }
    const last = list[list.length - 1];
    fire('compositionend', { data: last });
    fire('input', { data: last, isComposing: false, inputType: 'insertFromComposition' });
  }, steps);
}

const header = (t) => t.exec(() => [$('docName').textContent, $('docSub').textContent]);

/**
 * Waits until two polls of the editor's state have ended since the call. The page sets a new
 * poll timer when a poll ends, so each new timer marks one; the second poll began after the
 * first had ended, after the call, and so read the editor's state as it was at the call.
 */
async function twoPollsLater(t) {
  let timer = await t.exec(() => hwpPollTimer);
  for (let poll = 1; poll <= 2; poll += 1) {
    timer = await waitFor(async () => {
      const now = await t.exec(() => hwpPollTimer);
      return now && now !== timer ? now : null;
    }, { what: `poll ${poll} of the editor's state`, timeout: 30000 });
  }
}

/** Starts the program with a copy of letter.hwp handed over (dialogs scripted) and runs
 *  `steps(s, work)` once it is open in the editor; `work` is a folder for files. */
async function withLetterOpen(steps) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-hwp-'));
  const letter = path.join(work, 'letter.hwp');
  fs.copyFileSync(path.join(FIXTURES, 'letter.hwp'), letter);
  const s = await startWithScriptedDialogs({ args: [letter] });
  try {
    await hwpOpened(s.t, 'letter.hwp');
    await steps(s, work);
  } finally {
    await s.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

test('an HWP file opens in the editor, Korean typed shows unsaved, Save writes HWPX that opens again', async () => {
  await withLetterOpen(async (s, work) => {
    const { t } = s;
    assert.deepEqual(await header(t), ['letter.hwp', 'HWP · 1 page']);
    const shown = await t.exec(() => ({
      mode: $('app').classList.contains('hwpmode'),
      stage: getComputedStyle($('stage')).display,
      frames: $('hwpPane').querySelectorAll('iframe').length,
      menus: MODEL.map((m) => m.key),
      editorBar: getComputedStyle(state._hwpEd.element.contentDocument.getElementById('menu-bar')).display,
    }));
    assert.deepEqual(shown, { mode: true, stage: 'none', frames: 1, editorBar: 'none',
      menus: ['File', 'rh-edit', 'rh-view', 'rh-insert', 'rh-format', 'rh-page', 'rh-table', 'AI', 'Help'] });

    await waitFor(() => t.exec(() => document.title === 'letter.hwp — Tarvo'), { what: 'the window title' });
    await typeKorean(t, ['ㅎ', '하', '한', '한ㄱ', '한그', '한글']);
    await twoPollsLater(t);
    assert.equal((await header(t))[0], '● letter.hwp', 'the unsaved mark shows by the first poll after the typing');
    assert.match(await t.execAsync(() => state._hwpEd.getPageText(0)), /^한글타르보 편지/, 'composed once at the caret');

    // A second HWP file over the unsaved changes asks first; Cancel keeps the document. (Opened
    // in this page: from outside, a second document goes to a new tab of its own.)
    await t.exec((data) => {
      window.secondOpen = openFiles([new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], 'second.hwp')], { here: true });
    }, fs.readFileSync(path.join(FIXTURES, 'letter.hwp')).toString('base64'));
    await waitFor(() => t.exec(() => document.querySelector('#scrim h3')?.textContent === 'Unsaved changes'), { what: 'the question' });
    await t.execAsync(async () => {
      document.querySelector('#scrim [data-act="no"]').click();
      await window.secondOpen;
    });
    assert.deepEqual(await header(t), ['● letter.hwp', 'HWP · 1 page']);

    // File ▸ Save opens the HWP dialog (HWPX by default); the native dialog writes the file.
    const saved = path.join(work, '편지 saved.hwpx');
    s.answer({ save: saved });
    const dialog = await t.exec(() => {
      runMenu('save');
      return [document.querySelector('#scrim h3').textContent, $('hsFmt').value, $('hsName').value];
    });
    assert.deepEqual(dialog, ['Save letter.hwp', 'hwpx', 'letter.hwpx']);
    await t.exec(() => document.querySelector('#scrim [data-act="save"]').click());
    await waitFor(async () => (await header(t))[0] === '편지 saved.hwpx', { what: 'the save', timeout: 20000 });
    assert.deepEqual(await header(t), ['편지 saved.hwpx', 'HWPX · 1 page']);
    assert.equal(s.asked().at(-1).name, 'letter.hwpx');
    await engineReady();
    const reread = new HwpDocument(new Uint8Array(fs.readFileSync(saved)));
    assert.match(JSON.parse(reread.getPageText(0)), /^한글타르보 편지 Tarvo letter/, 'the saved file holds the typed text');
    reread.free();

    // The saved file opens again in the program (through the Open dialog) with the same text.
    s.answer({ open: [saved] });
    const reopened = await t.execAsync(async () => {
      await openFiles(desktopFiles(await window.tarvo.pickFiles({ images: false })), { here: true });
      return [state.hwp.name, state.hwp.dirty, await state._hwpEd.getPageText(0)];
    });
    assert.equal(reopened[0], '편지 saved.hwpx');
    assert.equal(reopened[1], false);
    assert.match(reopened[2], /^한글타르보 편지/);

    // A web page named .hwp is refused by why, and the document stays.
    await t.execAsync(async (data) => {
      await openFiles([new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], 'page.hwp')], { here: true });
    }, fs.readFileSync(path.join(FIXTURES, 'not-hwp.hwp')).toString('base64'));
    assert.match(await t.exec(() => state._lastErr), /^Couldn't open page\.hwp: This is a web page \(HTML\)/);
    assert.equal(await t.exec(() => state.hwp.name), '편지 saved.hwpx');
    assert.match(await t.execAsync(() => state._hwpEd.getPageText(0)), /^한글타르보 편지/);
  });
});

test('an HWP document becomes the working PDF: asked once, opened unsaved, rotated and saved', async () => {
  await withLetterOpen(async (s, work) => {
    const { t } = s;
    await typeKorean(t, ['ㄱ', '가']);
    await waitFor(async () => (await header(t))[0].startsWith('● '), { what: 'the unsaved mark' });
    // File ▸ Save HWP document as PDF: straight to the Save dialog; the document stays unsaved.
    const asPdf = path.join(work, 'as shown.pdf');
    s.answer({ save: asPdf });
    await t.exec(() => runMenu('hwpPdf'));
    await waitFor(() => fs.existsSync(asPdf), { what: 'the PDF', timeout: 30000 });
    assert.equal(s.asked().at(-1).name, 'letter.pdf');
    assert.deepEqual(await header(t), ['● letter.hwp', 'HWP · 1 page']);
    execFileSync('qpdf', ['--check', asPdf], { stdio: 'pipe' });
    assert.match(execFileSync('pdfinfo', [asPdf], { encoding: 'utf8' }), /^Producer:\s+Tarvo \(rhwp\)$/m);
    await t.exec(() => runMenu('hwpWork'));
    await waitFor(() => t.exec(() => document.querySelector('#scrim [data-act="yes"]')?.textContent === 'Continue without saving'),
      { what: 'the question about unsaved changes' });
    await t.exec(() => document.querySelector('#scrim [data-act="yes"]').click());
    await waitFor(() => t.exec(() => !state.hwp && !!state.bytes && isDirty()), { what: 'the working PDF', timeout: 60000 });
    const opened = await t.exec(() => ({
      name: state.name, pages: state.numPages, mode: $('app').classList.contains('hwpmode'), menus: MODEL.map((m) => m.key)[1],
      dialog: $('scrim').classList.contains('show'),
    }));
    assert.deepEqual(opened, { name: 'letter.pdf', pages: 1, mode: false, menus: 'Edit', dialog: false });
    await waitFor(() => t.exec(() => $('toast').textContent === 'Opened as letter.pdf — not saved yet'), { what: 'the toast' });

    await t.execAsync(async () => {
      state.selected = new Set([0]);
      await rotate(90);
      await reloadQueue;
    });
    const out = path.join(work, 'letter edited.pdf');
    s.answer({ save: out });
    await t.exec(() => {
      saveDoc(false);
      document.getElementById('svName').value = 'letter edited';
      document.querySelector('#scrim [data-act="new"]').click();
    });
    await waitFor(() => t.exec(() => !isDirty()), { what: 'the save', timeout: 30000 });
    execFileSync('qpdf', ['--check', out], { stdio: 'pipe' });
    assert.match(execFileSync('pdfinfo', [out], { encoding: 'utf8' }), /^Page rot:\s+90$/m);
    const fonts = execFileSync('pdffonts', [out], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
    assert.ok(fonts.length > 0 && fonts.every((l) => /\byes\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$/.test(l)), fonts.join('\n'));
    const text = execFileSync('pdftotext', ['-enc', 'UTF-8', out, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
    assert.ok(text.includes('가타르보편지Tarvoletter'), text.slice(0, 80));
    assert.ok(text.includes('칸하나'), 'the table cell too');
  });
});

test('the language reload: the new editor replaces the old one only once it holds the document', async () => {
  await withLetterOpen(async (s, work) => {
    const { t } = s;
    await typeKorean(t, ['ㄴ', '나']);
    await waitFor(async () => (await header(t))[0].startsWith('● '), { what: 'the unsaved mark' });
    // A new editor that cannot be made: the old one stays with its document.
    const failed = await t.execAsync(async () => {
      const old = state._hwpEd;
      const sdk = services.rhwpSdk;
      services.rhwpSdk = async () => ({ createEditor: async () => { throw new Error('no editor today'); } });
      localStorage.setItem('tarvo-lang', 'ko');
      initLang();
      await hwpReloadEditor();
      services.rhwpSdk = sdk;
      return [state._hwpEd === old, $('hwpPane').querySelectorAll('iframe').length, state._lastErr, await old.getPageText(0)];
    });
    assert.equal(failed[0], true);
    assert.equal(failed[1], 1);
    assert.equal(failed[2], '한글 편집기를 다시 열지 못했습니다: no editor today');
    assert.match(failed[3], /^나타르보/);
    // It works: the Korean editor holds the document with the change, the old frame is gone.
    const reloaded = await t.execAsync(async () => {
      const old = state._hwpEd;
      await hwpReloadEditor();
      const doc = state._hwpEd.element.contentDocument;
      return {
        replaced: state._hwpEd !== old,
        frames: $('hwpPane').querySelectorAll('iframe').length,
        lang: doc.documentElement.lang,
        editMenu: MODEL[1].label,
        text: (await state._hwpEd.getPageText(0)).slice(0, 6),
        editorDirty: (await state._hwpEd.getDocumentState()).dirty,
        keepDirty: state.hwp.keepDirty,
      };
    });
    assert.deepEqual(reloaded, { replaced: true, frames: 1, lang: 'ko', editMenu: '편집', text: '나타르보 편', editorDirty: false, keepDirty: true });
    await twoPollsLater(t);
    assert.equal((await header(t))[0], '● letter.hwp', 'still unsaved after the poll, though the new editor is clean');
  });
});

test('a file dropped on the editor goes to the page; the editor keeps its document', async () => {
  await withLetterOpen(async (s, work) => {
    const { t } = s;
    const result = await t.exec(() => {
      const dropped = [];
      const openFilesBefore = services.openFiles;
      services.openFiles = (files) => dropped.push(...files.map((f) => f.name));
      const w = state._hwpEd.element.contentWindow;
      const target = w.document.getElementById('scroll-container');
      let editorSaw = 0;
      target.addEventListener('drop', () => { editorSaw += 1; });
      const data = new w.DataTransfer();
      data.items.add(new w.File(['%PDF-1.4'], 'dropped.pdf', { type: 'application/pdf' }));
      const fire = (type) => {
        const e = new w.DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data });
        target.dispatchEvent(e);
        return e.defaultPrevented;
      };
      const over = fire('dragover');
      const overlay = $('drop').classList.contains('show');
      const drop = fire('drop');
      services.openFiles = openFilesBefore;
      return { over, overlay, drop, dropped, editorSaw, overlayAfter: $('drop').classList.contains('show') };
    });
    assert.deepEqual(result, { over: true, overlay: true, drop: true, dropped: ['dropped.pdf'], editorSaw: 0, overlayAfter: false });
    assert.match(await t.execAsync(() => state._hwpEd.getPageText(0)), /^타르보 편지/);
  });
});
