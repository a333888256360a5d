// Operations that overlap in the real program: changes asked for in quick succession all reach
// the saved file, a Save asked for during a change waits for it, and an open asked for during a
// change is not overtaken by it. The saved files are judged by pdfinfo, qpdf and pdftotext, and
// the dirty flag by the page and by the shell's tab list.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { waitFor, startWithScriptedDialogs } from './harness.mjs';

async function textPdf(count, label) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 1; k <= count; k++) doc.addPage([300, 400]).drawText(`${label} ${k}`, { x: 30, y: 340, size: 20, font });
  return doc.save();
}

function rotations(file) {
  const out = execFileSync('pdfinfo', ['-f', '1', '-l', '99', file], { encoding: 'utf8' });
  return [...out.matchAll(/^Page\s+\d+ rot:\s+(\d+)/gm)].map((m) => Number(m[1]));
}

function qpdfPages(file) {
  const check = spawnSync('qpdf', ['--check', file], { encoding: 'utf8' });
  assert.ok(check.status === 0 || check.status === 3, check.stdout + check.stderr);
  return JSON.parse(execFileSync('qpdf', ['--json', '--json-key=pages', file], { encoding: 'utf8' })).pages.length;
}

/** Opens `file` through the Open dialog (answered by the script) and waits for its pages. */
async function openThroughDialog(s, file, pages) {
  s.answer({ open: [file] });
  // The sample shown: a page still loading its first document would send the file to a new tab.
  await waitFor(() => s.t.exec(() => typeof state === 'object' && state.sample === true && typeof openFiles === 'function'),
    { what: 'the first document', timeout: 30000 });
  await s.t.execAsync(async () => {
    await openFiles(desktopFiles(await window.tarvo.pickFiles({ images: false })));
  });
  await waitFor(() => s.t.exec((n) => state.numPages === n && !state.sample, pages), { what: 'the opened file' });
}

/** The shell's record of the shown tab ({dirty, doc, name}), as last pushed to the page. */
function shellTab(t) {
  return t.execAsync(() => new Promise((resolve) => {
    window.tarvo.onTabs((list) => resolve(list.find((tab) => tab.active) || null));
    setTimeout(() => resolve(null), 2000);
  }));
}

test('three rotations and a Save asked for in one go: the file has all three, the tab is clean', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-queue-'));
  try {
    const file = path.join(dir, 'two.pdf');
    fs.writeFileSync(file, await textPdf(2, 'Page'));
    await openThroughDialog(s, file, 2);
    const out = path.join(dir, 'turned.pdf');
    s.answer({ save: out });
    await s.t.exec(() => {
      state.current = 0;
      state.selected = new Set();
      rotate(90);
      rotate(90);
      rotate(90);
      saveDoc(false);
    });
    // The Save dialog shows once the rotations are done (the document is dirty then).
    await waitFor(() => s.t.exec(() => !!document.querySelector('#scrim [data-act="replace"]')), { what: 'the Save dialog' });
    assert.equal(await s.t.exec(() => state.history.length), 3);
    await s.t.exec(() => document.querySelector('#scrim [data-act="replace"]').click());
    await waitFor(() => s.t.exec(() => !isDirty()), { what: 'the save', timeout: 20000 });
    assert.deepEqual(rotations(out), [270, 0]);
    assert.equal(qpdfPages(out), 2);
    await waitFor(async () => {
      const tab = await shellTab(s.t);
      return tab && tab.doc === true && tab.dirty === false;
    }, { what: 'the shell to see a clean tab' });
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('an open asked for during a change is not overtaken; the Save after it writes the opened file', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-queue-'));
  try {
    const first = path.join(dir, 'first.pdf');
    const second = path.join(dir, 'second.pdf');
    fs.writeFileSync(first, await textPdf(3, 'First'));
    fs.writeFileSync(second, await textPdf(4, 'Second'));
    await openThroughDialog(s, first, 3);
    s.answer({ open: [second] });
    const out = path.join(dir, 'written.pdf');
    s.answer({ save: out });
    await s.t.execAsync(async () => {
      const picked = desktopFiles(await window.tarvo.pickFiles({ images: false }));
      state.current = 0;
      rotate(90);
      state.savedEdits = -1; // the rotated first.pdf is not kept: say "discard" below
      // Opened in this page (from outside, a second document goes to a new tab of its own).
      const opening = openFiles(picked, { here: true });
      saveDoc(false);
      const discard = setInterval(() => {
        const yes = document.querySelector('#scrim .danger[data-act="yes"]');
        if (yes) yes.click();
      }, 20);
      await opening;
      clearInterval(discard);
    });
    await waitFor(() => s.t.exec(() => state.name === 'written.pdf' && !isDirty()), { what: 'the save of the opened file', timeout: 20000 });
    assert.equal(await s.t.exec(() => state.numPages), 4);
    const text = execFileSync('pdftotext', [out, '-'], { encoding: 'utf8' });
    assert.deepEqual([...text.matchAll(/(First|Second) (\d)/g)].map((m) => m[0]), ['Second 1', 'Second 2', 'Second 3', 'Second 4']);
    assert.deepEqual(rotations(out), [0, 0, 0, 0], 'the rotation belonged to the document that was replaced');
    const save = s.asked().find((a) => a.kind === 'save');
    assert.equal(save.name, 'second.pdf', 'the Save dialog was asked for the document shown then');
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
