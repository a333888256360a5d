// Both ends of the conversation between the host page and the HWP editor frame.
//
// Host: `connectToAgent` posts `connect` (with a fresh MessagePort) until the frame answers on
// that port or the handshake time runs out, then hands back a `Channel` for requests.
// Frame: `listenForHost` accepts `connect` only from its parent window and our own origin and
// serves requests on the port it was given. After the handshake nothing travels through the
// windows' message events, so no other frame or window can inject a reply.
import {
  KIND, PROTOCOL_VERSION, ERROR, envelope, isOurs, errorRecord, errorFromRecord,
} from './document-agent-contract.js';

// How often the host repeats `connect` while the frame is still loading.
const CONNECT_RETRY_MS = 150;

function sessionId() {
  const bytes = new Uint8Array(12);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function failure(code, message) {
  const err = new Error(message);
  err.code = code;
  return err;
}

/** The ArrayBuffers a value carries at its top level, to be transferred instead of copied. */
export function buffersOf(value) {
  if (value instanceof ArrayBuffer) return [value];
  if (!value || typeof value !== 'object') return [];
  return Object.values(value).filter((v) => v instanceof ArrayBuffer);
}

/** The host's end of a connected conversation. */
export class Channel {
  constructor(port, session, requestTimeoutMs) {
    this.port = port;
    this.session = session;
    this.requestTimeoutMs = requestTimeoutMs;
    this.pending = new Map();
    this.listeners = new Map();
    this.nextId = 1;
    this.closed = false;
    port.onmessage = (ev) => this.receive(ev.data);
  }

  receive(data) {
    if (this.closed || !isOurs(data, this.session)) return;
    if (data.kind === KIND.response) {
      const call = this.pending.get(data.id);
      if (!call) return;
      this.settle(data.id);
      if (data.ok) call.resolve(data.value);
      else call.reject(errorFromRecord(data.error));
    } else if (data.kind === KIND.event) {
      for (const fn of [...(this.listeners.get(data.name) || [])]) {
        try { fn(data.data); } catch { /* a listener's fault is its own */ }
      }
    }
  }

  settle(id) {
    const call = this.pending.get(id);
    if (call) clearTimeout(call.timer);
    this.pending.delete(id);
  }

  /** Sends one request; `transfer` lists ArrayBuffers handed over rather than copied. */
  request(method, params = {}, transfer = []) {
    if (this.closed) return Promise.reject(failure('CLOSED', 'The HWP editor was closed'));
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const seconds = Math.round(this.requestTimeoutMs / 1000);
      const timer = setTimeout(() => {
        this.settle(id);
        reject(failure('TIMEOUT', `The HWP editor didn't answer (${method}) within ${seconds} s`));
      }, this.requestTimeoutMs);
      this.pending.set(id, { resolve, reject, timer });
      try {
        this.port.postMessage(envelope(KIND.request, this.session, { id, method, params }), transfer);
      } catch (err) {
        this.settle(id);
        reject(err);
      }
    });
  }

  /** Calls `fn(data)` for every event `name`; returns the function that stops it. */
  on(name, fn) {
    if (!this.listeners.has(name)) this.listeners.set(name, new Set());
    this.listeners.get(name).add(fn);
    return () => this.listeners.get(name)?.delete(fn);
  }

  /** Ends the conversation: every call still waiting fails. */
  destroy(reason = 'The HWP editor was closed') {
    if (this.closed) return;
    this.closed = true;
    for (const [id, call] of [...this.pending]) {
      this.settle(id);
      call.reject(failure('CLOSED', reason));
    }
    this.listeners.clear();
    this.port.onmessage = null;
    this.port.close();
  }
}

/**
 * Host side of the handshake. `postConnect(message, port)` must post `message` to the frame
 * with `port` transferred (the page posts to the frame's window with its own origin as target).
 */
