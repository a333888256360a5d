#!/usr/bin/env node
// Assembles the page into desktop/app/: index.html with its style sheets and its one classic
// script inlined, the on-demand modules, and the vendor files copied from the npm packages.
//
// The classic script is the page's ES modules (web/src) bundled by esbuild, with the automation
// surface generated from every module's exports. The build fails when a module imports a name
// that is not exported, exports a name twice, shares an exported name with another module,
// reaches into another folder past its index.js, or when loading the modules in their real
// order (Node runs them as ES modules, with the same order and the same uninitialised bindings
// as the page) throws: an import cycle that breaks start-up.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as esbuild from 'esbuild';
import { buildRhwp, rhwpSources } from './build-rhwp.mjs';
import { writeRendererWorker } from './renderer-worker.mjs';
import { shippedComponents } from './components.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const web = path.join(root, 'web');
const modules = path.join(root, 'node_modules');
const require = createRequire(import.meta.url);

// Vendor files the page loads, as [source under node_modules, target under vendor/].
const VENDOR_FILES = [
  ['pdfjs-dist/build/pdf.min.js', 'pdf.min.js'],
  ['pdfjs-dist/build/pdf.worker.min.js', 'pdf.worker.min.js'],
  ['pdfjs-dist/LICENSE', 'pdfjs/LICENSE'],
  ['pdf-lib/dist/pdf-lib.min.js', 'pdf-lib.min.js'],
  ['@pdf-lib/fontkit/dist/fontkit.umd.min.js', 'fontkit.umd.min.js'],
  ['node-forge/dist/forge.min.js', 'forge.min.js'],
  ['jszip/dist/jszip.min.js', 'jszip.min.js'],
  // The HEIC/HEIF decoder, loaded as a module only when the web engine can't read such a photo.
  ['libheif-js/libheif-wasm/libheif-bundle.mjs', 'libheif/libheif-1.23.5.mjs'],
  ['libheif-js/libheif-wasm/LICENSE', 'libheif/LICENSE'],
  ['libheif-js/README.md', 'libheif/README.md'],
  // Text recognition, loaded on first use and checked against pinned digests (ocr/engine.js):
  // the library, its worker, its engine with and without SIMD, and the LSTM language data.
  ['tesseract.js/dist/tesseract.min.js', 'tesseract/tesseract.min.js'],
  ['tesseract.js/dist/worker.min.js', 'tesseract/worker.min.js'],
  ['tesseract.js/LICENSE.md', 'tesseract/LICENSE.md'],
  ['tesseract.js-core/tesseract-core-lstm.wasm.js', 'tesseract/tesseract-core-lstm.wasm.js'],
  ['tesseract.js-core/tesseract-core-simd-lstm.wasm.js', 'tesseract/tesseract-core-simd-lstm.wasm.js'],
  ['tesseract.js-core/LICENSE', 'tesseract/core-LICENSE'],
  ['@tesseract.js-data/eng/4.0.0_best_int/eng.traineddata.gz', 'tesseract/lang/eng.traineddata.gz'],
  ['@tesseract.js-data/kor/4.0.0_best_int/kor.traineddata.gz', 'tesseract/lang/kor.traineddata.gz'],
];
// Whole folders copied as they are.
const VENDOR_DIRS = [
  ['pdfjs-dist/cmaps', 'pdfjs/cmaps'],
  ['pdfjs-dist/standard_fonts', 'pdfjs/standard_fonts'],
];
// The Korean font the page writes into PDFs comes from Debian's fonts-nanum.
const NANUM_DIR = '/usr/share/fonts/truetype/nanum';
const FONT_FILES = [
  [path.join(NANUM_DIR, 'NanumGothic.ttf'), 'fonts/NanumGothic.ttf'],
  [path.join(NANUM_DIR, 'NanumGothicBold.ttf'), 'fonts/NanumGothicBold.ttf'],
  ['/usr/share/doc/fonts-nanum/copyright', 'fonts/LICENSE'],
];

// The desktop framework the shell is built on (pkg-config modules), for the About box.
const FRAMEWORK_MODULES = ['gtk+-3.0', 'webkit2gtk-4.1'];

