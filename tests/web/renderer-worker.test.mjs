// The renderer's worker as the page ships it confirms a flat page tree's count from the tree
// itself (tools/renderer-worker.mjs). What a user sees must not change: for well-made files and
// for files with a wrong count, a damaged cross-reference table or a missing page, the shipped
// worker reports the same page count and gives the same pages as PDF.js's own worker.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { PDFDocument, PDFName, PDFNumber, StandardFonts } from 'pdf-lib';
import { patchRendererWorker, WORKER_SOURCE } from '../../tools/renderer-worker.mjs';

const require = createRequire(import.meta.url);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-worker-'));
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

const original = require.resolve(WORKER_SOURCE);
// .cjs: the worker is a script, whatever the package's module type.
const shipped = path.join(dir, 'pdf.worker.shipped.cjs');
fs.writeFileSync(shipped, patchRendererWorker(fs.readFileSync(original, 'utf8')));

/** Page count and the pages (1-based) the worker at `worker` gives for each file, with the
 *  first text of each page, from a process of its own (a process keeps the first worker it loads). */
function readWith(worker, files) {
  const script = `
    import fs from 'node:fs';
    import { createRequire } from 'node:module';
    const require = createRequire(${JSON.stringify(import.meta.url)});
    const pdfjs = require('pdfjs-dist/legacy/build/pdf.js');
    pdfjs.GlobalWorkerOptions.workerSrc = ${JSON.stringify(worker)};
    const out = [];
    for (const file of ${JSON.stringify(files)}) {
      try {
        const doc = await pdfjs.getDocument({ data: new Uint8Array(fs.readFileSync(file)), verbosity: 0, isEvalSupported: false }).promise;
        const pages = [];
        for (let n = 1; n <= doc.numPages; n++) {
          try {
            const items = (await (await doc.getPage(n)).getTextContent()).items;
            pages.push(n + ':' + (items.length ? items[0].str : ''));
          } catch {
            pages.push(n + ':failed');
          }
        }
        out.push({ count: doc.numPages, pages });
        await doc.destroy();
      } catch (err) {
        out.push({ failed: String(err && err.name) });
      }
    }
    console.log(JSON.stringify(out));
    process.exit(0);`;
  const r = spawnSync(process.execPath, ['--input-type=module', '-e', script], { encoding: 'utf8', maxBuffer: 1 << 24 });
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout.trim().split('\n').pop());
}

/** `count` pages, each saying "Page n", in one flat tree. */
async function flatPdf(count, { objectStreams = false } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= count; n++) doc.addPage([200, 200]).drawText('Page ' + n, { x: 20, y: 100, size: 14, font });
  return { doc, bytes: await doc.save({ useObjectStreams: objectStreams }) };
}

/** The bytes with `from` replaced by `to` once (same length, so offsets stay). */
function replaced(bytes, from, to) {
  assert.equal(from.length, to.length);
  const text = Buffer.from(bytes).toString('latin1');
  const at = text.indexOf(from);
  assert.ok(at >= 0, from);
  return Buffer.from(text.slice(0, at) + to + text.slice(at + from.length), 'latin1');
}

/** The bytes with the cross-reference offset of object `num` pointing `by` bytes off. */
function offsetMoved(bytes, num, by) {
  const text = Buffer.from(bytes).toString('latin1');
  const table = text.lastIndexOf('\nxref') + 1;
  const lines = text.slice(table).split('\n');
  const first = Number(lines[1].split(' ')[0]);
  const k = 2 + num - first;
  const offset = Number(lines[k].slice(0, 10)) + by;
  lines[k] = String(offset).padStart(10, '0') + lines[k].slice(10);
  return Buffer.from(text.slice(0, table) + lines.join('\n'), 'latin1');
}

test('the shipped worker gives the pages PDF.js itself gives, for sound and damaged page trees', async () => {
  const cases = [];
  const add = (name, bytes) => {
    const file = path.join(dir, name + '.pdf');
    fs.writeFileSync(file, bytes);
    cases.push({ name, file });
  };

  const plain = await flatPdf(6);
  add('flat', plain.bytes);
  add('flat in object streams', (await flatPdf(6, { objectStreams: true })).bytes);
  add('one page', (await flatPdf(1)).bytes);

  // A stated count larger than the pages listed.
  const pagesRef = plain.doc.catalog.get(PDFName.of('Pages'));
  const tooMany = await flatPdf(6);
  tooMany.doc.context.lookup(tooMany.doc.catalog.get(PDFName.of('Pages'))).set(PDFName.of('Count'), PDFNumber.of(9));
  add('count too large', await tooMany.doc.save({ useObjectStreams: false }));

  // A page listed twice.
  const twice = await flatPdf(6);
  const twiceKids = twice.doc.context.lookup(twice.doc.catalog.get(PDFName.of('Pages'))).get(PDFName.of('Kids'));
  twiceKids.set(2, twiceKids.get(1));
  add('page listed twice', await twice.doc.save({ useObjectStreams: false }));

  // A listed page that is not in the file.
  const missing = await flatPdf(6);
  const missingKids = missing.doc.context.lookup(missing.doc.catalog.get(PDFName.of('Pages'))).get(PDFName.of('Kids'));
  const gone = missingKids.get(3);
  add('page missing', replaced(await missing.doc.save({ useObjectStreams: false }), `${gone.objectNumber} 0 obj`, `${gone.objectNumber} 0 xxx`));

  // The table points a middle page, or the last one, to the wrong place: PDF.js rebuilds it.
  const kids = plain.doc.context.lookup(pagesRef).get(PDFName.of('Kids'));
  add('middle page misplaced', offsetMoved(plain.bytes, kids.get(2).objectNumber, 7));
  add('last page misplaced', offsetMoved(plain.bytes, kids.get(5).objectNumber, -5));

  // Pages under an intermediate node.
  const nested = await flatPdf(6);
  const root = nested.doc.context.lookup(nested.doc.catalog.get(PDFName.of('Pages')));
  const allKids = root.get(PDFName.of('Kids'));
  const inner = nested.doc.context.obj({ Type: 'Pages', Parent: nested.doc.catalog.get(PDFName.of('Pages')), Count: 3, Kids: [allKids.get(3), allKids.get(4), allKids.get(5)] });
  const innerRef = nested.doc.context.register(inner);
  for (const k of [3, 4, 5]) nested.doc.context.lookup(allKids.get(k)).set(PDFName.of('Parent'), innerRef);
  root.set(PDFName.of('Kids'), nested.doc.context.obj([allKids.get(0), allKids.get(1), allKids.get(2), innerRef]));
  add('nested', await nested.doc.save({ useObjectStreams: false }));

  const files = cases.map((c) => c.file);
  const theirs = readWith(original, files);
  const ours = readWith(shipped, files);
  cases.forEach((c, k) => assert.deepEqual(ours[k], theirs[k], c.name));
  // The sound files are read whole, every page with its own text.
  const want = [1, 2, 3, 4, 5, 6].map((n) => `${n}:Page ${n}`);
  assert.deepEqual(ours[0], { count: 6, pages: want });
  assert.deepEqual(ours[1], { count: 6, pages: want });
  assert.deepEqual(ours[cases.findIndex((c) => c.name === 'nested')], { count: 6, pages: want });
});

test('a worker without the expected last-page lookup stops the build', () => {
  assert.throws(() => patchRendererWorker('class X { async checkLastPage() { await this.getPage(n - 1); } }'), /last-page lookup/);
});
