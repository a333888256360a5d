#!/usr/bin/env node
// Assembles the page into desktop/app/: index.html with its style sheets and its one classic
// script inlined, the on-demand modules, and the vendor files copied from the npm packages.
// The classic script is compiled once here, so a syntax error fails the build instead of
// leaving the page half defined at run time.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = path.resolve(process.argv[2] || path.join(root, 'desktop/app'));
const web = path.join(root, 'web');
const modules = path.join(root, 'node_modules');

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

function readOrder(dir) {
  const list = path.join(dir, 'order.txt');
  if (!fs.existsSync(list)) return [];
  return fs.readFileSync(list, 'utf8').split('\n')
    .map((l) => l.replace(/#.*/, '').trim()).filter(Boolean)
    .map((name) => path.join(dir, name));
}

function joinFiles(files) {
  return files.map((f) => `/* ${path.relative(root, f)} */\n${fs.readFileSync(f, 'utf8')}`).join('\n');
}

/** The page's classic script: every file of web/js/order.txt, in that order. */
export function assembleScript() {
  const source = joinFiles(readOrder(path.join(web, 'js')));
  new vm.Script(source, { filename: 'index.html#script' });
  return source;
}

export function assembleStyles() {
  return joinFiles(readOrder(path.join(web, 'css')));
}

function assemblePage() {
  const template = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
  // "</script" inside the script would end the element early.
  const script = assembleScript().replace(/<\/script/gi, '<\\/script');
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
function copyStatic() {
  const skip = new Set(['index.html', 'js', 'css']);
  for (const entry of fs.readdirSync(web, { withFileTypes: true })) {
    if (skip.has(entry.name)) continue;
    const s = path.join(web, entry.name);
    if (entry.isDirectory()) copyTree(s, path.join(out, entry.name));
    else copy(s, path.join(out, entry.name));
  }
}

function main() {
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  fs.writeFileSync(path.join(out, 'index.html'), assemblePage());
  copyStatic();
  for (const [src, dst] of VENDOR_FILES) copy(path.join(modules, src), path.join(out, 'vendor', dst));
  for (const [src, dst] of VENDOR_DIRS) copyTree(path.join(modules, src), path.join(out, 'vendor', dst));
  for (const [src, dst] of FONT_FILES) copy(src, path.join(out, 'vendor', dst));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main();
  } catch (err) {
    console.error(`build-web: ${err.message}`);
    process.exit(1);
  }
}
