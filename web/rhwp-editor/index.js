// The embedding SDK of the HWP editor: puts the editor page in a frame inside a host element and
// drives it through the versioned message protocol of transport.js.
//
//   const editor = await createEditor('#hwpPane', { studioUrl, handshakeTimeoutMs, requestTimeoutMs });
//   const { pageCount } = await editor.loadFile(bytes, 'report.hwp', { skipUnsavedGuard: true });
//
// Bytes handed to `loadFile` are transferred to the frame: the caller's buffer is emptied.
import { connectToAgent } from './transport.js';
import { METHOD } from './document-agent-contract.js';

/** An ArrayBuffer holding exactly `bytes`, transferable without taking more than was given. */
function ownBuffer(bytes) {
  if (bytes instanceof ArrayBuffer) return bytes;
  if (!ArrayBuffer.isView(bytes)) throw new TypeError('loadFile needs the document\'s bytes');
  const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  return whole ? bytes.buffer : bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
}

function sameOriginUrl(url, win) {
  const resolved = new URL(url, win.location.href);
  if (resolved.origin !== win.location.origin) {
    throw new Error('The HWP editor must be served from this page\'s own origin');
  }
  return resolved;
}

function makeFrame(doc, url) {
  const frame = doc.createElement('iframe');
  frame.src = url.href;
  frame.title = 'HWP editor';
  frame.setAttribute('allow', 'clipboard-read; clipboard-write');
  frame.style.cssText = 'border:0;width:100%;height:100%;display:block';
  return frame;
}

/**
 * Creates the editor inside the element `selector` names. Resolves once the editor page has
 * answered the handshake; rejects (and removes the frame) when it doesn't within the limit.
 */
export async function createEditor(selector, {
  studioUrl = '/rhwp/', handshakeTimeoutMs = 30000, requestTimeoutMs = 120000,
} = {}) {
  const win = globalThis.window;
  const host = typeof selector === 'string' ? win.document.querySelector(selector) : selector;
  if (!host) throw new Error(`No element ${selector} for the HWP editor`);
  const url = sameOriginUrl(studioUrl, win);
  const frame = makeFrame(win.document, url);
  host.appendChild(frame);
  let channel;
  try {
    channel = await connectToAgent({
      handshakeTimeoutMs,
      requestTimeoutMs,
      postConnect: (message, port) => {
        if (!frame.contentWindow) throw new Error('frame not attached');
        frame.contentWindow.postMessage(message, url.origin, [port]);
      },
    });
  } catch (err) {
    frame.remove();
    throw err;
  }
  return new Editor(frame, channel);
}

class Editor {
  constructor(frame, channel) {
    this.element = frame;
    this.channel = channel;
  }

  /** Opens a document from its bytes (transferred). Resolves to {pageCount}. */
  loadFile(bytes, name, { skipUnsavedGuard = false } = {}) {
    const buffer = ownBuffer(bytes);
    return this.channel.request(METHOD.loadFile, { bytes: buffer, name: String(name || ''), skipUnsavedGuard },
      [buffer]);
  }

  pageCount() { return this.channel.request(METHOD.pageCount); }

  /** Page `page` (from 0) as a standalone SVG document. */
  getPageSvg(page) { return this.channel.request(METHOD.getPageSvg, { page }); }

  /** The plain text of page `page` (from 0). */
  getPageText(page) { return this.channel.request(METHOD.getPageText, { page }); }

  /** The document as HWPX bytes; with {withReport: true}, {bytes, contentLoss}. */
  exportHwpx(options) { return this.exported(METHOD.exportHwpx, options); }

  /** The document as HWP 5 bytes; with {withReport: true}, {bytes, contentLoss}. */
  exportHwp(options) { return this.exported(METHOD.exportHwp, options); }

  async exported(method, { withReport = false } = {}) {
    const out = await this.channel.request(method);
    const bytes = new Uint8Array(out.bytes);
    return withReport ? { bytes, contentLoss: out.contentLoss } : bytes;
  }

  /** Tells the editor that its document was saved, optionally under a new file name. */
  notifySaved(name) { return this.channel.request(METHOD.notifySaved, name ? { name: String(name) } : {}); }

  /** {dirty, pageCount, name} of the open document. */
  getDocumentState() { return this.channel.request(METHOD.getDocumentState); }

  /** Calls `fn(data)` on the editor's event `name` ('state-changed'); returns the unsubscriber. */
  on(name, fn) { return this.channel.on(name, fn); }

  /** Ends the conversation (waiting calls fail) and removes the frame. */
  destroy() {
    this.channel.destroy();
    this.element.remove();
  }
}
