#!/usr/bin/env node
// Builds the hosted HWP editor into the page's output folder:
//   rhwp/                 the editor page (its modules bundled into editor.js), the engine's
//                         WebAssembly under core/, and the nine WOFF2 faces under fonts/
//   vendor/rhwp-editor/   the embedding SDK (index.js, transport.js, document-agent-contract.js)
// The fonts are converted from Debian's and npm's font files once and kept in a cache, since
// compressing the large CJK face takes a while.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { faceFromCollection } from './font-collection.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const modules = path.join(root, 'node_modules');
const CACHE = path.join(modules, '.cache', 'tarvo-rhwp-fonts');

const PAGE_FILES = ['index.html', 'editor.css', 'fonts.css', 'icons.svg'];
const SDK_FILES = ['index.js', 'transport.js', 'document-agent-contract.js'];

const NANUM = '/usr/share/fonts/truetype/nanum';
const D2CODING = '/usr/share/fonts/truetype/naver-d2coding/D2Coding-Ver1.3.2-20180524-all.ttc';
const NOTO = '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc';
const PRETENDARD = path.join(modules, 'pretendard/dist/public/static/alternative');

// Output name → [source file, PostScript name of the face inside a collection].
const FONTS = {
  'NanumGothic-Regular': [path.join(NANUM, 'NanumGothic.ttf')],
  'NanumGothic-Bold': [path.join(NANUM, 'NanumGothicBold.ttf')],
  'NanumMyeongjo-Regular': [path.join(NANUM, 'NanumMyeongjo.ttf')],
  'NanumMyeongjo-Bold': [path.join(NANUM, 'NanumMyeongjoBold.ttf')],
  'Pretendard-Regular': [path.join(PRETENDARD, 'Pretendard-Regular.ttf')],
  'Pretendard-Bold': [path.join(PRETENDARD, 'Pretendard-Bold.ttf')],
  'D2Coding-Regular': [D2CODING, 'D2Coding'],
  'D2Coding-Bold': [D2CODING, 'D2CodingBold'],
  'NotoSansKR-Regular': [NOTO, 'NotoSansCJKkr-Regular'],
};
const FONT_LICENSES = {
  'LICENSE-Nanum': '/usr/share/doc/fonts-nanum/copyright',
  'LICENSE-D2Coding': '/usr/share/doc/fonts-naver-d2coding/copyright',
  'LICENSE-Noto': '/usr/share/doc/fonts-noto-cjk/copyright',
  'LICENSE-Pretendard': path.join(modules, 'pretendard/dist/LICENSE.txt'),
};

function copy(src, dst) {
  fs.mkdirSync(path.dirname(dst), { recursive: true });
  fs.copyFileSync(src, dst);
}

/** One WOFF2 face, converted when its cached copy is missing or older than its source. */
function woff2(name, [source, postscriptName]) {
  const cached = path.join(CACHE, `${name}.woff2`);
  if (fs.existsSync(cached) && fs.statSync(cached).mtimeMs >= fs.statSync(source).mtimeMs) return cached;
  fs.mkdirSync(CACHE, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'rhwp-font-'));
  try {
    const ttf = path.join(work, `${name}.ttf`);
    const bytes = fs.readFileSync(source);
    fs.writeFileSync(ttf, postscriptName ? faceFromCollection(bytes, postscriptName) : bytes);
    execFileSync('woff2_compress', [ttf], { stdio: ['ignore', 'ignore', 'inherit'] });
    fs.renameSync(path.join(work, `${name}.woff2`), cached);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  return cached;
}

async function bundleEditor(target) {
  const esbuild = await import('esbuild');
  await esbuild.build({
    entryPoints: [path.join(root, 'web/rhwp/src/main.js')],
    outfile: target,
    bundle: true,
    format: 'esm',
    target: 'es2020',
    minify: true,
    legalComments: 'eof',
    logLevel: 'error',
  });
}

/** The files the editor build takes from npm packages and from the system (for the About box's
 *  list of shipped components). */
export function rhwpSources() {
  return [path.join(modules, '@rhwp/core/rhwp_bg.wasm'), ...Object.values(FONTS).map(([source]) => source)];
}

/** Writes the editor page and its SDK into `out` (the folder the page build fills). */
export async function buildRhwp(out) {
  const page = path.join(out, 'rhwp');
  // The page build copies web/ folders as they are; these two are built instead.
  fs.rmSync(page, { recursive: true, force: true });
  fs.rmSync(path.join(out, 'rhwp-editor'), { recursive: true, force: true });
  for (const name of PAGE_FILES) copy(path.join(root, 'web/rhwp', name), path.join(page, name));
  await bundleEditor(path.join(page, 'editor.js'));
  copy(path.join(modules, '@rhwp/core/rhwp_bg.wasm'), path.join(page, 'core/rhwp_bg.wasm'));
  copy(path.join(modules, '@rhwp/core/LICENSE'), path.join(page, 'core/LICENSE'));
  for (const name of SDK_FILES) copy(path.join(root, 'web/rhwp-editor', name), path.join(out, 'vendor/rhwp-editor', name));
  for (const [name, source] of Object.entries(FONTS)) copy(woff2(name, source), path.join(page, 'fonts', `${name}.woff2`));
  for (const [name, source] of Object.entries(FONT_LICENSES)) copy(source, path.join(page, 'fonts', name));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  buildRhwp(path.resolve(process.argv[2] || path.join(root, 'desktop/app'))).catch((err) => {
    console.error(`build-rhwp: ${err.message}`);
    process.exit(1);
  });
}
