// Window lifecycle: the unsaved-changes question on close, files handed over by a second start,
// and links that leave the program for the desktop's default application.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, startTarvo, waitFor, sleep, x11Windows, programPids, tarvoBinary } from './harness.mjs';

const fixture = (name) => path.join(root, 'tests/fixtures/open', name);

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// The tab list the page holds (the bridge stores the last one the shell pushed).
const tabList = (t) => t.execAsync(() => new Promise((resolve) => {
  window.tarvo.onTabs((list) => resolve(list));
  setTimeout(() => resolve(null), 2000);
}));

async function waitForTabs(t, check, what) {
  return waitFor(async () => {
    const list = await tabList(t);
    return list && check(list) ? list : null;
  }, { what });
}

// The program's own environment, so that a second start talks to it over its D-Bus session.
function programEnv(pid) {
  const env = {};
  for (const entry of fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0')) {
    const at = entry.indexOf('=');
    if (at > 0) env[entry.slice(0, at)] = entry.slice(at + 1);
  }
  return env;
}

/** Starts the program a second time with `args` in `cwd`; answers its exit code. */
function secondLaunch(t, args, cwd) {
  const child = spawn(tarvoBinary, args, { env: programEnv(t.pid), cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  return new Promise((resolve) => child.on('exit', (code) => resolve({ code, stderr })));
}

function visibleWindows(pid) {
  return x11Windows(pid);
}

// The page has shown its sample and built its menus: its own start-up reports are done, so a
// report made by the test is not overwritten by a late one of the page.
async function pageSettled(t) {
  await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true
    && typeof MODEL !== 'undefined' && !!MODEL), { what: 'the page to settle', timeout: 30000 });
  await sleep(500);
}

function askedLines(folder) {
  const log = path.join(folder, 'asked.log');
  if (!fs.existsSync(log)) return [];
  return fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
}

test('closing a window with an unsaved document asks; Cancel keeps it, Close closes it', async () => {
  const answers = tempDir('tarvo-answers-');
  const t = await startTarvo({ env: { TARVO_SCRIPTED_DIALOGS: answers } });
  try {
    await waitForTabs(t, (l) => l.length === 1, 'the first tab');
    // Report unsaved changes as the page would, once its own first reports are done.
    await pageSettled(t);
    await t.execAsync(() => window.tarvo.docState({ doc: true, dirty: true, name: 'a.pdf', title: 'a.pdf' }));
    await waitForTabs(t, (l) => l[0].dirty === true, 'the dirty mark in the strip');

    fs.writeFileSync(path.join(answers, '01.json'), JSON.stringify({ message: false }));
    const [win] = await waitFor(() => visibleWindows(t.pid).length && visibleWindows(t.pid), { what: 'the window' });
    execFileSync('wmctrl', ['-i', '-c', win]);
    const [asked] = await waitFor(() => askedLines(answers).length === 1 && askedLines(answers), { what: 'the question' });
    assert.equal(asked.kind, 'message');
    assert.equal(asked.window, 'w1');
    assert.equal(asked.headline, 'This document has unsaved changes.');
    assert.equal(asked.body, 'a.pdf\n\nClosing the window discards them.');
    assert.equal(asked.confirm, 'Close');
    assert.equal(asked.cancel, 'Cancel');
    await sleep(1000);
    assert.ok(t.alive(), 'Cancel keeps the program');
    assert.ok(visibleWindows(t.pid).includes(win), 'Cancel keeps the window');

    // Asked again on the next close; this time the answer is Close and the last window goes.
    fs.writeFileSync(path.join(answers, '02.json'), JSON.stringify({ message: true }));
    execFileSync('wmctrl', ['-i', '-c', win]);
    await waitFor(() => askedLines(answers).length === 2, { what: 'the second question' });
    await waitFor(() => !t.alive(), { what: 'the program to end' });
  } finally {
    await t.close();
    fs.rmSync(answers, { recursive: true, force: true });
  }
});

