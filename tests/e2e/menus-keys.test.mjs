// Keys, menus and the ribbon in the real program: accelerators by physical key, typing and
// dialogs that keep them from running, zoom keys, the ribbon fold across a reload, and the menu
// model taken by the desktop shell, and Korean text written with the page's own font.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, startTarvo, waitFor, sleep, sampleShown, KEY, press } from './harness.mjs';

const { CTRL, SHIFT } = KEY;
const PAGE_DOWN = '\uE00F';
const PAGE_UP = '\uE00E';

/** Replaces page functions by counters: window.__calls[name] lists the arguments of each call. */
function spyOn(t, ...names) {
  return t.exec((list) => {
    window.__calls = {};
    for (const name of list) {
      window.__calls[name] = [];
      window[name] = (...args) => { window.__calls[name].push(args); };
    }
  }, names);
}

const calls = (t) => t.exec(() => window.__calls);

test('Ctrl+S runs Save from the page, but not while typing in a field or under a dialog', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    await spyOn(t, 'saveDoc');
    await t.exec(() => document.activeElement && document.activeElement.blur());
    await press(t, 's', CTRL);
    assert.deepEqual((await calls(t)).saveDoc, [[false]], 'Save from the page');

    await t.exec(() => {
      const field = document.createElement('input');
      field.id = 'e2eField';
      document.body.appendChild(field);
      field.focus();
    });
    await press(t, 's', CTRL);
    assert.equal((await calls(t)).saveDoc.length, 1, 'typing never runs a shortcut');
    await press(t, 'x');
    assert.equal(await t.exec(() => document.getElementById('e2eField').value), 'x', 'the field took the typing');

    await t.exec(() => {
      document.getElementById('e2eField').blur();
      showModal(modalBox('<h3>Open dialog</h3>'));
    });
    await press(t, 's', CTRL);
    assert.equal((await calls(t)).saveDoc.length, 1, 'a dialog swallows the accelerator');
    await t.exec(() => closeModal());
    await press(t, 's', SHIFT, CTRL);
    assert.deepEqual((await calls(t)).saveDoc, [[false], [true]], 'Shift+Ctrl+S is Save As');
  } finally {
    await t.close();
  }
});

test('Ctrl+= zooms in by the physical key; Ctrl+Shift+= rotates instead of zooming', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    await spyOn(t, 'rotate');
    const before = await t.exec(() => state.scale);
    await press(t, '=', CTRL);
    const after = await waitFor(() => t.exec((b) => (state.scale !== b ? state.scale : null), before), { what: 'the zoom to change' });
    assert.ok(Math.abs(after - before - 0.15) < 1e-9, `zoom ${before} → ${after}`);
    assert.equal(await t.exec(() => state.fit), 'custom');
    await press(t, '-', CTRL);
    assert.ok(Math.abs((await t.exec(() => state.scale)) - before) < 1e-9, 'Ctrl+- zooms back out');
    await press(t, '=', SHIFT, CTRL);
    assert.deepEqual((await calls(t)).rotate, [[90]]);
    assert.ok(Math.abs((await t.exec(() => state.scale)) - before) < 1e-9, 'rotating does not zoom');
  } finally {
    await t.close();
  }
});

test('the ribbon folds from its button and stays folded after a reload', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    assert.equal(await t.exec(() => document.getElementById('app').classList.contains('ribfold')), false);
    assert.ok(await t.exec(() => document.getElementById('ribbon').getBoundingClientRect().height >= 66), 'the ribbon shows');
    const toggle = await t.client.findElement('css selector', '#ribToggle');
    await t.client.elementClick(Object.values(toggle)[0]);
    await waitFor(() => t.exec(() => document.getElementById('app').classList.contains('ribfold')), { what: 'the fold' });
    assert.equal(await t.exec(() => document.getElementById('ribbon').getBoundingClientRect().height), 0, 'folded away');
    await t.client.refresh();
    await sampleShown(t);
    assert.equal(await t.exec(() => document.getElementById('app').classList.contains('ribfold')), true, 'still folded');
    assert.equal(await t.exec(() => localStorage.getItem('tarvo-ribfold')), '1');
  } finally {
    await t.close();
  }
});

test('the shell takes the menu model and its states as the page sends them at every build', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    const sent = await t.execAsync(async () => {
      const bridge = window.tarvo;
      const answers = [];
      const forward = (name) => {
        const send = bridge[name].bind(bridge);
        bridge[name] = (arg) => {
          const p = send(arg);
          answers.push(p.then(() => [name, 'taken', arg], (err) => [name, String(err && err.message || err), arg]));
          return p;
        };
      };
      forward('setMenu');
      forward('setMenuState');
      if (typeof setLang === 'function') setLang('ko');
      else {
        window.LANG = 'ko';
        buildMenus();
      }
      await new Promise((r) => setTimeout(r, 400)); // the coalesced state sync
      return Promise.all(answers);
    });
    const outcomes = sent.map(([name, outcome]) => [name, outcome]);
    assert.deepEqual(outcomes, [['setMenu', 'taken'], ['setMenuState', 'taken']]);
    const model = sent[0][2];
    assert.equal(model.lang, 'ko');
    assert.deepEqual(model.menus.map((m) => m.label), ['파일', '편집', '보기', '쪽', '주석', '서명', 'AI 도우미', '도움말']);
    const accels = model.menus.flatMap((m) => m.items).filter((it) => it.accel).map((it) => it.accel);
    for (const a of ['Shift+CmdOrCtrl+=', 'CmdOrCtrl+-', 'F4', 'V']) assert.ok(accels.includes(a), a);
    assert.ok(Object.keys(sent[1][2]).length > 80, 'a state for every item');
  } finally {
    await t.close();
  }
});

