// The page-side bridge script, run against a fake window whose fetch plays the shell.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const bridgeSource = fs.readFileSync(path.join(root, 'src/shell/bridge.js'), 'utf8');
const IPC = 'tarvo-ipc://localhost/';

// What a fake shell command answers.
const json = (value) => new Response(JSON.stringify(value), { status: 200, headers: { 'content-type': 'application/json' } });
const bytes = (data) => new Response(Uint8Array.from(data), { status: 200, headers: { 'content-type': 'application/octet-stream' } });
const fail = (text) => new Response(text, { status: 500, headers: { 'content-type': 'text/plain; charset=utf-8' } });

const linuxInfo = { version: '1.7.3', os: 'linux', arch: 'x86_64', kind: 'deb', store: false, first: true };

/**
 * Runs the bridge in a fresh fake window. `shell` maps a command to a function of the sent
 * request answering a Response; commands without one answer null (app_info answers linuxInfo).
 * Answers the window, the list of sent requests and what was logged as errors.
 */
function loadBridge({ shell = {}, title = '', inFrame = false, before = {} } = {}) {
  const sent = [];
  const logged = [];
  const listeners = {};
  const win = {
    document: { title },
    console: { error: (e) => logged.push(e), log() {}, warn() {} },
    addEventListener: (type, fn) => { (listeners[type] ||= []).push(fn); },
    Blob,
    crypto: globalThis.crypto,
    ...before,
  };
  win.window = win;
  win.top = inFrame ? {} : win;
  win.fetch = async (url, init) => {
    assert.ok(url.startsWith(IPC), url);
    assert.equal(init.method, 'POST');
    const command = url.slice(IPC.length);
    const headers = { ...init.headers };
    const isJson = headers['content-type'] === 'application/json';
    const request = { command, headers, body: isJson ? JSON.parse(init.body) : Buffer.from(init.body) };
    sent.push(request);
    const answer = shell[command] || (command === 'app_info' ? () => json(linuxInfo) : () => json(null));
    return answer(request);
  };
  vm.runInContext(bridgeSource, vm.createContext(win), { filename: 'bridge.js' });
  return { win, sent, logged, listeners, named: (c) => sent.filter((r) => r.command === c) };
}

// Values made inside the bridge's context, as plain values of this one (arrays and objects of
// another context never deep-equal ours).
const plain = (value) => JSON.parse(JSON.stringify(value));

// Lets every pending fetch and promise of the bridge run.
async function settle() {
  for (let i = 0; i < 10; i++) await new Promise((r) => setImmediate(r));
}

test('docState fills in what the page leaves out', async () => {
  const cases = [
    { st: {}, title: '', sent: { doc: false, dirty: false, title: 'Tarvo', name: '' } },
    { st: {}, title: 'Report — Tarvo', sent: { doc: false, dirty: false, title: 'Report — Tarvo', name: '' } },
    { st: undefined, title: '', sent: { doc: false, dirty: false, title: 'Tarvo', name: '' } },
    { st: { doc: 1, dirty: 'yes', title: 'a.pdf', name: 'a.pdf' }, title: 'x', sent: { doc: true, dirty: true, title: 'a.pdf', name: 'a.pdf' } },
    { st: { doc: true, dirty: 0, title: '', name: null }, title: 'Page', sent: { doc: true, dirty: false, title: 'Page', name: '' } },
  ];
  for (const c of cases) {
    const b = loadBridge({ title: c.title });
    assert.equal(await b.win.tarvo.docState(c.st), null);
    assert.deepEqual(b.named('doc_state').map((r) => r.body), [c.sent], JSON.stringify(c));
  }
});

