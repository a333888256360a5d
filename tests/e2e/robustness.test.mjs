// The program under hostile or unlucky conditions: links that would replace the document, a web
// process that dies, requests with large bodies from the page and from any local process.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { root, startTarvo, startWithScriptedDialogs, waitFor, sleep, x11Windows } from './harness.mjs';
import { invoke } from './shell-calls.mjs';

const MiB = 1 << 20;

function tempCopy(fixture, name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-robust-'));
  const file = path.join(dir, name);
  fs.copyFileSync(path.join(root, 'tests/fixtures/open', fixture), file);
  return file;
}

const documentShown = (t, pages) => waitFor(() => t.exec((n) => typeof state === 'object' && !state.sample
  && state.numPages === n && !!state.pages[0] && state.pages[0].rendered, pages), { what: 'the document', timeout: 30000 });

function status(pid) {
  const text = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, 'm').exec(text)[1]);
  return { rss: kib('VmRSS') / 1024, peak: kib('VmHWM') / 1024 };
}

/** Runs `step` and answers how far the program's peak memory rose above where it stood (MiB). */
async function peakGrowth(pid, step) {
  fs.writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const start = status(pid).rss;
  const result = await step();
  return { growth: status(pid).peak - start, result };
}

function webProcesses(pid) {
  return execFileSync('ps', ['--ppid', String(pid), '-o', 'pid=,comm='], { encoding: 'utf8' })
    .split('\n').filter((l) => /WebKitWebProces/.test(l)).map((l) => Number(l.trim().split(/\s+/)[0]));
}