test('the question speaks the language of the last menu model the page sent', async () => {
  const answers = tempDir('tarvo-answers-');
  const t = await startTarvo({ env: { TARVO_SCRIPTED_DIALOGS: answers } });
  try {
    await waitForTabs(t, (l) => l.length === 1, 'the first tab');
    await pageSettled(t);
    // A model the shell cannot build is refused with the reason, yet its language is taken.
    const refused = await t.execAsync(() => window.tarvo.setMenu({ lang: 'ko', menus: [{ key: 'File', items: [{ id: 'x', label: 'X', accel: 'CmdOrCtrl+Nope' }] }] })
      .then(() => 'accepted', (e) => String(e)));
    assert.match(refused, /Nope/);
    await t.execAsync(() => window.tarvo.setMenu({ lang: 'ko', menus: [{ key: 'File', label: '파일', items: [] }] }));
    await t.execAsync(() => window.tarvo.docState({ doc: true, dirty: true, name: '보고서.pdf', title: '보고서.pdf' }));
    await waitForTabs(t, (l) => l[0].dirty === true, 'the dirty mark in the strip');

    fs.writeFileSync(path.join(answers, '01.json'), JSON.stringify({ message: false }));
    const [win] = await waitFor(() => visibleWindows(t.pid).length && visibleWindows(t.pid), { what: 'the window' });
    execFileSync('wmctrl', ['-i', '-c', win]);
    const [asked] = await waitFor(() => askedLines(answers).length === 1 && askedLines(answers), { what: 'the question' });
    assert.equal(asked.headline, '저장하지 않은 변경 내용이 있습니다.');
    assert.equal(asked.body, '보고서.pdf\n\n창을 닫으면 변경 내용을 잃습니다.');
    assert.equal(asked.confirm, '닫기');
    assert.equal(asked.cancel, '취소');
    await sleep(500);
    assert.ok(t.alive());
  } finally {
    await t.close();
    fs.rmSync(answers, { recursive: true, force: true });
  }
});