test('each method sends its command with its arguments', async () => {
  // [call, command, JSON body]
  const cases = [
    [(t) => t.setMenu({ lang: 'en', menus: [] }), 'menu_set', { model: '{"lang":"en","menus":[]}' }],
    [(t) => t.setMenuState({ save: { enabled: false } }), 'menu_state', { items: '{"save":{"enabled":false}}' }],
    [(t) => t.tabSelect('t3'), 'tab_select', { id: 't3' }],
    [(t) => t.tabClose(), 'tab_close', { id: null }],
    [(t) => t.tabClose('t4'), 'tab_close', { id: 't4' }],
    [(t) => t.tabMove('t3', 0), 'tab_move', { id: 't3', to: 0 }],
    [(t) => t.tabList(), 'tab_list', {}],
    [(t) => t.tabDetach('t3'), 'tab_detach', { id: 't3' }],
    [(t) => t.tabMoveToNew('t3'), 'tab_to_window', { id: 't3' }],
    [(t) => t.dragGhost(1, '<b>a</b>', 240, 0), 'drag_ghost', { on: true, html: '<b>a</b>', w: 240, h: null }],
    [(t) => t.dragGhost(false), 'drag_ghost', { on: false, html: null, w: null, h: null }],
    [(t) => t.syncScroll({ dy: 0.5 }), 'sync_scroll', { msg: '{"dy":0.5}' }],
    [(t) => t.newWindow(), 'new_window', {}],
    [(t) => t.reveal('/tmp/a.pdf'), 'reveal', { path: '/tmp/a.pdf' }],
    [(t) => t.winControl('max'), 'win_control', { action: 'max' }],
    [(t) => t.mipInfo(), 'mip_info', {}],
    [(t) => t.mipConfigure('client', undefined), 'mip_config', { clientId: 'client', tenant: '' }],
    [(t) => t.mipConfigure('client', 'contoso'), 'mip_config', { clientId: 'client', tenant: 'contoso' }],
    [(t) => t.mipSignOut(), 'mip_signout', {}],
    [(t) => t.mipClose('m1'), 'mip_close', { token: 'm1' }],
    [(t) => t.mipShield('yes'), 'mip_shield', { on: true }],
    [(t) => t.pickFiles({ images: 'yes' }), 'pick_files', { images: true }],
    [(t) => t.pickFiles(), 'pick_files', { images: false }],
  ];
  for (const [call, command, body] of cases) {
    const b = loadBridge({ shell: { pick_files: () => json([]) } });
    await call(b.win.tarvo);
    const requests = b.sent.filter((r) => r.command !== 'app_info');
    assert.deepEqual(requests.map((r) => [r.command, r.headers['content-type'], r.body]), [[command, 'application/json', body]], command);
  }
});

test('bytes methods send raw bodies with their headers', async () => {
  // [call, command, headers besides the content type, body bytes]
  const cases = [
    [(t) => t.save('보고서 1.pdf', Uint8Array.of(1, 2), '/home/u/문서'), 'save_file',
      { 'x-filename': '%EB%B3%B4%EA%B3%A0%EC%84%9C%201.pdf', 'x-dir': '%2Fhome%2Fu%2F%EB%AC%B8%EC%84%9C' }, [1, 2]],
    [(t) => t.save('a.pdf', new Uint8Array([7]).buffer, ''), 'save_file', { 'x-filename': 'a.pdf' }, [7]],
    [(t) => t.save('a.pdf', [9, 8]), 'save_file', { 'x-filename': 'a.pdf' }, [9, 8]],
    [(t) => t.installUpdate('Tarvo 2.AppImage', new Uint8Array([5, 6, 7]).subarray(1)), 'install_update',
      { 'x-filename': 'Tarvo%202.AppImage' }, [6, 7]],
    [(t) => t.mipSave('tok:1', 'a b.pdf', Uint8Array.of(3)), 'mip_save', { 'x-token': 'tok:1', 'x-filename': 'a%20b.pdf' }, [3]],
  ];
  for (const [call, command, headers, body] of cases) {
    const b = loadBridge();
    await call(b.win.tarvo);
    const [request] = b.named(command);
    // The declared length lets the shell refuse an oversized body before reading it.
    assert.deepEqual(request.headers, { 'content-type': 'application/octet-stream', 'x-length': String(body.length), ...headers }, command);
    assert.deepEqual([...request.body], body, command);
  }
});

