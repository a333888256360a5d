// The page build refuses module trees that would break the page: a name imported that no module
// exports, a name exported twice, an import cycle that reads a binding before its module ran,
// and imports that go around the folder rules. Each case is a small tree of modules built the
// way `make build` builds web/src; a tree without the fault builds.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { bundlePage } from '../../tools/build-web.mjs';
import { root } from './page-context.mjs';

// The smallest page: an entry, the surface, services, and one folder.
const BASE = {
  'main.js': "import { start } from './ui/index.js';\ndocument.addEventListener('DOMContentLoaded', start);\n",
  'surface.js': fs.readFileSync(path.join(root, 'web/src/surface.js'), 'utf8'),
  'services.js': "import * as later from './later.js';\nexport const services = { ...later };\n",
  'later.js': 'export function openFind() {}\n',
  'log.js': 'export function logCaught() {}\n',
  'ui/index.js': "export * from './start.js';\n",
  'ui/start.js': 'export function start() {}\n',
  'pdf/geometry.js': "import { PDFName } from 'pdf-lib';\nexport function nameOf(n) { return PDFName.of(n); }\n",
  'document/index.js': "export * from './state.js';\n",
  'document/state.js': "import { start } from '../ui/index.js';\nexport const state = { start };\n",
};

/** A tree of BASE with `files` changed (null removes one), inside a folder that sees the
 *  project's node_modules, as web/src does. */
function tree(t, files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-build-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.symlinkSync(path.join(root, 'node_modules'), path.join(dir, 'node_modules'));
  const src = path.join(dir, 'src');
  for (const [name, text] of Object.entries({ ...BASE, ...files })) {
    if (text === null) continue;
    fs.mkdirSync(path.dirname(path.join(src, name)), { recursive: true });
    fs.writeFileSync(path.join(src, name), text);
  }
  return src;
}

test('a tree without faults builds, and its exports are on the surface', async (t) => {
  const script = await bundlePage({ src: tree(t, {}) });
  const page = { document: { addEventListener() {} }, PDFLib: { PDFName: { of: (n) => '/' + n } } };
  page.globalThis = page;
  new Function('globalThis', 'document', 'PDFLib', script)(page, page.document, page.PDFLib);
  assert.equal(typeof page.start, 'function');
  assert.equal(page.nameOf('A'), '/A', 'libraries resolve to the globals their scripts set');
  assert.equal(page.openFind, undefined, 'stand-ins for features not built stay off the surface');
});

test('an import cycle that only calls across builds; one that reads a binding too early fails', async (t) => {
  const calls = {
    'ui/start.js': "import { state } from '../document/index.js';\nexport function start() { return state; }\n",
  };
  await bundlePage({ src: tree(t, calls) });
  const early = {
    'ui/start.js': "import { LIMIT } from '../document/index.js';\nexport function start() {}\nexport const START = 1;\n",
    'document/state.js': "import { START } from '../ui/index.js';\nexport const LIMIT = 2;\nexport const BOTH = START + LIMIT;\n",
  };
  await assert.rejects(bundlePage({ src: tree(t, early) }),
    /the page's modules fail to load:[\s\S]*Cannot access 'START' before initialization/);
});

test('faults that fail the build, each with its own message', async (t) => {
  const cases = [
    ['a name imported that is not exported',
      { 'ui/start.js': "import { nowhere } from '../pdf/geometry.js';\nexport function start() { nowhere(); }\n" },
      /No matching export in ".*geometry\.js" for import "nowhere"/],
    ['a name exported twice by one module',
      { 'ui/start.js': 'function start() {}\nexport { start };\nexport { start };\n' },
      /Multiple exports with the same name "start"/],
    ['a name exported by two modules',
      { 'ui/other.js': 'export function nameOf() {}\n', 'ui/index.js': "export * from './start.js';\nexport * from './other.js';\n" },
      /"nameOf" is exported by both pdf\/geometry\.js and ui\/other\.js/],
    ['pdf/ importing a page folder',
      { 'pdf/geometry.js': "import { start } from '../ui/index.js';\nexport function nameOf() { return start; }\n" },
      /pdf\/geometry\.js imports ui\/index\.js: pdf\/ imports only pdf\/, log\.js and libraries/],
    ['another folder reached past its index.js',
      { 'document/state.js': "import { start } from '../ui/start.js';\nexport const state = { start };\n" },
      /document\/state\.js imports ui\/start\.js: another folder is reached through its index\.js/],
    ['a stand-in imported outside services.js',
      { 'ui/start.js': "import { openFind } from '../later.js';\nexport function start() { openFind(); }\n" },
      /ui\/start\.js imports later\.js: features not built yet are reached through services\.js/],
    ['an export named like a property of the window',
      { 'ui/start.js': 'export function start() {}\nexport function print() {}\n' },
      /ui\/start\.js exports "print", a name the browser's window already has/],
  ];
  for (const [what, files, message] of cases) {
    await assert.rejects(bundlePage({ src: tree(t, files) }), message, what);
  }
});