// Libraries that the page loads with their own script tags (index.html), by package name and the
// global each one sets. Modules import them by package name, which resolves to the package
// itself in Node and to that global in the page.
const VENDOR_GLOBALS = { 'pdf-lib': 'PDFLib', jszip: 'JSZip', 'node-forge': 'forge' };
// Libraries whose script the page loads only on first use: the import reads the global when a
// member is used, so the page must have loaded the script by then (the font parser: fontParser).
const LAZY_VENDOR_GLOBALS = { '@pdf-lib/fontkit': 'fontkit' };

// Modules that are not part of the automation surface: folder indexes (they only re-export),
// the stand-ins for features not built yet (a probe such as `typeof setLang` must keep telling
// whether the feature is there), the surface itself and the entry.
const OFF_SURFACE = new Set(['later.js', 'surface.js', 'main.js']);

// Names of the browser's window that a module must not export: the surface would hide them.
const WINDOW_NAMES = new Set(['window', 'self', 'document', 'location', 'top', 'parent', 'frames', 'name', 'history',
  'navigator', 'origin', 'length', 'status', 'event', 'open', 'close', 'print', 'find', 'stop', 'focus', 'blur',
  'alert', 'confirm', 'prompt', 'fetch', 'tarvo']);

/** Every module under `src`, as paths relative to it with forward slashes, sorted. */
function listModules(src) {
  const out = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.name.endsWith('.js')) out.push(path.relative(src, full).split(path.sep).join('/'));
    }
  };
  walk(src);
  return out.sort();
}

function surfaced(file) {
  return !OFF_SURFACE.has(file) && path.posix.basename(file) !== 'index.js';
}

/**
 * The entry module: the page's own entry first (its imports decide the order the modules run
 * in), then every module for the surface, defined on `target`.
 */
function entrySource(src, files, { target, absolute }) {
  const importPath = (file) => (absolute ? pathToFileURL(path.join(src, file)).href : './' + file);
  const list = files.filter(surfaced);
  return [
    `import ${JSON.stringify(importPath('main.js'))};`,
    `import { defineSurface } from ${JSON.stringify(importPath('surface.js'))};`,
    `import { services } from ${JSON.stringify(importPath('services.js'))};`,
    ...list.map((file, k) => `import * as m${k} from ${JSON.stringify(importPath(file))};`),
    `defineSurface(${target}, [`,
    ...list.map((file, k) => `  [${JSON.stringify(file)}, m${k}],`),
    '], services);',
    '',
  ].join('\n');
}

/** Resolves the vendor libraries to the globals their scripts set. */
const vendorGlobals = {
  name: 'vendor-globals',
  setup(build) {
    const names = [...Object.keys(VENDOR_GLOBALS), ...Object.keys(LAZY_VENDOR_GLOBALS)];
    const filter = new RegExp(`^(${names.map((n) => n.replace(/[.\/@-]/g, '\\$&')).join('|')})$`);
    build.onResolve({ filter }, (args) => ({ path: args.path, namespace: 'vendor-global' }));
    build.onLoad({ filter: /.*/, namespace: 'vendor-global' }, (args) => ({
      contents: VENDOR_GLOBALS[args.path]
        ? `module.exports = globalThis.${VENDOR_GLOBALS[args.path]};`
        : `const lib = () => globalThis.${LAZY_VENDOR_GLOBALS[args.path]};
module.exports = new Proxy({}, { get: (_, key) => (typeof lib()[key] === 'function' ? lib()[key].bind(lib()) : lib()[key]) });`,
      loader: 'js',
    }));
  },
};

class BuildError extends Error {}

function formatMessages(messages) {
  return messages.map((m) => {
    const where = m.location ? `${m.location.file}:${m.location.line}:${m.location.column}: ` : '';
    return where + m.text + (m.notes || []).map((n) => `\n  ${n.text}`).join('');
  }).join('\n');
}

/** The folder of a module ('' for the root), and whether it is a folder's index. */
function folderOf(file) {
  const parts = file.split('/');
  return { folder: parts.length > 1 ? parts[0] : '', index: parts[parts.length - 1] === 'index.js' };
}