test('a large body goes in slices of one upload, answered by the last slice', async () => {
  const size = (8 << 20) * 2 + 3;
  const body = new Uint8Array(size);
  for (let i = 0; i < size; i += 4096) body[i] = (i / 4096) & 0xff;
  const b = loadBridge({ shell: { save_file: () => json({ path: '/home/u/big.pdf' }) } });
  assert.deepEqual(plain(await b.win.tarvo.save('big.pdf', body, '/home/u')), { path: '/home/u/big.pdf' });
  const slices = b.named('save_file');
  assert.deepEqual(slices.map((r) => [r.headers['x-offset'], r.body.length]), [['0', 8 << 20], [String(8 << 20), 8 << 20], [String(16 << 20), 3]]);
  const ids = new Set(slices.map((r) => r.headers['x-upload']));
  assert.equal(ids.size, 1);
  assert.match([...ids][0], /^[0-9a-f]{32}$/);
  for (const r of slices) {
    assert.equal(r.headers['x-length'], String(size));
    assert.equal(r.headers['x-filename'], 'big.pdf');
    assert.equal(r.headers['x-dir'], '%2Fhome%2Fu');
  }
  assert.ok(Buffer.concat(slices.map((r) => r.body)).equals(Buffer.from(body)));

  // A refused slice ends the call with the shell's text; no further slice is sent.
  let calls = 0;
  const refused = loadBridge({ shell: { stage_file: () => (++calls === 1 ? new Response(null, { status: 204 }) : fail('the slices of a body arrived out of order')) } });
  await assert.rejects(refused.win.tarvo.tabNew([{ name: 'a.pdf', data: new Uint8Array(size) }]), (e) => e === 'the slices of a body arrived out of order');
  assert.equal(refused.named('stage_file').length, 2);
  assert.equal(refused.named('tab_new').length, 0);
});

test('a failure rejects with exactly the shell\'s text', async () => {
  const texts = {
    tab_select: 'invalid args `id` for command `tab_select`',
    stage_file: 'expected bytes',
    reveal: '파일을 찾을 수 없습니다: “a.pdf”',
  };
  const shell = Object.fromEntries(Object.entries(texts).map(([c, text]) => [c, () => fail(text)]));
  const b = loadBridge({ shell });
  await assert.rejects(b.win.tarvo.tabSelect(5), (e) => e === texts.tab_select);
  await assert.rejects(b.win.tarvo.tabNew([{ name: 'a', data: [1] }]), (e) => e === texts.stage_file);
  await assert.rejects(b.win.tarvo.reveal('/a.pdf'), (e) => e === texts.reveal);
});

test('the file fetch reads every token in order and fails whole when one read fails', async () => {
  const contents = { k1: [1, 2, 3], k2: [4], k3: [] };
  const metas = [
    { name: 'a.pdf', token: 'k1', dir: '/docs' },
    { name: 'b.png', token: 'k2', dir: '' },
    { name: 'c.hwp', token: 'k3', dir: '/x' },
  ];
  const b = loadBridge({
    shell: {
      take_open_files: () => json(metas),
      read_open_file: (r) => (contents[r.body.token] ? bytes(contents[r.body.token]) : fail('unknown file')),
    },
  });
  const files = await b.win.tarvo.takeOpenFiles();
  assert.deepEqual(plain(files.map((f) => [f.name, [...f.data], f.dir, Object.prototype.toString.call(f.data)])), [
    ['a.pdf', [1, 2, 3], '/docs', '[object Uint8Array]'],
    ['b.png', [4], '', '[object Uint8Array]'],
    ['c.hwp', [], '/x', '[object Uint8Array]'],
  ]);
  assert.deepEqual(b.named('read_open_file').map((r) => r.body.token), ['k1', 'k2', 'k3']);

  delete contents.k2;
  await assert.rejects(b.win.tarvo.takeOpenFiles(), (e) => e === 'unknown file');
});

test('onTabs after a push is called at once with the stored list and sends no tab_list', async () => {
  const b = loadBridge();
  const list = [{ id: 't2', name: 'a.pdf', dirty: false, doc: true, active: true }];
  b.win.__tarvoTabs(list);
  const seen = [];
  b.win.tarvo.onTabs((l) => seen.push(l));
  assert.deepEqual(seen, [list]);
  await settle();
  assert.equal(b.named('tab_list').length, 0);

  const fresh = loadBridge();
  fresh.win.tarvo.onTabs(() => {});
  await settle();
  assert.equal(fresh.named('tab_list').length, 1);
});