test('Korean text is written into a PDF with the font and parser the page loads from its own assets', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    const out = await t.execAsync(async () => {
      const hadParser = typeof fontkit !== 'undefined';
      const doc = await PDFLib.PDFDocument.create();
      const text = '타르보 한글 글꼴';
      const fonts = await docFonts(doc, [text], ['Bold heading']);
      doc.addPage([300, 120]).drawText(text, { x: 20, y: 60, size: 16, font: fonts.reg });
      const bytes = await doc.save();
      let b64 = '';
      for (let i = 0; i < bytes.length; i += 0x8000) b64 += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return { hadParser, reg: fonts.reg.name, bold: fonts.bold.name, pdf: btoa(b64), toast: document.getElementById('toast').textContent };
    });
    assert.equal(out.hadParser, false, 'the parser loads on first use');
    assert.equal(out.toast, 'Loading the Korean font…');
    assert.match(out.reg, /NanumGothic$/);
    assert.equal(out.bold, 'Helvetica-Bold');
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-ko-')), 'ko.pdf');
    fs.writeFileSync(file, Buffer.from(out.pdf, 'base64'));
    try {
      assert.equal(execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' }).trim(), '타르보 한글 글꼴');
      execFileSync('qpdf', ['--check', file], { stdio: 'pipe' });
    } finally {
      fs.rmSync(path.dirname(file), { recursive: true, force: true });
    }
  } finally {
    await t.close();
  }
});

test('Page Down and Page Up scroll a document just opened, before anything was clicked', async () => {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-keys-')), 'three.pdf');
  fs.copyFileSync(path.join(root, 'tests/fixtures/open/three-pages.pdf'), file);
  const t = await startTarvo({ args: [file] });
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.numPages === 3 && !state.sample
      && state.pages[0].rendered), { what: 'the document', timeout: 30000 });
    // The stage takes the keyboard once the open has finished, a moment after the first paint.
    await waitFor(() => t.exec(() => document.activeElement && document.activeElement.id === 'stage'), { what: 'the stage to take the keyboard' });
    assert.equal(await t.exec(() => state.view), 'cont');
    // Where the document opened: the first page's top.
    const start = await t.exec(() => document.getElementById('stage').scrollTop);
    await press(t, PAGE_DOWN);
    // Read once the scroll came to rest (it may glide), so Page Up starts from where it ended.
    let last = -1;
    const down = await waitFor(async () => {
      const y = await t.exec(() => document.getElementById('stage').scrollTop);
      const rested = y === last && y > start + 100;
      last = y;
      if (!rested) await sleep(200);
      return rested && y;
    }, { what: 'the stage to scroll' });
    assert.ok(down > start + 100, `Page Down scrolled from ${start} to ${down} px`);
    await press(t, PAGE_UP);
    // Back at the first page, its top in view (the stage keeps a margin above the page).
    await waitFor(() => t.exec(() => {
      const stage = document.getElementById('stage');
      return state.current === 0 && state.pages[0].frame.getBoundingClientRect().top >= stage.getBoundingClientRect().top;
    }), { what: 'the stage to scroll back' });
  } finally {
    await t.close();
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
});

test('the Undo buttons are enabled exactly while something can be undone, also after the 30th undo', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    const undoButtons = () => t.exec(() => Array.from(document.querySelectorAll('#qa .rbtn[data-id="undo"], #ribbon .rbtn[data-id="undo"], #bUndo'))
      .map((b) => `${b.closest('#qa') ? 'quick' : b.id || 'ribbon'} ${b.disabled ? 'off' : 'on'}`));
    assert.deepEqual(await undoButtons(), ['quick off', 'ribbon off', 'bUndo off'], 'nothing to undo in the sample');
    // 31 changes: only the last 30 can be undone.
    for (let k = 0; k < 31; k++) await t.execAsync(() => services.rotate(90));
    assert.deepEqual(await t.exec(() => [state.history.length, state.edits]), [30, 31]);
    assert.deepEqual(await undoButtons(), ['quick on', 'ribbon on', 'bUndo on']);
    const quick = Object.values(await t.client.findElement('css selector', '#qa .rbtn[data-id="undo"]'))[0];
    for (let k = 29; k >= 0; k--) {
      await t.client.elementClick(quick);
      await waitFor(() => t.exec((n) => state.history.length === n && !state.pages.some((r) => r._task), k), { what: `${k} steps left` });
    }
    await sleep(300);
    assert.deepEqual(await undoButtons(), ['quick off', 'ribbon off', 'bUndo off']);
    // Pressing it now does nothing, as it shows.
    await t.client.elementClick(quick).catch(() => {});
    await sleep(300);
    assert.deepEqual(await t.exec(() => [state.history.length, state.edits]), [0, 1]);
  } finally {
    await t.close();
  }
});
