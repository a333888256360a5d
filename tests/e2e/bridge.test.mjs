// The command bridge in the real program: window.tarvo, the tarvo-ipc transport, the access
// policy and the framework's window commands of drag regions.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { root, startTarvo, waitFor, x11Windows, freePort, sleep } from './harness.mjs';

const waitForBridge = (t) => waitFor(() => t.exec(() => !!(window.tarvo && window.tarvo.native)), { what: 'the bridge' });

// Runs in the page: one raw call of the transport, answered as status, content type and text.
function rawCall(command, init) {
  return fetch('tarvo-ipc://localhost/' + command, { method: 'POST', ...init }).then(async (r) => ({
    status: r.status, type: r.headers.get('content-type'), text: await r.text(),
  }));
}
const jsonInit = (args) => ({ headers: { 'content-type': 'application/json' }, body: JSON.stringify(args) });

async function raw(t, command, init) {
  return t.execAsync(`(command, init) => (${rawCall})(command, init)`, command, init);
}

function geometry(win) {
  const out = execFileSync('xdotool', ['getwindowgeometry', '--shell', win], { encoding: 'utf8' });
  return Object.fromEntries(out.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
}

async function mainWindow(t) {
  const [win] = await waitFor(() => x11Windows(t.pid).length && x11Windows(t.pid), { what: 'the window' });
  return win;
}

test('the page calls JSON and bytes commands and gets their answers and failure texts', async () => {
  const t = await startTarvo();
  try {
    await waitForBridge(t);
    const list = await t.execAsync(() => new Promise((resolve, reject) => {
      window.tarvo.onTabs(resolve);
      window.tarvo.tabList().then((answer) => { if (answer !== null) reject(new Error('tabList answered ' + answer)); }, reject);
    }));
    assert.deepEqual(list, [{ id: 't2', name: '', dirty: false, doc: false, active: true }]);

    const info = await t.execAsync(() => window.tarvo.info());
    assert.equal(info.os, 'linux');
    assert.equal(info.first, true);

    // [command, request, status, answer text]
    const cases = [
      ['test_report', jsonInit({ json: '{"ok":1}' }), 200, 'null'],
      ['test_report', jsonInit({}), 500, 'invalid args `json` for command `test_report`'],
      ['test_report', jsonInit({ json: 7 }), 500, 'invalid args `json` for command `test_report`'],
      ['tab_select', jsonInit({}), 500, 'invalid args `id` for command `tab_select`'],
      ['stage_file', jsonInit({ data: [1, 2] }), 500, 'expected bytes'],
      ['test_report', { headers: { 'content-type': 'application/json' }, body: '[1,2]' }, 400,
        'command test_report: the arguments are not a JSON object'],
      ['test_report', { headers: { 'content-type': 'application/json' }, body: '{"json":' }, 400,
        'command test_report: the arguments are not a JSON object'],
      ['read_open_file', jsonInit({ token: 'never-issued' }), 500, 'unknown file'],
      // Names the program does not have, of every length, are refused before anything runs.
      ['tab_lists', jsonInit({}), 403, 'not allowed'],
      ['revea', jsonInit({}), 403, 'not allowed'],
      ['take_open_filess', jsonInit({}), 403, 'not allowed'],
      ['window:close', jsonInit({}), 403, 'not allowed'],
      ['', jsonInit({}), 403, 'not allowed'],
    ];
    for (const [command, init, status, text] of cases) {
      const answer = await raw(t, command, init);
      assert.equal(answer.status, status, `${command} ${init.body}`);
      assert.equal(answer.text, text, `${command} ${init.body}`);
    }

    // The bridge's promise rejects with exactly the failure text.
    const rejected = await t.execAsync(() => window.tarvo.tabSelect().then(() => 'resolved', (e) => e));
    assert.equal(rejected, 'invalid args `id` for command `tab_select`');

    // A header value that is not UTF-8 (a Latin-1 byte) is taken, not fatal; the file name falls back.
    const staged = await t.execAsync(async () => {
      const r = await fetch('tarvo-ipc://localhost/stage_file', {
        method: 'POST', headers: { 'content-type': 'application/octet-stream', 'x-filename': 'caf\u00e9.pdf', 'x-dir': '\u00ff' },
        body: new Uint8Array([1, 2, 3]),
      });
      const token = await r.json();
      const bytes = new Uint8Array(await (await fetch('tarvo-ipc://localhost/read_open_file', {
        method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ token }),
      })).arrayBuffer());
      return { status: r.status, token: typeof token, bytes: [...bytes] };
    });
    assert.deepEqual(staged, { status: 200, token: 'string', bytes: [1, 2, 3] });
    assert.ok(t.alive());
  } finally {
    await t.close();
  }
});

