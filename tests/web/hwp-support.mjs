// The workbench page with the hosted HWP editor in Node: the page script of workbench-ui.mjs, and
// in place of the SDK module a stand-in whose editors are the real editor in one process: its
// chrome (menus, tool bar, format row) built into a DOM of the editor page's own markup, its
// command table and request handlers, on the real engine. Only the frame and the message port
// are missing; what the page reaches (the frame's document) and what it asks (the SDK's methods)
// are the editor's own.
import fs from 'node:fs';
import path from 'node:path';
import { parseHTML } from 'linkedom';
import { uiContext, fakeBridge } from './workbench-ui.mjs';
import { recordToasts, root } from './page-context.mjs';
import { engineReady } from './rhwp-engine.mjs';
import { createRequire } from 'node:module';
import { openDocument } from '../../web/rhwp/src/engine.js';
import { EditorSession } from '../../web/rhwp/src/session.js';
import { dispatch } from '../../web/rhwp/src/commands.js';
import { buildMenuBar, buildToolbar, buildFormatBar, markStates, wireMenus } from '../../web/rhwp/src/chrome.js';
import { agentHandlers } from '../../web/rhwp/src/agent.js';

const require = createRequire(import.meta.url);
const pdfjsLib = require('pdfjs-dist/legacy/build/pdf.js');
pdfjsLib.GlobalWorkerOptions.workerSrc = require.resolve('pdfjs-dist/legacy/build/pdf.worker.js');

const EDITOR_PAGE = fs.readFileSync(path.join(root, 'web/rhwp/index.html'), 'utf8');
export const LETTER = fs.readFileSync(path.join(root, 'tests/fixtures/hwp/letter.hwp'));
export const NOT_HWP = fs.readFileSync(path.join(root, 'tests/fixtures/hwp/not-hwp.hwp'));

/** Bytes as an ArrayBuffer of this realm (the page's arrays belong to another one). */
const ownBuffer = (bytes) => new Uint8Array(bytes).slice().buffer;

/**
 * One editor as the SDK hands it over, in language `lang`: `element` is a frame element whose
 * document is the editor page. `ran` lists the commands its items ran.
 */
function nodeEditor(pageDocument, lang, faults) {
  const { document: doc, window: shared } = parseHTML(EDITOR_PAGE);
  // Each frame has a window of its own (the DOM library shares one between documents).
  Object.defineProperty(doc, 'defaultView', { value: { document: doc, Event: shared.Event } });
  const ran = [];
  const ed = {
    lang,
    session: null,
    showFormat: true,
    zoom: () => 1,
    zoomTo() {}, zoomBy() {}, fit() {}, cut() {}, copy() {}, paste() {}, openFind() {}, findNext() {}, pickImage() {}, about() {},
    toggleFormatBar() { ed.showFormat = !ed.showFormat; },
    formatBarShown: () => ed.showFormat,
    setMarks(which, on) { ed.session.showMarks[which] = on; },
    async open(bytes, name) {
      const session = new EditorSession(openDocument(bytes, lang), name);
      if (ed.session) ed.session.free();
      ed.session = session;
      return session.pageCount();
    },
    stateMaybeChanged() {},
  };
  buildMenuBar(doc.getElementById('menu-bar'), lang);
  buildToolbar(doc.getElementById('icon-toolbar'), lang);
  buildFormatBar(doc.getElementById('format-bar'), lang);
  wireMenus(doc, {
    run: (id) => {
      ran.push(id);
      dispatch(id, ed);
    },
    refreshStates: (rootEl) => markStates(rootEl, ed),
  });
  const handlers = agentHandlers(ed);
  const frame = pageDocument.createElement('iframe');
  Object.defineProperty(frame, 'contentDocument', { value: doc });
  Object.defineProperty(frame, 'contentWindow', { value: doc.defaultView });
  frame.focus = () => {};
  const exported = async (method, { withReport = false } = {}) => {
    const out = await handlers[method]();
    const bytes = new Uint8Array(out.bytes);
    return withReport ? { bytes, contentLoss: faults.contentLoss || out.contentLoss } : bytes;
  };
  return {
    element: frame,
    ed,
    doc,
    ran,
    destroyed: false,
    async loadFile(bytes, name, options = {}) {
      if (faults.load) throw new Error(faults.load);
      return handlers.loadFile({ bytes: ownBuffer(bytes), name, skipUnsavedGuard: !!options.skipUnsavedGuard });
    },
    pageCount: async () => handlers.pageCount(),
    getPageSvg: async (page) => handlers.getPageSvg({ page }),
    getPageText: async (page) => handlers.getPageText({ page }),
    exportHwpx: (o) => exported('exportHwpx', o),
    exportHwp: (o) => exported('exportHwp', o),
    notifySaved: async (name) => handlers.notifySaved(name ? { name } : {}),
    getDocumentState: async () => handlers.getDocumentState(),
    destroy() {
      this.destroyed = true;
      frame.remove();
    },
  };
}

/**
 * The page (workbench-ui's context) with the editor SDK replaced: `editors` lists every editor
 * made, `faults` makes the next creation (`create`), load (`load`) fail with that message, gives
 * an export report `contentLoss`, or runs `created()` once an editor is made. `saved` lists what the desktop bridge's Save wrote.
 */
export async function hwpPage(options = {}) {
  await engineReady();
  const { bridge, sent } = fakeBridge();
  const saved = [];
  bridge.save = async (name, bytes) => {
    saved.push({ name, bytes: new Uint8Array(bytes) });
    return { path: '/home/user/' + name };
  };
  const ui = uiContext({ bridge, hooks: ['closeFind', 'applyFit', 'setTool'], globals: { pdfjsLib }, ...options });
  const toasts = recordToasts(ui.ctx);
  const editors = [];
  const faults = {};
  ui.ctx.services.rhwpSdk = async () => ({
    async createEditor(selector, opts) {
      if (faults.create) throw new Error(faults.create);
      const lang = new URL(opts.studioUrl).searchParams.get('lang');
      const editor = nodeEditor(ui.ctx.document, lang, faults);
      ui.ctx.document.querySelector(selector).appendChild(editor.element);
      editors.push({ editor, opts });
      if (faults.created) faults.created();
      return editor;
    },
  });
  const file = (bytes, name) => new File([bytes], name);
  /** Opens bytes as an HWP file the way the open dispatcher does. */
  const open = (bytes, name) => ui.ctx.openHwp(file(bytes, name));
  /** Types into the open document as the editor's typing does (one edit). */
  const type = (text) => {
    const { ed } = editors.at(-1).editor;
    ed.session.insertText(text);
  };
  /** Answers the open dialog with the button `act` ("yes" or "no"). */
  const answer = (act) => ui.$('scrim').querySelector(`[data-act="${act}"]`).click();
  const dialogTitle = () => (ui.$('scrim').querySelector('h3') || {}).textContent || null;
  return { ...ui, sent, saved, toasts, editors, faults, open, type, answer, dialogTitle, file };
}

/** Lets the page's pending promise steps run. */
export function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}
