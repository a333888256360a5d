// The shell's quick commands in the real program: program facts, window buttons under a window
// manager, revealing a file through the desktop's file manager, and the system font list.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startTarvo, waitFor, sleep, x11Windows } from './harness.mjs';
import { invoke, invokeDigest, invokeText } from './shell-calls.mjs';

/** The window manager's state atoms of an X window (maximized, hidden, …). */
function wmState(win) {
  const out = execFileSync('xprop', ['-id', win, '_NET_WM_STATE'], { encoding: 'utf8' });
  return {
    maximized: out.includes('_NET_WM_STATE_MAXIMIZED_VERT') && out.includes('_NET_WM_STATE_MAXIMIZED_HORZ'),
    hidden: out.includes('_NET_WM_STATE_HIDDEN'),
  };
}

function windowNamed(pid, name) {
  return x11Windows(pid).find((w) => {
    try { return execFileSync('xdotool', ['getwindowname', w], { encoding: 'utf8' }).trim() === name; } catch { return false; }
  });
}

test('app_info answers its facts in order, "first" only for t2, "kind" from APPIMAGE', async () => {
  for (const [env, kind] of [[{}, 'deb'], [{ APPIMAGE: '' }, 'appimage']]) {
    const t = await startTarvo({ env });
    try {
      if (!('APPIMAGE' in env)) assert.equal(process.env.APPIMAGE, undefined, 'the test runs outside an AppImage');
      const text = await invokeText(t, 'app_info');
      assert.equal(text, `{"version":"1.7.3","os":"linux","arch":"x86_64","kind":"${kind}","store":false,"first":true}`);
    } finally {
      await t.close();
    }
  }
});

test('win_control maximizes, restores and minimizes the caller\'s window and ignores other actions', async () => {
  const t = await startTarvo();
  try {
    const win = await waitFor(() => windowNamed(t.pid, 'Tarvo'), { what: 'the window' });
    assert.equal(wmState(win).maximized, false);
    const steps = [
      ['max', { maximized: true, hidden: false }],
      ['max', { maximized: false, hidden: false }],
      ['fullscreen', { maximized: false, hidden: false }],
      ['min', { maximized: false, hidden: true }],
    ];
    for (const [action, expected] of steps) {
      const answer = await invoke(t, 'win_control', { action });
      assert.deepEqual([answer.status, answer.body], [200, null], action);
      if (action === 'fullscreen') await sleep(500);  // nothing must happen; give it time to show
      await waitFor(() => {
        const state = wmState(win);
        return state.maximized === expected.maximized && state.hidden === expected.hidden;
      }, { what: `the window state after ${action} (${JSON.stringify(wmState(win))})`, timeout: 5000 });
    }
    assert.ok(t.alive());
  } finally {
    await t.close();
  }
});

test('reveal asks the file manager to show the canonical file, and nothing for a path that does not exist', async () => {
  const t = await startTarvo();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo reveal '));
  const log = path.join(dir, 'calls.log');
  let mock;
  try {
    const env = fs.readFileSync(`/proc/${t.pid}/environ`, 'latin1').split('\0');
    const bus = env.find((e) => e.startsWith('DBUS_SESSION_BUS_ADDRESS=')).slice('DBUS_SESSION_BUS_ADDRESS='.length);
    const busEnv = { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus };
    mock = spawn('/usr/bin/python3', ['-m', 'dbusmock', '--session', '-l', log,
      'org.freedesktop.FileManager1', '/org/freedesktop/FileManager1', 'org.freedesktop.FileManager1'],
    { env: busEnv, stdio: 'ignore' });
    const gdbus = (...args) => execFileSync('gdbus', ['call', '--session', ...args], { env: busEnv, encoding: 'utf8' });
    await waitFor(() => gdbus('-d', 'org.freedesktop.DBus', '-o', '/org/freedesktop/DBus', '-m', 'org.freedesktop.DBus.NameHasOwner',
      'org.freedesktop.FileManager1').includes('true'), { what: 'the file manager mock' });
    gdbus('-d', 'org.freedesktop.FileManager1', '-o', '/org/freedesktop/FileManager1', '-m', 'org.freedesktop.DBus.Mock.AddMethod',
      '', 'ShowItems', 'ass', '', '');

    const real = path.join(dir, 'report.pdf');
    fs.writeFileSync(real, '%PDF');
    fs.symlinkSync(real, path.join(dir, 'link.pdf'));
    const missing = await invoke(t, 'reveal', { path: path.join(dir, 'missing.pdf') });
    assert.deepEqual([missing.status, missing.body], [200, null]);
    const shown = await invoke(t, 'reveal', { path: path.join(dir, '.', 'link.pdf') });
    assert.deepEqual([shown.status, shown.body], [200, null]);

    const calls = await waitFor(() => {
      const text = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '';
      return text.includes('ShowItems') && text;
    }, { what: 'a ShowItems call' });
    const lines = calls.split('\n').filter((l) => l.includes('ShowItems'));
    assert.equal(lines.length, 1, calls);
    assert.ok(lines[0].includes(pathToFileURL(real).href), lines[0]);
  } finally {
    if (mock) mock.kill('SIGTERM');
    await t.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('system_fonts lists the installed faces and font_bytes answers a face\'s whole file', async () => {
  const t = await startTarvo();
  try {
    const text = await invokeText(t, 'system_fonts');
    assert.match(text, /^\[\{"id":0,"families":\[[^\]]*\],"postscriptName":"[^"]*","style":"(Regular|Italic|Bold|Bold Italic)"\}/);
    const fonts = JSON.parse(text);
    fonts.forEach((f, i) => assert.equal(f.id, i));
    const nanum = fonts.find((f) => f.postscriptName === 'NanumGothic');
    assert.ok(nanum, 'NanumGothic is installed');
    assert.deepEqual(nanum.families, ['NanumGothic', '나눔고딕']);
    assert.equal(nanum.style, 'Regular');
    const bold = fonts.find((f) => f.postscriptName === 'DejaVuSans-BoldOblique');
    assert.equal(bold.style, 'Bold Italic');

    const file = fs.readFileSync('/usr/share/fonts/truetype/nanum/NanumGothic.ttf');
    const expected = crypto.createHash('sha256').update(file).digest('hex');
    assert.equal(await invokeDigest(t, 'font_bytes', { id: nanum.id }), expected);

    const beyond = await invoke(t, 'font_bytes', { id: fonts.length });
    assert.deepEqual([beyond.status, beyond.body], [500, 'no such font']);
    const negative = await invoke(t, 'font_bytes', { id: -1 });
    assert.equal(negative.status, 500);
    assert.match(negative.body, /`id`/);
  } finally {
    await t.close();
  }
});
