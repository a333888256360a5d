// The program starts, opens its first window with the served page, and ends with its last window.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { startTarvo, waitFor, x11Windows, fetchPage, freePort, tarvoBinary } from './harness.mjs';

// The tab list the page holds: the bridge answers a registered callback with the list it has,
// or asks the shell for one.
const lastTabList = (t) => t.execAsync(() => new Promise((resolve) => {
  window.tarvo.onTabs((list) => resolve(list));
  setTimeout(() => resolve(null), 2000);
}));

test('a plain start opens w1 with tab t2 showing the page, titled Tarvo', async () => {
  const t = await startTarvo();
  try {
    const handles = await t.client.getWindowHandles();
    assert.equal(handles.length, 1);
    assert.match(await t.client.getUrl(), /^http:\/\/localhost:\d+\/index\.html$/);
    const list = await waitFor(() => lastTabList(t), { what: 'the tab list' });
    assert.deepEqual(list, [{ id: 't2', name: '', dirty: false, doc: false, active: true }]);
    const windows = await waitFor(() => x11Windows(t.pid).filter((w) => {
      try { return execFileSync('xdotool', ['getwindowname', w], { encoding: 'utf8' }).trim() === 'Tarvo'; } catch { return false; }
    }), { what: 'a window titled Tarvo' });
    assert.ok(windows.length >= 1);
  } finally {
    await t.close();
  }
});

test('a start with two files opens one tab for each, the first shown', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-files-'));
  // Files that open: a tab whose file cannot be opened closes itself.
  const fixtures = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/open');
  fs.copyFileSync(path.join(fixtures, 'three-pages.pdf'), path.join(dir, 'a.pdf'));
  fs.copyFileSync(path.join(fixtures, 'dot.png'), path.join(dir, 'b.png'));
  const t = await startTarvo({ args: [path.join(dir, 'a.pdf'), 'b.png', path.join(dir, 'missing.pdf')], cwd: dir });
  try {
    const list = await waitFor(async () => {
      const l = await lastTabList(t);
      return l && l.length === 2 ? l : null;
    }, { what: 'a tab list of two' });
    assert.deepEqual(list, [
      { id: 't2', name: 'a.pdf', dirty: false, doc: true, active: true },
      { id: 't3', name: 'b.png', dirty: false, doc: true, active: false },
    ]);
  } finally {
    await t.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('closing the last window ends the program', async () => {
  const t = await startTarvo();
  try {
    const [win] = await waitFor(() => x11Windows(t.pid).length && x11Windows(t.pid), { what: 'the window' });
    execFileSync('wmctrl', ['-i', '-c', win]);
    await waitFor(() => !t.alive(), { what: 'the program to end' });
  } finally {
    await t.close();
  }
});

test('the page server answers from the table with its headers', async () => {
  const t = await startTarvo();
  try {
    const cases = [
      ['/', 'text/html'],
      ['/index.html', 'text/html'],
      ['/tsa', 'text/html'],
      ['/vendor/pdf.min.js', 'text/javascript'],
      ['/vendor/fonts/NanumGothic.ttf', 'font/ttf'],
      ['/favicon.ico', 'image/vnd.microsoft.icon'],
      ['/vendor/pdfjs/cmaps/UniKS-UCS2-H.bcmap', 'text/html'],
    ];
    const page = await fetchPage(t.port, '/');
    for (const [p, type] of cases) {
      const res = await fetchPage(t.port, p);
      assert.equal(res.status, 200, p);
      assert.equal(res.headers.get('content-type'), type, p);
      assert.equal(res.headers.get('cache-control'), 'no-cache', p);
      assert.equal(res.headers.get('content-security-policy'), null, p);
    }
    assert.deepEqual((await fetchPage(t.port, '/tsa')).body, page.body);
    // Escaped climbs out of the table: the HTTP layer refuses them or the page answers; no file
    // from disk is ever served.
    for (const p of ['/vendor/..%2F..%2Fetc/passwd', '/../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd']) {
      const res = await fetchPage(t.port, p);
      assert.ok(res.status === 400 || (res.status === 200 && res.body.equals(page.body)), `${p}: ${res.status}`);
    }
    // The server only hands out pages: other methods are refused (their bodies are never read).
    const curl = execFileSync('curl', ['-si', '-X', 'DELETE', `http://localhost:${t.port}/index.html`], { encoding: 'utf8' });
    assert.match(curl, /^HTTP\/1\.1 405 /);
    assert.match(curl, /\r\nAllow: GET, HEAD\r\n/);
    const head = execFileSync('curl', ['-sI', `http://localhost:${t.port}/index.html`], { encoding: 'utf8' });
    assert.match(head, /^HTTP\/1\.1 200 OK/);
    assert.match(head, /Cache-Control: no-cache/i);
  } finally {
    await t.close();
  }
});

test('a port held by another server stops the program before any window opens', async () => {
  const port = await freePort();
  const squatter = net.createServer().listen(port, 'localhost');
  await new Promise((r) => squatter.on('listening', r));
  try {
    const child = spawn('dbus-run-session', ['--', tarvoBinary], {
      env: { ...process.env, TARVO_PORT: String(port) }, stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const code = await new Promise((r) => child.on('exit', r));
    assert.notEqual(code, 0);
    assert.match(stderr, new RegExp(`tarvo: cannot serve the page on localhost:${port}`));
  } finally {
    squatter.close();
  }
});