test('a 64 MiB body goes to the shell and comes back byte for byte', async () => {
  const t = await startTarvo();
  try {
    await waitForBridge(t);
    const result = await t.execAsync(async () => {
      const size = 64 * 1024 * 1024;
      const data = new Uint8Array(size);
      for (let i = 0; i < size; i++) data[i] = (i * 131 + (i >>> 16)) & 0xff;
      const post = (command, init) => fetch('tarvo-ipc://localhost/' + command, { method: 'POST', ...init });
      const token = await (await post('stage_file', { headers: { 'content-type': 'application/octet-stream', 'x-filename': 'big.bin' }, body: data })).json();
      const readBack = () => post('read_open_file', { headers: { 'content-type': 'application/json' }, body: JSON.stringify({ token }) });
      const first = await readBack();
      const back = new Uint8Array(await first.arrayBuffer());
      let same = back.length === size;
      for (let i = 0; same && i < size; i++) same = back[i] === data[i];
      const second = await readBack();
      return { type: first.headers.get('content-type'), length: back.length, same, again: [second.status, await second.text()] };
    });
    assert.deepEqual(result, { type: 'application/octet-stream', length: 64 * 1024 * 1024, same: true, again: [500, 'unknown file'] });
  } finally {
    await t.close();
  }
});

test('concurrent calls each settle their own promise', async () => {
  const t = await startTarvo();
  try {
    await waitForBridge(t);
    const results = await t.execAsync(async () => {
      const post = (command, init) => fetch('tarvo-ipc://localhost/' + command, { method: 'POST', ...init })
        .then(async (r) => [command, r.status, await r.text()]);
      const json = (args) => ({ headers: { 'content-type': 'application/json' }, body: JSON.stringify(args) });
      const bytes = (n) => ({ headers: { 'content-type': 'application/octet-stream' }, body: new Uint8Array(n) });
      // Two async commands, a main one and a bytes one, all in flight at once.
      return Promise.all([
        post('pick_files', json({ images: 'yes' })),
        post('save_file', json({})),
        post('test_report', json({ json: 'x' })),
        post('stage_file', bytes(5 * 1024 * 1024)).then(([c, s, text]) => [c, s, typeof JSON.parse(text)]),
        post('pick_files', json({})),
      ]);
    });
    assert.deepEqual(results, [
      ['pick_files', 500, 'invalid args `images` for command `pick_files`'],
      ['save_file', 500, 'expected bytes'],
      ['test_report', 200, 'null'],
      ['stage_file', 200, 'string'],
      ['pick_files', 500, 'invalid args `images` for command `pick_files`'],
    ]);
  } finally {
    await t.close();
  }
});

test('tab names from outside reach the page as values, never as script', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-names-'));
  const name = `q'"\u2028);window.__pwned=1;(\\.pdf`;
  // A file that opens: a tab whose file cannot be opened closes, and the test would lose its page.
  fs.copyFileSync(path.join(root, 'tests/fixtures/open/three-pages.pdf'), path.join(dir, name));
  const t = await startTarvo({ args: [path.join(dir, name)] });
  try {
    await waitForBridge(t);
    const seen = await t.execAsync(() => new Promise((resolve) => window.tarvo.onTabs(resolve)));
    assert.equal(seen[0].name, name);
    assert.equal(await t.exec(() => typeof window.__pwned), 'undefined');
  } finally {
    await t.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('pages of other origins reach no command', async () => {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>elsewhere</title><p>another site</p>');
  });
  const otherPort = await freePort();
  await new Promise((r) => server.listen(otherPort, '127.0.0.1', r));
  const t = await startTarvo();
  try {
    await waitForBridge(t);
    const win = await mainWindow(t);
    const before = geometry(win);
    // The same host on another port, and another host name of this machine: the top frame never
    // shows them, so they never get the bridge or the tab list.
    for (const url of [`http://127.0.0.1:${otherPort}/`, `http://localhost:${otherPort}/`]) {
      await t.exec((u) => { setTimeout(() => { location.href = u; }, 0); }, url);
      await sleep(800);
      assert.deepEqual(await t.exec(() => [document.title, location.origin]), ['Tarvo', `http://localhost:${t.port}`], url);
    }
    // A document of no origin inside the page (a sandboxed frame) reaches no command either.
    await t.exec(() => {
      const frame = document.createElement('iframe');
      frame.id = 'elsewhere';
      frame.setAttribute('sandbox', 'allow-scripts');
      frame.srcdoc = '<!doctype html><title>elsewhere</title>';
      document.body.appendChild(frame);
    });
    await t.client.switchToFrame(await t.client.findElement('css selector', '#elsewhere'));
    await waitFor(async () => (await t.exec(() => document.title)) === 'elsewhere', { what: 'the sandboxed frame' });
    const answers = await t.execAsync(async () => {
      const settle = (p) => p.then((v) => ['resolved', v], (e) => ['rejected', String(e)]);
      const post = (command, body) => fetch('tarvo-ipc://localhost/' + command, { method: 'POST', body }).then((r) => r.text());
      const calls = await Promise.all([
        settle(post('tab_list', '{}')),
        settle(post('app_info', '{}')),
        settle(post('window:toggle_maximize')),
        settle(post('stage_file', new Uint8Array([1]))),
      ]);
      return { calls, bridge: typeof window.tarvo };
    });
    assert.deepEqual(answers.calls, Array(4).fill(['resolved', 'not allowed']));
    assert.equal(answers.bridge, 'undefined');
    await t.client.switchToParentFrame();
    await sleep(300);
    const after = geometry(win);
    assert.deepEqual([after.WIDTH, after.HEIGHT], [before.WIDTH, before.HEIGHT]);
  } finally {
    await t.close();
    server.close();
  }
});