/**
 * The folder rules, checked on the import graph: `pdf/` imports only `pdf/`, `log.js` and
 * libraries; only services.js imports later.js; a module reaches another folder only through
 * that folder's index.js (the pure `pdf/` modules are imported by path).
 */
function folderRuleProblems(src, metafile) {
  const problems = [];
  const rel = (p) => path.relative(src, path.resolve(root, p)).split(path.sep).join('/');
  for (const [input, info] of Object.entries(metafile.inputs)) {
    if (input.startsWith('vendor-global:') || input === '<stdin>') continue;
    const from = rel(input);
    if (from.startsWith('..') || !fs.existsSync(path.join(src, from))) continue; // the generated entry
    for (const imp of info.imports) {
      if (imp.path.startsWith('vendor-global:') || imp.external) continue;
      const to = rel(imp.path);
      if (to.startsWith('..')) continue;
      const a = folderOf(from);
      const b = folderOf(to);
      if (a.folder === 'pdf' && b.folder !== 'pdf' && to !== 'log.js') problems.push(`${from} imports ${to}: pdf/ imports only pdf/, log.js and libraries`);
      if (to === 'later.js' && from !== 'services.js') problems.push(`${from} imports later.js: features not built yet are reached through services.js`);
      if (b.folder && b.folder !== 'pdf' && b.folder !== a.folder && !(b.index && to === `${b.folder}/index.js`)) {
        problems.push(`${from} imports ${to}: another folder is reached through its index.js`);
      }
    }
  }
  return problems;
}

/** Loads the modules the way the page does, but as real ES modules in Node, so that a binding
 *  read before its module has run throws instead of silently being undefined. */