function windowTitles(pid) {
  return x11Windows(pid).flatMap((w) => {
    try {
      return [execFileSync('xdotool', ['getwindowname', w], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim()];
    } catch {
      return [];  // gone meanwhile
    }
  });
}

test('links that would replace the document are refused and the document stays', async () => {
  const foreign = http.createServer((req, res) => {
    res.setHeader('content-type', 'text/html');
    res.end('<title>foreign</title><script>window.__foreign = true</script>');
  });
  await new Promise((r) => foreign.listen(0, '127.0.0.1', r));
  const file = tempCopy('three-pages.pdf', 'report.pdf');
  const t = await startTarvo({ args: [file] });
  try {
    await documentShown(t, 3);
    await t.exec(() => { window.__mark = 'still here'; });
    const port = foreign.address().port;
    // A local address on another port, a data URL, the loopback address under another name,
    // a file: the top frame loads none of them.
    for (const url of [`http://localhost:${port}/`, `http://127.0.0.1:${port}/`, 'data:text/html,<title>data</title>',
      `http://127.0.0.1:${t.port}/index.html`, 'file:///etc/hostname']) {
      await t.exec((u) => { setTimeout(() => { location.href = u; }, 0); }, url);
      await sleep(800);
      const seen = await t.exec(() => [window.__mark, location.origin, typeof window.tarvo, state.numPages, !!window.__foreign]);
      assert.deepEqual(seen, ['still here', `http://localhost:${t.port}`, 'object', 3, false], url);
    }
    // The shell still talks to the page.
    const tabs = await t.execAsync(() => new Promise((resolve) => window.tarvo.onTabs(resolve)));
    assert.equal(tabs[0].name, 'report.pdf');
  } finally {
    await t.close();
    foreign.close();
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
});

test('a link, text or picture dropped on the page is taken by the page and changes nothing', async () => {
  const file = tempCopy('three-pages.pdf', 'report.pdf');
  const t = await startTarvo({ args: [file] });
  try {
    await documentShown(t, 3);
    // The engine's own drag events, with what a browser or a file manager puts on a drag.
    const outcome = await t.exec(() => {
      const taken = [];
      for (const [type, value] of [['text/uri-list', 'https://example.com/'], ['text/plain', 'some words'],
        ['text/html', '<img src="https://example.com/a.png">']]) {
        for (const where of ['stage', 'thumbs', 'docName']) {
          const data = new DataTransfer();
          data.setData(type, value);
          data.effectAllowed = 'copyLink';
          const events = ['dragenter', 'dragover', 'drop'].map((name) => new DragEvent(name, { dataTransfer: data, bubbles: true, cancelable: true }));
          for (const e of events) document.getElementById(where).dispatchEvent(e);
          taken.push(`${type} ${where} ${events.map((e) => e.defaultPrevented).join(' ')}`);
        }
      }
      return { taken, overlay: document.getElementById('drop').classList.contains('show') };
    });
    // Taken at every step (the effect the page picks is checked in the page's own tests: the
    // engine ignores it on events made by script).
    for (const line of outcome.taken) assert.match(line, / true true true$/, line);
    assert.equal(outcome.overlay, false);
    await sleep(500);
    assert.deepEqual(await t.exec(() => [state.numPages, state.name, location.pathname]), [3, 'report.pdf', '/index.html']);
  } finally {
    await t.close();
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
});

test('a page that replaced the document in the top frame anyway is taken back, with the document', async () => {
  const file = tempCopy('three-pages.pdf', 'report.pdf');
  const s = await startWithScriptedDialogs({ args: [file] });
  try {
    await documentShown(s.t, 3);
    await s.t.exec(() => { state.edits += 1; updateUI(); });
    await waitFor(() => windowTitles(s.t.pid).includes('● report.pdf — Tarvo'), { what: 'the unsaved mark' });
    // about:blank has no response to refuse, so it reaches the top frame. The old page is
    // marked, so that only the page that took it back counts as showing the document.
    await s.t.exec(() => { window.replacedPage = true; setTimeout(() => { location.href = 'about:blank'; }, 0); });
    await waitFor(() => s.t.exec(() => !window.replacedPage && typeof state === 'object' && state.numPages === 3
      && !!state.pages[0] && state.pages[0].rendered), { what: 'the document in a new page', timeout: 30000 });
    assert.equal(await s.t.exec(() => [location.href.startsWith(`http://localhost:`), typeof window.tarvo].join()), 'true,object');
    await waitFor(() => windowTitles(s.t.pid).includes('report.pdf — Tarvo'), { what: 'the reopened document' });
    await waitFor(() => s.asked().some((a) => a.kind === 'message'), { what: 'the notice' });
    await sleep(300); // a second notice would be a fault
    const notices = s.asked().filter((a) => a.kind === 'message').map((a) => a.headline);
    assert.deepEqual(notices, ['report.pdf had to be reopened, and its unsaved changes were lost.']);
  } finally {
    await s.close();
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
});

test('a tab whose web process dies gets its page and its file back, without the unsaved mark', async () => {
  const file = tempCopy('three-pages.pdf', 'report.pdf');
  const s = await startWithScriptedDialogs({ args: [file] });
  const { t } = s;
  try {
    await documentShown(t, 3);
    await t.exec(() => { state.edits += 1; updateUI(); });
    await waitFor(() => windowTitles(t.pid).includes('● report.pdf — Tarvo'), { what: 'the unsaved mark' });
    const [web] = webProcesses(t.pid);
    process.kill(web, 'SIGKILL');
    // The automation session ends with the page; what follows is seen from outside, as a user
    // sees it: the window's title, the program's dialogs, its processes.
    await waitFor(() => windowTitles(t.pid).includes('report.pdf — Tarvo'), { what: 'the reopened document', timeout: 30000 });
    assert.ok(t.alive());
    assert.equal(webProcesses(t.pid).filter((p) => p === web).length, 0);
    await waitFor(() => s.asked().some((a) => a.kind === 'message'), { what: 'the notice' });
    const [notice] = s.asked().filter((a) => a.kind === 'message');
    assert.equal(notice.headline, 'report.pdf had to be reopened, and its unsaved changes were lost.');
    assert.equal(notice.cancel, '');
    // Closing now asks nothing: the changes it would ask about are gone.
    const [win] = x11Windows(t.pid);
    execFileSync('wmctrl', ['-i', '-c', win]);
    await waitFor(() => !t.alive(), { what: 'the program to end' });
    assert.equal(s.asked().filter((a) => a.kind === 'message').length, 1);
  } finally {
    await s.close();
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
});

/**
 * Sends a POST announcing `size` bytes to the program's page server from outside, as any local
 * process could, writing the body as fast as the server takes it; answers the server's first
 * answer text and how much of the body went out by then. Without an answer the client pauses
 * after `pauseAt` bytes: the server drops a bounded amount after its refusal and then closes,
 * and a close with unread data resets the connection, which would throw away an answer this
 * process had not read yet on a busy machine. A server that waited for the whole body never
 * answers, and the test says so after 30 s.
 */
function postToPageServer(port, size, pauseAt = 48 * MiB) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunk = Buffer.alloc(MiB, 0x61);
    let sent = 0;
    let answer = '';
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(giveUp);
      socket.destroy();
      resolve({ answer, sent });
    };
    const giveUp = setTimeout(finish, 30000);
    const pump = () => {
      while (!done && sent < size && (answer || sent < pauseAt)) {
        sent += chunk.length;
        if (!socket.write(chunk)) return void socket.once('drain', pump);
      }
    };
    socket.on('connect', () => {
      socket.write(`POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: ${size}\r\n\r\n`);
      pump();
    });
    socket.on('data', (d) => {
      answer += d;
      if (answer.includes('\r\n\r\n')) finish();
    });
    socket.on('error', finish);
    socket.on('close', finish);
  });
}

test('the page server answers a POST with 405 before reading its body, and the program holds none of it', async () => {
  const t = await startTarvo();
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && !!state.pages[0]), { what: 'the page', timeout: 30000 });
    const { growth, result } = await peakGrowth(t.pid, () => postToPageServer(t.port, 1024 * MiB));
    assert.match(result.answer, /^HTTP\/1\.1 405 /);
    assert.match(result.answer, /\r\nAllow: GET, HEAD\r\n/);
    assert.ok(result.sent < 256 * MiB, `${result.sent} bytes went out before the answer`);
    assert.ok(growth < 32, `the program's peak rose by ${growth.toFixed(0)} MiB`);
    // Pages are still served.
    const page = await fetch(`http://localhost:${t.port}/index.html`);
    assert.equal(page.status, 200);
  } finally {
    await t.close();
  }
});

