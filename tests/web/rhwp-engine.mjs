// Starts the HWP engine in Node for tests: the WebAssembly from the package, and a text measure
// that gives full-width Hangul and half-width Latin (no canvas here).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startEngine } from '../../web/rhwp/src/engine.js';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const CORPUS = path.join(ROOT, '../shared/corpus');

function measure(font, text) {
  const size = Number(/(\d+(?:\.\d+)?)px/.exec(font)?.[1] || 16);
  let width = 0;
  for (const ch of text) width += ch.codePointAt(0) >= 0x1100 ? size : size * 0.55;
  return width;
}

export function engineReady() {
  const wasm = fs.readFileSync(path.join(ROOT, 'node_modules/@rhwp/core/rhwp_bg.wasm'));
  return startEngine({ wasm, measure });
}

/** Files of one corpus folder (empty when the corpus is absent). */
export function corpusFiles(kind) {
  const dir = path.join(CORPUS, kind);
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir).filter((n) => n.toLowerCase().endsWith(`.${kind}`)).sort().map((n) => path.join(dir, n));
}