function startupProblem(src, files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-startup-'));
  try {
    const entry = path.join(dir, 'entry.mjs');
    fs.writeFileSync(entry, entrySource(src, files, { target: '{}', absolute: true }));
    const check = path.join(dir, 'check.mjs');
    const linkedom = pathToFileURL(path.join(path.dirname(require.resolve('linkedom/package.json')), 'esm/index.js')).href;
    fs.writeFileSync(check, [
      `import { parseHTML } from ${JSON.stringify(linkedom)};`,
      `const { window, document } = parseHTML('<!doctype html><html><head></head><body></body></html>');`,
      'for (const [k, v] of Object.entries({ window: globalThis, document, navigator: window.navigator })) {',
      '  Object.defineProperty(globalThis, k, { value: v, configurable: true, writable: true });',
      '}',
      `await import(${JSON.stringify(pathToFileURL(entry).href)});`,
      '',
    ].join('\n'));
    const run = spawnSync(process.execPath, [check], { encoding: 'utf8' });
    if (run.status === 0) return null;
    return (run.stderr || run.stdout || `exit ${run.status}`).trim();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

/**
 * The page's classic script from the modules under `src`. Throws a BuildError naming every
 * problem found. `startup: false` leaves out the load check (tests bundle the page themselves).
 */
export async function bundlePage({ src = path.join(web, 'src'), startup = true } = {}) {
  const files = listModules(src);
  for (const needed of ['main.js', 'surface.js', 'services.js']) {
    if (!files.includes(needed)) throw new BuildError(`${path.join(src, needed)} is missing`);
  }
  let result;
  try {
    result = await esbuild.build({
      stdin: { contents: entrySource(src, files, { target: 'globalThis', absolute: false }), resolveDir: src, sourcefile: 'page-entry.js', loader: 'js' },
      bundle: true,
      format: 'iife',
      target: 'es2022',
      charset: 'utf8',
      write: false,
      metafile: true,
      logLevel: 'silent',
      plugins: [vendorGlobals],
    });
  } catch (err) {
    throw new BuildError(err.errors ? formatMessages(err.errors) : String(err.message || err));
  }
  const problems = [...folderRuleProblems(src, result.metafile), ...reservedExports(src, result.metafile)];
  if (problems.length) throw new BuildError(problems.join('\n'));
  if (startup) {
    const problem = startupProblem(src, files);
    if (problem) throw new BuildError(`the page's modules fail to load:\n${problem}`);
  }
  return result.outputFiles[0].text;
}

/** Exports named like a property of the browser's window (the surface would hide it). */
function reservedExports(src, metafile) {
  const out = [];
  for (const input of Object.keys(metafile.inputs)) {
    const file = path.relative(src, path.resolve(root, input)).split(path.sep).join('/');
    if (file.startsWith('..') || input.startsWith('vendor-global:') || !surfaced(file) || !fs.existsSync(path.join(src, file))) continue;
    const text = fs.readFileSync(path.join(src, file), 'utf8');
    for (const m of text.matchAll(/^export\s+(?:async\s+)?(?:function\*?|const|let|var|class)\s+([\w$]+)/gm)) {
      if (WINDOW_NAMES.has(m[1])) out.push(`${file} exports "${m[1]}", a name the browser's window already has`);
    }
  }
  return out;
}

function joinFiles(files) {
  return files.map((f) => `/* ${path.relative(root, f)} */\n${fs.readFileSync(f, 'utf8')}`).join('\n');
}

function readOrder(dir) {
  return fs.readFileSync(path.join(dir, 'order.txt'), 'utf8').split('\n')
    .map((l) => l.replace(/#.*/, '').trim()).filter(Boolean)
    .map((name) => path.join(dir, name));
}

export function assembleStyles() {
  return joinFiles(readOrder(path.join(web, 'css')));
}

async function assemblePage() {
  const template = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
  // "</script" inside the script would end the element early.
  const script = (await bundlePage()).replace(/<\/script/gi, '<\\/script');
  return template
    .replace('<!--@STYLES-->', () => `<style>\n${assembleStyles()}\n</style>`)
    .replace('<!--@SCRIPT-->', () => `<script>\n${script}\n</script>`);
}

function copy(src, dst) {
  fs.mkdirSync(path.dirname(dst), { recursive: true });
  fs.copyFileSync(src, dst);
}

function copyTree(src, dst) {
  for (const entry of fs.readdirSync(src, { withFileTypes: true })) {
    const s = path.join(src, entry.name);
    const d = path.join(dst, entry.name);
    if (entry.isDirectory()) copyTree(s, d);
    else copy(s, d);
  }
}

// Files under web/ that are served as they are (everything but the page's own sources).
function copyStatic(out) {
  const skip = new Set(['index.html', 'src', 'css']);
  for (const entry of fs.readdirSync(web, { withFileTypes: true })) {
    if (skip.has(entry.name)) continue;
    const s = path.join(web, entry.name);
    if (entry.isDirectory()) copyTree(s, path.join(out, entry.name));
    else copy(s, path.join(out, entry.name));
  }
}

async function main() {
  const out = path.resolve(process.argv[2] || path.join(root, 'desktop/app'));
  const page = await assemblePage();
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  fs.writeFileSync(path.join(out, 'index.html'), page);
  copyStatic(out);
  for (const [src, dst] of VENDOR_FILES) copy(path.join(modules, src), path.join(out, 'vendor', dst));
  // The renderer's worker is shipped with a quicker page-count confirmation (renderer-worker.mjs).
  writeRendererWorker(path.join(out, 'vendor', 'pdf.worker.min.js'));
  for (const [src, dst] of VENDOR_DIRS) copyTree(path.join(modules, src), path.join(out, 'vendor', dst));
  for (const [src, dst] of FONT_FILES) copy(src, path.join(out, 'vendor', dst));
  await buildRhwp(out);
  // What the About box lists: the packages of everything copied, and the framework.
  const components = shippedComponents({
    modulesDir: modules,
    files: [...[...VENDOR_FILES, ...VENDOR_DIRS].map(([src]) => path.join(modules, src)), ...FONT_FILES.map(([src]) => src), ...rhwpSources()],
    framework: FRAMEWORK_MODULES,
  });
  fs.writeFileSync(path.join(out, 'components.json'), JSON.stringify({ components }, null, 1) + '\n');
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((err) => {
    console.error(`build-web: ${err.message}`);
    process.exit(1);
  });
}
