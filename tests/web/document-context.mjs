// A page with the real renderer and a recording desktop bridge, for tests that open, change
// and save documents; and the outside tools (qpdf, pdfinfo, pdftotext) that judge what the
// page wrote.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { execFileSync, spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { rendererContext } from './renderer-context.mjs';
import { root } from './page-context.mjs';
import { withScratchFile } from '../scratch.mjs';

const require = createRequire(import.meta.url);
const { PDFDocument, StandardFonts, degrees } = require('pdf-lib');

export const FIXTURES = path.join(root, 'tests/fixtures/open');

/** A desktop bridge whose Save dialog answers from `answers` (a path, or null for Cancel;
 *  default: the suggested name under /saved/) and keeps every file it was given, with the
 *  folder the dialog was asked to start in. */
export function fakeBridge(answers = []) {
  const saved = [];
  return {
    saved,
    native: true,
    async save(filename, data, dir) {
      const answer = answers.length ? answers.shift() : '/saved/' + filename;
      if (answer instanceof Error) throw answer;
      if (answer === null) return { canceled: true };
      saved.push({ filename, dir, path: answer, data: new Uint8Array(data) });
      return { path: answer };
    },
  };
}

// The page's libraries run inside the page's own context, as in the browser: pdf-lib and JSZip
// test their arguments with `instanceof Array` and `instanceof Uint8Array`, which a context's
// own arrays fail against the test runner's classes.
const LIBRARIES = ['pdf-lib/dist/pdf-lib.min.js', 'jszip/dist/jszip.min.js'].map((m) => fs.readFileSync(require.resolve(m), 'utf8'));

/** A page context that can open files, with a recording bridge unless `bridge` is false.
 *  Byte arrays are the test runner's, so that files, pdf.js and the page share one kind. */
export function documentPage({ bridge = fakeBridge(), globals = {} } = {}) {
  const extra = { File, Blob, Uint8Array, ArrayBuffer, ...globals };
  if (bridge) extra.tarvo = bridge;
  const page = rendererContext(extra, LIBRARIES);
  // The DOM used here has no text selection in fields; dialogs select their prefilled text.
  vm.runInContext(`for (const m of ['select', 'setSelectionRange']) {
    if (!HTMLElement.prototype[m]) HTMLElement.prototype[m] = function () {};
  }`, page.ctx);
  return { ...page, bridge };
}

/** A PDF whose page k (from 1) reads "Page k" and is `size` points; pdf-lib writes it. */
export async function textPdf(count, { size = [300, 400], rotate = 0, title } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 1; k <= count; k++) {
    const page = doc.addPage(size);
    page.drawText('Page ' + k, { x: 30, y: size[1] - 60, size: 20, font });
    if (rotate) page.setRotation(degrees(rotate));
  }
  if (title) doc.setTitle(title);
  return doc.save();
}

/** Opens `bytes` as the page's working document under `name`, through the open dispatcher. */
export async function openBytes(page, bytes, name = 'doc.pdf') {
  await page.run('openFiles')([new File([bytes], name)]);
  return page;
}

/** Runs `use(file)` on the bytes written to a scratch file that is removed right after. */
const withFile = (bytes, use, name = 'check.pdf') => withScratchFile(bytes, name, use, 'tarvo-check-');

/** qpdf's verdict on the bytes: throws with its output when the check fails (warnings pass). */
export function qpdfCheck(bytes) {
  const r = withFile(bytes, (file) => spawnSync('qpdf', ['--check', file], { encoding: 'utf8' }));
  if (r.status !== 0 && r.status !== 3) throw new Error('qpdf --check failed: ' + r.stdout + r.stderr);
  return r.stdout;
}

/** pdfinfo of every page: {pages, boxes: [{size: [w, h], rot, crop: [x0, y0, x1, y1]}]}. */
export function pdfInfo(bytes) {
  const out = withFile(bytes, (file) => execFileSync('pdfinfo', ['-f', '1', '-l', '100000', '-box', file], { encoding: 'utf8' }));
  const pages = Number(/^Pages:\s+(\d+)/m.exec(out)[1]);
  const boxes = [];
  for (let k = 1; k <= pages; k++) {
    const size = new RegExp(`^Page\\s+${k} size:\\s+([\\d.]+) x ([\\d.]+)`, 'm').exec(out);
    const rot = new RegExp(`^Page\\s+${k} rot:\\s+(\\d+)`, 'm').exec(out);
    const crop = new RegExp(`^Page\\s+${k} CropBox:\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)`, 'm').exec(out);
    boxes.push({ size: [Number(size[1]), Number(size[2])], rot: Number(rot[1]), crop: crop.slice(1).map(Number) });
  }
  return { pages, boxes, text: out };
}

/** qpdf's JSON of the file: its pages (with labels and outlines) and its objects by reference. */
export function qpdfJson(bytes) {
  const json = JSON.parse(withFile(bytes, (file) => execFileSync('qpdf', ['--json', '--json-key=pages', '--json-key=qpdf', file], { encoding: 'utf8', maxBuffer: 1 << 28 })));
  const objects = {};
  for (const [key, entry] of Object.entries(json.qpdf[1])) if (key.startsWith('obj:')) objects[key.slice(4)] = entry.value;
  return { pages: json.pages, objects };
}

/** What `qpdf` makes of `bytes` with `--pages` and the given page selection (its arguments, the
 *  file itself written as "."), e.g. qpdfPages(bytes, '.', '2-4,1'). Other files are paths. */
export function qpdfPages(bytes, ...selection) {
  return withFile(bytes, (file) => {
    const out = path.join(path.dirname(file), 'out.pdf');
    execFileSync('qpdf', [file, '--pages', ...selection, '--', out]);
    return new Uint8Array(fs.readFileSync(out));
  }, 'in.pdf');
}

/** How many annotations each page lists, as qpdf reads the file. */
export function annotationCounts(bytes) {
  const { pages, objects } = qpdfJson(bytes);
  return pages.map((page) => {
    let annots = objects[page.object]['/Annots'];
    if (typeof annots === 'string') annots = objects[annots];
    return Array.isArray(annots) ? annots.length : 0;
  });
}

/** The text of the file as pdftotext reads it, pages in order. */
export function pdfText(bytes) {
  return withFile(bytes, (file) => execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' }));
}

/** The "Page k" labels in reading order, as pdftotext finds them. */
export function pageLabels(bytes) {
  return [...pdfText(bytes).matchAll(/Page (\d+)/g)].map((m) => Number(m[1]));
}

/** The working bytes of the page as a host array (the page's own realm differs). */
export function workingBytes(page) {
  return new Uint8Array(page.run('state.bytes'));
}