test('info asks the shell once, and print is replaced unless the shell runs on Windows', async () => {
  for (const [os, replaced] of [['linux', true], ['windows', false]]) {
    const original = () => 'engine print';
    const b = loadBridge({ shell: { app_info: () => json({ ...linuxInfo, os }), print_page: () => fail('no printer') }, before: { print: original } });
    const first = await b.win.tarvo.info();
    const second = await b.win.tarvo.info();
    assert.equal(first.os, os);
    assert.equal(second, first);
    assert.equal(b.named('app_info').length, 1);
    assert.equal(b.win.print !== original, replaced, os);
    if (replaced) {
      assert.equal(b.win.print(), undefined);
      await settle();
      assert.equal(b.named('print_page').length, 1);
    }
  }
});

test('the bridge stays out of frames and never replaces an existing bridge', async () => {
  const framed = loadBridge({ inFrame: true });
  assert.equal(framed.win.tarvo, undefined);
  assert.equal(framed.win.__tarvoTabs, undefined);
  assert.equal(framed.win.queryLocalFonts, undefined);
  const existing = { native: true, mine: 1 };
  const again = loadBridge({ before: { tarvo: existing } });
  assert.equal(again.win.tarvo, existing);
  await settle();
  assert.deepEqual([...framed.sent, ...again.sent], []);
});

test('__tarvoSync drops a message that is not JSON and passes a parsed one on', () => {
  const b = loadBridge();
  const seen = [];
  b.win.tarvo.onSync((m) => seen.push(m));
  for (const bad of ['{', '', 'undefined', "{'dy':1}", undefined]) b.win.__tarvoSync(bad);
  assert.deepEqual(seen, []);
  b.win.__tarvoSync('{"dy":-0.25,"from":"w1"}');
  assert.deepEqual(plain(seen), [{ dy: -0.25, from: 'w1' }]);
});

test('a throwing callback is logged and the next one still runs', () => {
  // [registration method, native function, value]
  const cases = [
    ['onTabs', '__tarvoTabs', [{ id: 't2' }]],
    ['onMenu', '__tarvoMenu', 'file.save'],
    ['onSync', '__tarvoSync', '{"dy":1}'],
  ];
  for (const [register, call, value] of cases) {
    const b = loadBridge();
    const boom = new Error('callback failed');
    const reached = [];
    b.win.tarvo[register](() => { throw boom; });
    b.win.tarvo[register]((v) => reached.push(v));
    b.logged.length = 0;
    b.win[call](value);
    assert.equal(reached.length, 1, register);
    assert.deepEqual(b.logged, [boom], register);
  }
});

test('__tarvoOpen fetches the handed files and calls the open-files callbacks only with some', async () => {
  let metas = [{ name: 'n.pdf', token: 'k9', dir: '/in' }];
  const b = loadBridge({ shell: { take_open_files: () => json(metas), read_open_file: () => bytes([42]) } });
  const seen = [];
  b.win.tarvo.onOpenFiles((files) => seen.push(files.map((f) => [f.name, [...f.data], f.dir])));
  await b.win.__tarvoOpen();
  assert.deepEqual(plain(seen), [[['n.pdf', [42], '/in']]]);
  metas = [];
  await b.win.__tarvoOpen();
  assert.equal(seen.length, 1);
});

test('tabNew stages every file in order before it asks for the tab', async () => {
  let n = 0;
  const b = loadBridge({ shell: { stage_file: () => json(`s${++n}`) } });
  await b.win.tarvo.tabNew([
    { name: 'a b.pdf', data: Uint8Array.of(1), dir: '/d' },
    { name: 'c.png', data: [2, 3], dir: '' },
  ]);
  assert.deepEqual(b.sent.filter((r) => r.command !== 'app_info').map((r) => [r.command, r.headers['x-filename'], r.headers['x-dir']]), [
    ['stage_file', 'a%20b.pdf', '%2Fd'],
    ['stage_file', 'c.png', undefined],
    ['tab_new', undefined, undefined],
  ]);
  assert.deepEqual(b.named('tab_new')[0].body, { tokens: ['s1', 's2'] });

  const empty = loadBridge();
  await empty.win.tarvo.tabNew();
  assert.deepEqual(empty.named('tab_new').map((r) => r.body), [{ tokens: [] }]);
});