test('a drag region moves the window under the pointer and a double click maximizes it', async () => {
  const t = await startTarvo();
  try {
    await waitForBridge(t);
    const win = await mainWindow(t);
    await t.exec(() => {
      const bar = document.createElement('div');
      bar.id = 'testDragBar';
      bar.setAttribute('data-drag-region', '');
      bar.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:150px;z-index:2147483647;background:#c00';
      document.body.appendChild(bar);
    });
    const start = geometry(win);
    // Inside the bar whatever the window manager's idea of the window's corner.
    const grab = { x: start.X + 100, y: start.Y + 75 };

    // The user's press on the bar, a move and a release carry the window along.
    execFileSync('xdotool', ['mousemove', String(grab.x), String(grab.y)]);
    await sleep(200);
    execFileSync('xdotool', ['mousedown', '1']);
    await sleep(400);
    for (let i = 1; i <= 10; i++) {
      execFileSync('xdotool', ['mousemove', String(grab.x + 15 * i), String(grab.y + 8 * i)]);
      await sleep(40);
    }
    await sleep(200);
    execFileSync('xdotool', ['mouseup', '1']);
    const moved = await waitFor(() => {
      const g = geometry(win);
      return Math.abs(g.X - (start.X + 150)) <= 4 && Math.abs(g.Y - (start.Y + 80)) <= 4 ? g : null;
    }, { timeout: 5000, what: 'the window to follow the pointer' });
    assert.deepEqual([moved.WIDTH, moved.HEIGHT], [start.WIDTH, start.HEIGHT]);

    // A page cannot move its window by itself: with no button held, its request moves nothing.
    await t.exec(() => document.getElementById('testDragBar').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1 })));
    await sleep(300);
    execFileSync('xdotool', ['mousemove', String(grab.x + 400), String(grab.y + 300)]);
    await sleep(300);
    assert.deepEqual([geometry(win).X, geometry(win).Y], [moved.X, moved.Y]);

    // A double click on the bar maximizes the window, a second one restores it.
    const doubleClick = () => t.exec(() => document.getElementById('testDragBar').dispatchEvent(
      new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 2 })));
    await doubleClick();
    const big = await waitFor(() => { const g = geometry(win); return g.WIDTH > start.WIDTH + 200 ? g : null; }, { what: 'maximized' });
    assert.ok(big.HEIGHT > start.HEIGHT);
    await doubleClick();
    await waitFor(() => geometry(win).WIDTH === start.WIDTH, { what: 'restored' });
  } finally {
    await t.close();
  }
});

test('the page lists the installed fonts through queryLocalFonts and reads their bytes', async () => {
  const t = await startTarvo();
  try {
    await waitForBridge(t);
    const found = await t.execAsync(async () => {
      const records = await window.queryLocalFonts();
      const dejavu = records.find((r) => r.postscriptName === 'DejaVuSans');
      const bytes = new Uint8Array(await (await dejavu.blob()).arrayBuffer());
      return {
        count: records.length,
        keys: Object.keys(dejavu).sort(),
        dejavu: [dejavu.family, dejavu.fullName, dejavu.style],
        bold: records.filter((r) => r.postscriptName === 'DejaVuSans-Bold').map((r) => r.fullName),
        signature: [...bytes.slice(0, 4)],
        size: bytes.length,
      };
    });
    assert.ok(found.count > 1);
    assert.deepEqual(found.keys, ['blob', 'family', 'fullName', 'postscriptName', 'style']);
    assert.deepEqual(found.dejavu, ['DejaVu Sans', 'DejaVu Sans', 'Regular']);
    assert.deepEqual(found.bold, ['DejaVu Sans Bold']);
    assert.deepEqual(found.signature, [0, 1, 0, 0]);
    assert.equal(found.size, fs.statSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf').size);
  } finally {
    await t.close();
  }
});

test('the page served by the tarvo scheme is one of the program\'s own origins', async () => {
  const t = await startTarvo();
  try {
    await waitForBridge(t);
    await t.client.navigateTo('tarvo://localhost/index.html');
    await waitFor(async () => (await t.exec(() => location.href)) === 'tarvo://localhost/index.html', { what: 'the tarvo page' });
    await waitForBridge(t);
    const answers = await t.execAsync(async () => {
      const list = new Promise((resolve) => window.tarvo.onTabs(resolve));
      return [await window.tarvo.tabList(), await list, (await window.tarvo.info()).first];
    });
    assert.deepEqual(answers, [null, [{ id: 't2', name: '', dirty: false, doc: false, active: true }], true]);
  } finally {
    await t.close();
  }
});