test('a close right after an edit asks about it: the page reports unsaved changes at once', async () => {
  const answers = tempDir('tarvo-answers-');
  const dir = tempDir('tarvo-edited-');
  const file = path.join(dir, 'edited.pdf');
  fs.copyFileSync(fixture('three-pages.pdf'), file);
  const t = await startTarvo({ args: [file], env: { TARVO_SCRIPTED_DIALOGS: answers } });
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.numPages === 3 && !state.sample
      && typeof MODEL !== 'undefined' && !!MODEL && !operationRunning()), { what: 'the document', timeout: 30000 });
    await sleep(500); // the page's own start-up reports are done
    fs.writeFileSync(path.join(answers, '01.json'), JSON.stringify({ message: false }));
    const [win] = await waitFor(() => visibleWindows(t.pid).length && visibleWindows(t.pid), { what: 'the window' });
    // The report leaves with the edit itself, not after the pause the menu sync waits for: it is
    // on its way when the edit's call returns. The close follows as soon as the shell took it.
    const sentWithEdit = await t.exec(() => {
      const reports = [];
      window.__dirtyTaken = false;
      const send = window.tarvo.docState;
      window.tarvo.docState = (st) => {
        reports.push(st);
        const answer = send(st);
        if (st.dirty) answer.then(() => { window.__dirtyTaken = true; });
        return answer;
      };
      services.rotate(90);
      return reports.map((r) => r.dirty);
    });
    assert.deepEqual(sentWithEdit, [true]);
    await waitFor(() => t.exec(() => window.__dirtyTaken), { what: 'the shell to take the report' });
    execFileSync('wmctrl', ['-i', '-c', win]);
    const [asked] = await waitFor(() => askedLines(answers).length === 1 && askedLines(answers), { what: 'the question' });
    assert.equal(asked.headline, 'This document has unsaved changes.');
    assert.equal(asked.body, 'edited.pdf\n\nClosing the window discards them.');
    assert.ok(t.alive(), 'Cancel keeps the window');
  } finally {
    await t.close();
    fs.rmSync(answers, { recursive: true, force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a clean window closes without a question', async () => {
  const answers = tempDir('tarvo-answers-');
  const t = await startTarvo({ env: { TARVO_SCRIPTED_DIALOGS: answers } });
  try {
    await waitForTabs(t, (l) => l.length === 1, 'the first tab');
    const [win] = await waitFor(() => visibleWindows(t.pid).length && visibleWindows(t.pid), { what: 'the window' });
    execFileSync('wmctrl', ['-i', '-c', win]);
    await waitFor(() => !t.alive(), { what: 'the program to end' });
    assert.deepEqual(askedLines(answers), []);
  } finally {
    await t.close();
    fs.rmSync(answers, { recursive: true, force: true });
  }
});

test('a second start with two files fills the shown empty tab and opens a new tab after it', async () => {
  const docs = tempDir('tarvo-docs-');
  fs.copyFileSync(fixture('three-pages.pdf'), path.join(docs, 'a.pdf'));
  fs.copyFileSync(fixture('dot.png'), path.join(docs, 'b.png'));
  const t = await startTarvo();
  try {
    await waitForTabs(t, (l) => l.length === 1, 'the first tab');
    await pageSettled(t);
    // The first tab's page has taken its (no) files, so it is told about new ones.
    await t.execAsync(() => window.tarvo.takeOpenFiles());
    await t.exec(() => {
      window.__handed = [];
      window.tarvo.onOpenFiles((files) => window.__handed.push(...files.map((f) => ({ name: f.name, size: f.data.length, dir: f.dir }))));
    });

    const { code } = await secondLaunch(t, ['-v', 'a.pdf', 'missing.pdf', 'b.png'], docs);
    assert.equal(code, 0);
    assert.equal(programPids(t.port).length, 1, 'the second start handed over and ended');

    const list = await waitForTabs(t, (l) => l.length === 2, 'two tabs');
    assert.deepEqual(list, [
      { id: 't2', name: 'a.pdf', dirty: false, doc: true, active: false },
      { id: 't3', name: 'b.png', dirty: false, doc: true, active: true },
    ]);
    const handed = await waitFor(() => t.exec(() => window.__handed.length && window.__handed), { what: 'the handed file' });
    assert.deepEqual(handed, [{ name: 'a.pdf', size: fs.statSync(path.join(docs, 'a.pdf')).size, dir: docs }]);
  } finally {
    await t.close();
    fs.rmSync(docs, { recursive: true, force: true });
  }
});

test('a second start with a file opens it in the page of the shown empty tab', async () => {
  const docs = tempDir('tarvo-docs-');
  fs.copyFileSync(fixture('three-pages.pdf'), path.join(docs, 'a.pdf'));
  const t = await startTarvo();
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true && state.numPages === 5),
      { what: 'the sample', timeout: 30000 });
    const { code } = await secondLaunch(t, ['a.pdf'], docs);
    assert.equal(code, 0);
    const shown = await waitFor(() => t.exec(() => state.name === 'a.pdf' && state.numPages === 3 && !state.sample
      && document.getElementById('thumbs').children.length === 3 && { name: state.name, pages: state.numPages, thumbs: document.getElementById('thumbs').children.length, dirty: isDirty() }),
    { what: 'the handed file in the page', timeout: 20000 });
    assert.deepEqual(shown, { name: 'a.pdf', pages: 3, thumbs: 3, dirty: false });
    const list = await waitForTabs(t, (l) => l.length === 1 && l[0].doc, 'the tab holding it');
    assert.equal(list[0].name, 'a.pdf');
  } finally {
    await t.close();
    fs.rmSync(docs, { recursive: true, force: true });
  }
});

test('a second start without files brings the minimized window back and opens nothing', async () => {
  const t = await startTarvo();
  try {
    await waitForTabs(t, (l) => l.length === 1, 'the first tab');
    const [win] = await waitFor(() => visibleWindows(t.pid).length && visibleWindows(t.pid), { what: 'the window' });
    execFileSync('xdotool', ['windowminimize', win]);
    await waitFor(() => !visibleWindows(t.pid).includes(win), { what: 'the window to be minimized' });
    const { code } = await secondLaunch(t, ['--help-me', 'notes.txt', ''], os.tmpdir());
    assert.equal(code, 0);
    await waitFor(() => visibleWindows(t.pid).includes(win), { what: 'the window to come back' });
    assert.equal((await tabList(t)).length, 1);
    assert.equal(visibleWindows(t.pid).length, 1);
  } finally {
    await t.close();
  }
});

