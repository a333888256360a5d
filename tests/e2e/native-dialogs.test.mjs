// The desktop's own Open, Save and print dialogs (no script answers them here), driven with the
// keyboard as a person would: each opens over the calling window and its answer reaches the page.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { root, startTarvo, waitFor, sleep, x11Windows } from './harness.mjs';
import { invoke } from './shell-calls.mjs';

/** Calls a command whose answer waits on a dialog; a test that fails first leaves no stray rejection. */
function invokeLater(...args) {
  const pending = invoke(...args);
  pending.catch(() => {});
  return pending;
}

// On a loaded machine a GTK dialog can take longer than the usual 15 s to appear or to go.
const DIALOG_MS = 60000;

/**
 * Waits for a window of the program that was not there before and types `keys` into it. GTK
 * takes only real key presses, so the dialog is activated before each one.
 */
async function answerDialog(t, before, ...keys) {
  const dialog = await waitFor(() => x11Windows(t.pid).find((w) => !before.includes(w)), { what: 'the dialog', timeout: DIALOG_MS });
  await sleep(700);  // let the dialog place its keyboard focus
  for (const key of keys) {
    const press = key.type ? ['type', '--delay', '20', key.type] : ['key', key];
    execFileSync('xdotool', ['windowactivate', '--sync', dialog, ...press]);
    await sleep(200);
  }
  const closed = () => !x11Windows(t.pid).includes(dialog);
  // On a busy machine the chooser's completion pop-up can still be open when Return arrives and
  // take it; the dialog then stays, and a second Return answers it.
  const last = keys[keys.length - 1];
  if (last === 'Return' && !(await waitFor(closed, { what: 'the dialog to close', timeout: 5000 }).catch(() => false))) {
    try {
      execFileSync('xdotool', ['windowactivate', '--sync', dialog, 'key', 'Return'], { stdio: 'ignore' });
    } catch { /* it closed in the meantime */ }
  }
  await waitFor(closed, { what: 'the dialog to close', timeout: DIALOG_MS });
}

// The files the dialogs pick live in the build folder, not the system's temporary folder: typed
// into the Open dialog, a path through a temporary folder holding thousands of entries (left by
// other runs on a shared machine) kept GTK's name completion reading it for over a minute, the
// dialog not even drawn.
const WORK_PARENT = path.join(root, 'build');

async function withProgram(fn) {
  const t = await startTarvo();
  fs.mkdirSync(WORK_PARENT, { recursive: true });
  const dir = fs.mkdtempSync(path.join(WORK_PARENT, 'native-dialogs-'));
  try {
    const before = await waitFor(() => x11Windows(t.pid).length && x11Windows(t.pid), { what: 'the window' });
    await fn(t, dir, before);
  } finally {
    await t.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('the Save dialog starts in the given folder with the suggested name', async () => {
  await withProgram(async (t, dir, before) => {
    const pending = invokeLater(t, 'save_file', { text: 'saved through the dialog' },
      { 'x-filename': encodeURIComponent('연간 보고서.pdf'), 'x-dir': encodeURIComponent(dir) });
    await answerDialog(t, before, 'Return');
    const target = path.join(dir, '연간 보고서.pdf');
    assert.deepEqual(await pending, { status: 200, type: 'application/json', body: { path: target } });
    assert.equal(fs.readFileSync(target, 'utf8'), 'saved through the dialog');
  });
});

test('the Open dialog picks a typed path, and Escape cancels it', async () => {
  await withProgram(async (t, dir, before) => {
    const file = path.join(dir, 'photo.png');
    fs.writeFileSync(file, 'png bytes');
    const picked = invokeLater(t, 'pick_files', { images: true });
    await answerDialog(t, before, 'ctrl+l', { type: file }, 'Return');
    const answer = await picked;
    assert.equal(answer.status, 200);
    assert.deepEqual(answer.body.map((m) => [m.name, m.dir]), [['photo.png', dir]]);

    const cancelled = invokeLater(t, 'pick_files', { images: false });
    await answerDialog(t, before, 'Escape');
    assert.deepEqual((await cancelled).body, []);
  });
});

test('the print dialog opens over the window and cancelling it answers null', async () => {
  await withProgram(async (t, dir, before) => {
    const printed = invokeLater(t, 'print_page');
    await answerDialog(t, before, 'Escape');
    const answer = await printed;
    assert.deepEqual([answer.status, answer.body], [200, null]);
  });
});
