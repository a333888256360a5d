// The HWP editor's message transport: the host's handshake and requests against the frame's
// server, over real MessageChannel ports, with a stand-in for the two windows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { connectToAgent, listenForHost } from '../../web/rhwp-editor/transport.js';
import { KIND, PROTOCOL, PROTOCOL_VERSION, envelope } from '../../web/rhwp-editor/document-agent-contract.js';

const ORIGIN = 'http://localhost:47615';

function messageEvent(fields) {
  return Object.assign(new Event('message'), fields);
}

/** A frame window that the host posts to, and the parent window it accepts `connect` from. */
function frameWorld({ handlers = {}, ready = true } = {}) {
  const frameWin = new EventTarget();
  const parent = { name: 'host page' };
  const agent = ready ? listenForHost({ win: frameWin, parent, origin: ORIGIN, handlers }) : null;
  const postConnect = (message, port) => {
    frameWin.dispatchEvent(messageEvent({ data: message, origin: ORIGIN, source: parent, ports: [port] }));
  };
  return { frameWin, parent, agent, postConnect };
}

test('handshake and a request whose bytes are transferred, not copied, and arrive intact', async () => {
  let received = null;
  const world = frameWorld({
    handlers: {
      loadFile: ({ bytes, name }) => {
        received = { bytes: new Uint8Array(bytes), name };
        return { pageCount: 3 };
      },
      exportHwpx: () => {
        const out = new Uint8Array(256 * 1024);
        for (let i = 0; i < out.length; i++) out[i] = (i * 7) & 255;
        return { bytes: out.buffer, contentLoss: { count: 0, losses: [] } };
      },
    },
  });
  const channel = await connectToAgent({ postConnect: world.postConnect, handshakeTimeoutMs: 2000 });
  const sent = new Uint8Array(100000);
  for (let i = 0; i < sent.length; i++) sent[i] = (i * 13) & 255;
  const expected = sent.slice();
  const answer = await channel.request('loadFile', { bytes: sent.buffer, name: '보고서.hwp' }, [sent.buffer]);
  assert.deepEqual(answer, { pageCount: 3 });
  assert.equal(sent.buffer.byteLength, 0, 'the sender\'s buffer was handed over');
  assert.equal(received.name, '보고서.hwp');
  assert.deepEqual(received.bytes, expected);
  const exported = await channel.request('exportHwpx');
  const bytes = new Uint8Array(exported.bytes);
  assert.equal(bytes.length, 256 * 1024);
  assert.ok(bytes.every((b, i) => b === ((i * 7) & 255)));
  channel.destroy();
});

test('handshake retries while the frame loads, and times out when nobody answers', async () => {
  const late = frameWorld({ ready: false });
  let posts = 0;
  const pending = connectToAgent({
    handshakeTimeoutMs: 3000,
    retryMs: 20,
    postConnect: (message, port) => { posts += 1; late.postConnect(message, port); },
  });
  await new Promise((r) => setTimeout(r, 100));
  listenForHost({ win: late.frameWin, parent: late.parent, origin: ORIGIN, handlers: { pageCount: () => 7 } });
  const channel = await pending;
  assert.ok(posts > 1, 'connect was repeated until the frame listened');
  assert.equal(await channel.request('pageCount'), 7);
  channel.destroy();

  const started = Date.now();
  await assert.rejects(
    connectToAgent({ postConnect: () => {}, handshakeTimeoutMs: 120, retryMs: 30 }),
    (err) => err.code === 'TIMEOUT' && /didn't start/.test(err.message));
  assert.ok(Date.now() - started >= 100);
});

test('a request the frame never answers fails after the request limit; others still work', async () => {
  const world = frameWorld({
    handlers: { pageCount: () => new Promise(() => {}), getDocumentState: () => ({ dirty: false, pageCount: 1 }) },
  });
  const channel = await connectToAgent({ postConnect: world.postConnect, requestTimeoutMs: 100 });
  await assert.rejects(channel.request('pageCount'), (err) => err.code === 'TIMEOUT' && /pageCount/.test(err.message));
  assert.deepEqual(await channel.request('getDocumentState'), { dirty: false, pageCount: 1 });
  channel.destroy();
});

test('the frame ignores connect from a foreign window or origin; the host ignores foreign replies', async () => {
  const world = frameWorld({ handlers: { pageCount: () => 1 } });
  const tries = [
    { origin: 'http://evil.example', source: world.parent },
    { origin: ORIGIN, source: { name: 'another frame' } },
  ];
  for (const fields of tries) {
    const { port1, port2 } = new MessageChannel();
    let answered = false;
    port1.onmessage = () => { answered = true; };
    world.frameWin.dispatchEvent(messageEvent({
      data: envelope(KIND.connect, 'intruder'), ports: [port2], ...fields,
    }));
    await new Promise((r) => setTimeout(r, 30));
    assert.equal(answered, false, `no answer to a connect from ${fields.origin}`);
    port1.close();
  }
  // A reply with the wrong session on the host's own port is dropped; the real one still lands.
  let slow;
  const world2 = frameWorld({ handlers: { pageCount: () => new Promise((r) => { slow = r; }) } });
  const channel = await connectToAgent({ postConnect: world2.postConnect });
  const call = channel.request('pageCount');
  channel.receive({ protocol: PROTOCOL, version: PROTOCOL_VERSION, kind: KIND.response, session: 'other', id: 1, ok: true, value: 99 });
  channel.receive({ kind: KIND.response, id: 1, ok: true, value: 98 });
  await new Promise((r) => setTimeout(r, 20));
  slow(5);
  assert.equal(await call, 5);
  channel.destroy();
});

test('destroy rejects every waiting call, and later calls fail at once', async () => {
  const world = frameWorld({ handlers: { getPageSvg: () => new Promise(() => {}) } });
  const channel = await connectToAgent({ postConnect: world.postConnect });
  const calls = [channel.request('getPageSvg', { page: 0 }), channel.request('getPageSvg', { page: 1 })];
  channel.destroy();
  for (const call of calls) await assert.rejects(call, (err) => err.code === 'CLOSED');
  await assert.rejects(channel.request('pageCount'), (err) => err.code === 'CLOSED');
});

test('failures travel with their code; unknown methods and a second host are refused', async () => {
  const world = frameWorld({
    handlers: {
      loadFile: () => { const e = new Error('The file is empty'); e.code = 'EMPTY_FILE'; e.detail = '빈 파일 (오류코드: EMPTY_FILE)'; throw e; },
    },
  });
  const channel = await connectToAgent({ postConnect: world.postConnect });
  await assert.rejects(channel.request('loadFile', {}),
    (err) => err.code === 'EMPTY_FILE' && err.message === 'The file is empty' && err.detail === '빈 파일 (오류코드: EMPTY_FILE)');
  await assert.rejects(channel.request('toString'), (err) => err.code === 'UNKNOWN_METHOD');
  await assert.rejects(connectToAgent({ postConnect: world.postConnect, handshakeTimeoutMs: 500 }),
    /already connected/);
  channel.destroy();
});

test('events reach the host\'s listeners until they unsubscribe', async () => {
  const world = frameWorld({ handlers: {} });
  const channel = await connectToAgent({ postConnect: world.postConnect });
  const seen = [];
  const stop = channel.on('state-changed', (d) => seen.push(d.dirty));
  world.agent.emit('state-changed', { dirty: true, pageCount: 2 });
  await new Promise((r) => setTimeout(r, 20));
  stop();
  world.agent.emit('state-changed', { dirty: false, pageCount: 2 });
  await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(seen, [true]);
  channel.destroy();
});