test('a failed stage rejects tabNew and opens no tab', async () => {
  const b = loadBridge({
    shell: { stage_file: (r) => (r.headers['x-filename'] === 'b.pdf' ? fail('expected bytes') : json('tok')) },
  });
  const files = ['a.pdf', 'b.pdf', 'c.pdf'].map((name) => ({ name, data: Uint8Array.of(0), dir: '' }));
  await assert.rejects(b.win.tarvo.tabNew(files), (e) => e === 'expected bytes');
  assert.deepEqual(b.named('stage_file').map((r) => r.headers['x-filename']), ['a.pdf', 'b.pdf']);
  assert.equal(b.named('tab_new').length, 0);
});

test('mipOpen adds the decrypted bytes only to a successful reply', async () => {
  for (const [reply, data] of [[{ ok: true, token: 'm7' }, [9, 9]], [{ ok: false, code: 'error', error: 'no helper' }, undefined]]) {
    const b = loadBridge({ shell: { mip_open: () => json(reply), mip_data: () => bytes([9, 9]) } });
    const answer = await b.win.tarvo.mipOpen('s.pdf', Uint8Array.of(1));
    assert.deepEqual(answer.data && [...answer.data], data);
    assert.deepEqual(b.named('mip_data').map((r) => r.body), reply.ok ? [{ token: 'm7' }] : []);
    assert.equal(b.named('mip_open')[0].headers['x-filename'], 's.pdf');
  }
});

test('queryLocalFonts lists each font under every family name and fetches its bytes by id', async () => {
  const fonts = [
    { id: 0, families: ['나눔고딕', 'NanumGothic'], postscriptName: 'NanumGothic', style: 'Regular' },
    { id: 3, families: ['DejaVu Sans'], postscriptName: 'DejaVuSans-BoldOblique', style: 'Bold Italic' },
  ];
  const b = loadBridge({ shell: { system_fonts: () => json(fonts), font_bytes: (r) => bytes([r.body.id, 1]) } });
  const records = await b.win.queryLocalFonts();
  assert.deepEqual(plain(records.map(({ family, fullName, postscriptName, style }) => [family, fullName, postscriptName, style])), [
    ['나눔고딕', '나눔고딕', 'NanumGothic', 'Regular'],
    ['NanumGothic', 'NanumGothic', 'NanumGothic', 'Regular'],
    ['DejaVu Sans', 'DejaVu Sans Bold Italic', 'DejaVuSans-BoldOblique', 'Bold Italic'],
  ]);
  const blob = await records[2].blob();
  assert.ok(blob instanceof Blob);
  assert.deepEqual([...new Uint8Array(await blob.arrayBuffer())], [3, 1]);

  const own = async () => [];
  const native = loadBridge({ before: { queryLocalFonts: own } });
  assert.equal(native.win.queryLocalFonts, own);
});

test('a press on a drag region moves the window and a double click there toggles maximize', async () => {
  const marked = { hasAttribute: (n) => n === 'data-drag-region' };
  const plain = { hasAttribute: () => false };
  // [event, framework command sent or none]
  const cases = [
    [{ button: 0, detail: 1, target: marked }, 'window:start_dragging'],
    [{ button: 0, detail: 2, target: marked }, 'window:toggle_maximize'],
    [{ button: 2, detail: 1, target: marked }, null],
    [{ button: 0, detail: 1, target: plain }, null],
    [{ button: 0, detail: 1, target: null }, null],
  ];
  for (const [event, command] of cases) {
    const b = loadBridge();
    for (const listener of b.listeners.mousedown) listener(event);
    await settle();
    const sent = b.sent.filter((r) => r.command !== 'app_info').map((r) => r.command);
    assert.deepEqual(sent, command ? [command] : [], JSON.stringify(event));
  }
});

test('checkUpdates runs the page\'s own update check when there is one', () => {
  const b = loadBridge();
  assert.equal(b.win.tarvo.checkUpdates(), null);
  const asked = [];
  b.win.tarvoUpdate = (manual) => { asked.push(manual); return 'checking'; };
  assert.equal(b.win.tarvo.checkUpdates(), 'checking');
  assert.deepEqual(asked, [true]);
  assert.equal(b.win.tarvo.native, true);
});
