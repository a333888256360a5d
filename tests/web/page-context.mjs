// Runs the page's classic script (its modules bundled as the build bundles them) in a fresh
// context with a DOM, so page logic is tested in Node without a browser. The names the page
// exports are reachable as properties of the returned context, as on the page's global object;
// test doubles replace members of `services`.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { parseHTML } from 'linkedom';
import { bundlePage } from '../../tools/build-web.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(import.meta.url);

// Bundled once per test file.
const PAGE_SCRIPT = await bundlePage({ startup: false });

/** The page's markup as the build inlines it, without styles and script. */
export function pageMarkup() {
  return fs.readFileSync(path.join(root, 'web/index.html'), 'utf8')
    .replace('<!--@STYLES-->', '').replace('<!--@SCRIPT-->', '');
}

/**
 * A context holding a DOM of `html` (the page's own markup by default), the libraries the page
 * loads before its script (PDFLib, JSZip, forge: the test's own copies, or `libraries`, sources run in
 * the context first), `globals`, and the page script. Local storage is an in-memory map unless
 * `globals.localStorage` says otherwise.
 */
export function pageContext({ html = pageMarkup(), globals = {}, libraries = [] } = {}) {
  const { window, document } = parseHTML(html);
  const store = new Map();
  const sandbox = {
    window: null, document, navigator: window.navigator, location: new URL('http://localhost:47615/index.html'),
    HTMLElement: window.HTMLElement, Element: window.Element, Node: window.Node, Event: window.Event,
    CustomEvent: window.CustomEvent, MutationObserver: window.MutationObserver, getComputedStyle: () => ({}),
    localStorage: {
      getItem: (k) => (store.has(k) ? store.get(k) : null),
      setItem: (k, v) => store.set(k, String(v)),
      removeItem: (k) => store.delete(k),
    },
    matchMedia: () => ({ matches: false, addEventListener() {}, addListener() {} }),
    requestAnimationFrame: (cb) => setTimeout(() => cb(Date.now()), 0),
    cancelAnimationFrame: (id) => clearTimeout(id),
    setTimeout, clearTimeout, setInterval, clearInterval, queueMicrotask,
    console, URL, Blob, TextEncoder, TextDecoder, atob, btoa, structuredClone, fetch,
    PDFLib: require('pdf-lib'), JSZip: require('jszip'), forge: require('node-forge'),
    ...globals,
  };
  sandbox.window = sandbox;
  sandbox.self = sandbox;
  sandbox.globalThis = sandbox;
  const context = vm.createContext(sandbox);
  for (const source of libraries) vm.runInContext(source, context);
  vm.runInContext(PAGE_SCRIPT, context, { filename: 'index.html#script' });
  return context;
}

/** Evaluates `expr` inside the context. */
export function evalIn(context, expr) {
  return vm.runInContext(expr, context);
}

/** Every message the page shows as a toast from now on, as [message, isError]. */
export function recordToasts(context) {
  const toasts = [];
  context.bus.on('toast', (message, error) => toasts.push([message, error]));
  return toasts;
}