export function connectToAgent({
  postConnect, handshakeTimeoutMs = 30000, requestTimeoutMs = 120000, retryMs = CONNECT_RETRY_MS,
}) {
  const session = sessionId();
  return new Promise((resolve, reject) => {
    const attempts = [];
    let done = false;
    let retry = null;
    let limit = null;
    const finish = (winner) => {
      done = true;
      clearInterval(retry);
      clearTimeout(limit);
      for (const ch of attempts) {
        if (ch === winner) continue;
        ch.port1.onmessage = null;
        ch.port1.close();
      }
    };
    const attempt = () => {
      const ch = new MessageChannel();
      attempts.push(ch);
      ch.port1.onmessage = (ev) => {
        const data = ev.data;
        if (done || !isOurs(data, session)) return;
        if (data.kind === KIND.connected) {
          finish(ch);
          resolve(new Channel(ch.port1, session, requestTimeoutMs));
        } else if (data.kind === KIND.connectError) {
          finish(null);
          reject(errorFromRecord(data.error));
        }
      };
      try {
        postConnect(envelope(KIND.connect, session), ch.port2);
      } catch {
        // The frame isn't there yet; the next attempt tries again.
      }
    };
    attempt();
    retry = setInterval(() => { if (!done) attempt(); }, retryMs);
    limit = setTimeout(() => {
      if (done) return;
      finish(null);
      const seconds = Math.round(handshakeTimeoutMs / 1000);
      reject(failure('TIMEOUT', `The HWP editor didn't start within ${seconds} s`));
    }, handshakeTimeoutMs);
  });
}

/** Frame side: answers requests on `port` with `handlers[method](params)`. */
function serve(port, session, handlers) {
  const reply = (id, fields, transfer = []) => {
    try {
      port.postMessage(envelope(KIND.response, session, { id, ...fields }), transfer);
    } catch (err) {
      port.postMessage(envelope(KIND.response, session, { id, ok: false, error: errorRecord(err) }));
    }
  };
  port.onmessage = async (ev) => {
    const data = ev.data;
    if (!isOurs(data, session) || data.kind !== KIND.request) return;
    const handler = Object.hasOwn(handlers, data.method) ? handlers[data.method] : null;
    if (!handler) {
      reply(data.id, { ok: false, error: { code: ERROR.unknownMethod, message: `Unknown request ${data.method}` } });
      return;
    }
    try {
      const value = await handler(data.params || {});
      reply(data.id, { ok: true, value }, buffersOf(value));
    } catch (err) {
      reply(data.id, { ok: false, error: errorRecord(err) });
    }
  };
  return {
    emit(name, payload) {
      port.postMessage(envelope(KIND.event, session, { name, data: payload }));
    },
  };
}

/**
 * Frame side of the handshake: listens on `win` for `connect` from `parent` at `origin` and
 * serves the first conversation; a second host is refused. Returns `emit(name, data)` for events
 * (dropped until a host is connected) and `stop()`.
 */
export function listenForHost({ win, parent, origin, handlers }) {
  let served = null;
  const onMessage = (ev) => {
    if (ev.source !== parent || ev.origin !== origin) return;
    const data = ev.data;
    const port = ev.ports && ev.ports[0];
    if (!isOurs(data) || data.kind !== KIND.connect || !port) return;
    const refuse = (code, message) => port.postMessage(
      envelope(KIND.connectError, data.session, { error: { code, message } }));
    if (data.version !== PROTOCOL_VERSION) {
      refuse(ERROR.version, `The HWP editor speaks version ${PROTOCOL_VERSION}, not ${data.version}`);
      return;
    }
    if (served) {
      // The host repeats `connect` while the frame loads; only a different host is refused.
      if (served.session !== data.session) refuse(ERROR.badRequest, 'The HWP editor is already connected');
      return;
    }
    served = { session: data.session, ...serve(port, data.session, handlers) };
    port.postMessage(envelope(KIND.connected, data.session));
  };
  win.addEventListener('message', onMessage);
  return {
    emit(name, payload) { served?.emit(name, payload); },
    stop() { win.removeEventListener('message', onMessage); },
  };
}
