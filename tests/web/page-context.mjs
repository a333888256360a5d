// Runs the page's classic script (or some of its files) in a fresh context with a DOM, so page
// logic is tested in Node without a browser. Globals declared by the script are reachable as
// properties of the returned context.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { parseHTML } from 'linkedom';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(import.meta.url);

/** Names of the page's script files in join order (web/js/order.txt). */
export function pageScriptFiles() {
  return fs.readFileSync(path.join(root, 'web/js/order.txt'), 'utf8').split('\n')
    .map((l) => l.replace(/#.*/, '').trim()).filter(Boolean);
}

/** The page's markup as the build inlines it, without styles and script. */
export function pageMarkup() {
  return fs.readFileSync(path.join(root, 'web/index.html'), 'utf8')
    .replace('<!--@STYLES-->', '').replace('<!--@SCRIPT-->', '');
}

/**
 * A context holding a DOM of `html` (the page's own markup by default), the libraries the page
 * loads before its script (PDFLib, JSZip), `globals`, and the script files `files` (all of them
 * by default) run in order. Local storage is an in-memory map unless `globals.localStorage` says
 * otherwise.
 */
export function pageContext({ html = pageMarkup(), files = pageScriptFiles(), globals = {} } = {}) {
  const { window, document } = parseHTML(html);
  const store = new Map();
  const sandbox = {
    window: null, document, navigator: window.navigator, location: new URL('http://localhost:47615/index.html'),
    HTMLElement: window.HTMLElement, Element: window.Element, Node: window.Node, Event: window.Event,
    CustomEvent: window.CustomEvent, getComputedStyle: () => ({}),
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
    PDFLib: require('pdf-lib'), JSZip: require('jszip'),
    ...globals,
  };
  sandbox.window = sandbox;
  sandbox.self = sandbox;
  sandbox.globalThis = sandbox;
  const context = vm.createContext(sandbox);
  for (const name of files) {
    const file = path.join(root, 'web/js', name);
    vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
  }
  return context;
}

/** Evaluates `expr` inside the context: reaches `const`/`let` globals that are not properties. */
export function evalIn(context, expr) {
  return vm.runInContext(expr, context);
}