test('large bodies from the page cost the program about one copy at most, a save none', async () => {
  const s = await startWithScriptedDialogs();
  const { t } = s;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-big-'));
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && !!state.pages[0]), { what: 'the page', timeout: 30000 });
    const size = 256 * MiB + 12345;
    // Bytes that differ all the way through, so a lost or repeated slice shows; the page keeps
    // them and their digest for the checks.
    await t.execAsync(async (n) => {
      const bytes = new Uint8Array(n);
      const view = new DataView(bytes.buffer);
      for (let i = 0; i + 4 <= n; i += 4) view.setUint32(i, Math.imul(i, 2654435761) >>> 0);
      window.__big = bytes;
      const digest = await crypto.subtle.digest('SHA-256', bytes);
      window.__bigDigest = Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
    }, size);

    const target = path.join(dir, 'big.pdf');
    s.answer({ save: target });
    const save = await peakGrowth(t.pid, () => t.execAsync(() => window.tarvo.save('big.pdf', window.__big)));
    assert.deepEqual(save.result, { path: target });
    const written = crypto.createHash('sha256').update(fs.readFileSync(target)).digest('hex');
    assert.equal(written, await t.exec(() => window.__bigDigest));
    assert.ok(save.growth < 64, `a save of ${size >> 20} MiB raised the program's peak by ${save.growth.toFixed(0)} MiB`);

    // Staged for another tab: held once, in memory.
    const stage = await peakGrowth(t.pid, () => t.execAsync(() => window.tarvo.tabNew([{ name: 'big.pdf', data: window.__big }])
      .then(() => 'staged', (err) => String(err))));
    assert.ok(stage.growth < (size >> 20) + 64, `staging ${size >> 20} MiB raised the program's peak by ${stage.growth.toFixed(0)} MiB`);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('bodies declared too large, and slices out of order, are refused before they are read', async () => {
  const t = await startTarvo();
  try {
    await waitFor(() => t.exec(() => typeof state === 'object'), { what: 'the page', timeout: 30000 });
    const tooLarge = await invoke(t, 'stage_file', { text: 'small' }, { 'x-length': String(3 * 1024 * MiB) });
    assert.deepEqual([tooLarge.status, tooLarge.body], [413, 'the request body is larger than 2147483648 bytes']);

    const first = await invoke(t, 'stage_file', { text: 'abcd' }, { 'x-upload': 'u1', 'x-offset': '0', 'x-length': '8' });
    assert.equal(first.status, 204);
    const skipped = await invoke(t, 'stage_file', { text: 'efgh' }, { 'x-upload': 'u1', 'x-offset': '6', 'x-length': '8' });
    assert.deepEqual([skipped.status, skipped.body], [400, 'the slices of a body arrived out of order']);
    // The upload is gone: its next slice finds nothing to continue.
    const late = await invoke(t, 'stage_file', { text: 'efgh' }, { 'x-upload': 'u1', 'x-offset': '4', 'x-length': '8' });
    assert.equal(late.status, 400);

    // Slices in order make one body, fetched back whole.
    await invoke(t, 'stage_file', { text: 'abcd' }, { 'x-upload': 'u2', 'x-offset': '0', 'x-length': '8', 'x-filename': 'joined.txt' });
    const joined = await invoke(t, 'stage_file', { text: 'efgh' }, { 'x-upload': 'u2', 'x-offset': '4', 'x-length': '8', 'x-filename': 'joined.txt' });
    assert.equal(joined.status, 200, String(joined.body));
    const back = await invoke(t, 'read_open_file', { token: joined.body });
    assert.equal(Buffer.from(back.body).toString(), 'abcdefgh');
  } finally {
    await t.close();
  }
});