// A desktop whose default web and mail handler is a script that records what it was given.
function fakeDesktop() {
  const dir = tempDir('tarvo-desktop-');
  const data = path.join(dir, 'data');
  const config = path.join(dir, 'config');
  const record = path.join(dir, 'opened.txt');
  fs.mkdirSync(path.join(data, 'applications'), { recursive: true });
  fs.mkdirSync(config, { recursive: true });
  const handler = path.join(dir, 'handler.sh');
  fs.writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`, { mode: 0o755 });
  fs.writeFileSync(path.join(data, 'applications', 'tarvo-test-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Recording browser', `Exec=${handler} %u`, 'NoDisplay=true',
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;', '',
  ].join('\n'));
  const defaults = ['[Default Applications]', 'x-scheme-handler/http=tarvo-test-browser.desktop',
    'x-scheme-handler/https=tarvo-test-browser.desktop', 'x-scheme-handler/mailto=tarvo-test-browser.desktop', ''].join('\n');
  fs.writeFileSync(path.join(config, 'mimeapps.list'), defaults);
  const opened = () => (fs.existsSync(record) ? fs.readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);
  return { dir, env: { XDG_DATA_HOME: data, XDG_CONFIG_HOME: config }, opened };
}

// Puts a link (or, with `viaScript`, a button whose click calls window.open) on top of the page
// and clicks it through WebDriver: a real user gesture, which the engine requires before a page
// may ask for a new window.
async function clickLink(t, href, { target = '', viaScript = false } = {}) {
  await t.exec((h, tg, script) => {
    const el = document.createElement(script ? 'button' : 'a');
    el.id = 'e2e-link';
    if (script) el.onclick = () => window.open(h);
    else {
      el.href = h;
      if (tg) el.target = tg;
    }
    el.textContent = 'link';
    el.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:60px;z-index:2147483647;display:block;background:#fff';
    document.body.appendChild(el);
    return true;
  }, href, target, viaScript);
  const el = await t.client.findElement('css selector', '#e2e-link');
  await t.client.elementClick(Object.values(el)[0]);
  await t.exec(() => { document.getElementById('e2e-link')?.remove(); return true; });
}

test('web and mail links go to the desktop default application and the tab keeps its page', async () => {
  const desktop = fakeDesktop();
  const t = await startTarvo({ env: desktop.env });
  try {
    await waitForTabs(t, (l) => l.length === 1, 'the first tab');
    const page = await t.client.getUrl();
    const windowsBefore = visibleWindows(t.pid).length;

    await clickLink(t, 'https://example.org/guide?x=1#part');
    await waitFor(() => desktop.opened().length === 1, { what: 'the browser to be asked' });
    assert.deepEqual(desktop.opened(), ['https://example.org/guide?x=1#part']);

    await clickLink(t, 'mailto:help@example.org', { target: '_blank' });
    await waitFor(() => desktop.opened().length === 2, { what: 'the mail program to be asked' });
    assert.equal(desktop.opened()[1], 'mailto:help@example.org');

    await clickLink(t, 'https://example.org/popup', { viaScript: true });
    await waitFor(() => desktop.opened().length === 3, { what: 'the popup address to go to the browser' });
    assert.equal(desktop.opened()[2], 'https://example.org/popup');

    // Refused without anything opened: other schemes, and new windows of the program's own pages.
    await clickLink(t, 'file:///etc/hostname');
    await clickLink(t, 'ftp://127.0.0.1/pub');
    await clickLink(t, 'about:blank', { viaScript: true });
    await clickLink(t, 'http://localhost:1/index.html', { target: '_blank' });
    await sleep(1500);
    assert.equal(desktop.opened().length, 3);

    assert.equal(await t.client.getUrl(), page, 'the tab keeps its page');
    assert.equal((await t.client.getWindowHandles()).length, 1, 'no second browser view');
    assert.equal(visibleWindows(t.pid).length, windowsBefore, 'no new window');
    assert.equal(await t.exec(() => document.readyState), 'complete');
  } finally {
    await t.close();
    fs.rmSync(desktop.dir, { recursive: true, force: true });
  }
});
