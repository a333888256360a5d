// The main road in the real program: files picked in the Open dialog become one document,
// pages are rotated, moved, deleted and the delete undone, and the result is saved through the
// native Save dialog; the saved file is judged by qpdf, pdfinfo and pdftotext. Pictures the
// engine decodes (JPEG with EXIF orientation, SVG) and the HEIF decoder module are checked in
// the same page.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { startTarvo, waitFor, startWithScriptedDialogs } from './harness.mjs';
import { makePng } from '../fixtures/make-open-fixtures.mjs';

const FIXTURES = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/open');

async function textPdf(count) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 1; k <= count; k++) doc.addPage([300, 400]).drawText('Page ' + k, { x: 30, y: 340, size: 20, font });
  return doc.save();
}

function pageReady(t) {
  return waitFor(() => t.exec(() => typeof state === 'object' && !!state.bytes && typeof openFiles === 'function'),
    { what: 'the page with its first document', timeout: 30000 });
}

/** Runs a page operation and waits until its reload has finished. */
function op(t, source) {
  return t.execAsync(`async () => { await (${source}); await reloadQueue; return state.numPages; }`);
}

function pdfinfoBoxes(file) {
  const out = execFileSync('pdfinfo', ['-f', '1', '-l', '99', file], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(out)[1]);
  return Array.from({ length: pages }, (_, k) => ({
    size: new RegExp(`^Page\\s+${k + 1} size:\\s+([\\d.]+) x ([\\d.]+)`, 'm').exec(out).slice(1).map(Number),
    rot: Number(new RegExp(`^Page\\s+${k + 1} rot:\\s+(\\d+)`, 'm').exec(out)[1]),
  }));
}

test('open a PDF and a PNG as one document, rotate, move, delete, undo, save, and check the file', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-files-'));
  try {
    const pdf = path.join(dir, 'three.pdf');
    const png = path.join(dir, 'wide.png');
    fs.writeFileSync(pdf, await textPdf(3));
    fs.writeFileSync(png, makePng(400, 200, (x) => (x < 200 ? [43, 80, 224, 255] : [0, 0, 0, 0])));
    const out = path.join(dir, 'saved result.pdf');
    s.answer({ open: [pdf, png] });
    s.answer({ save: out });

    await pageReady(s.t);
    const opened = await s.t.execAsync(async () => {
      const files = desktopFiles(await window.tarvo.pickFiles({ images: false }));
      await openFiles(files, { here: true });
      await reloadQueue;
      return { n: state.numPages, name: state.name, dirty: isDirty(), steps: state.history.length };
    });
    assert.deepEqual(opened, { n: 4, name: 'three.pdf', dirty: true, steps: 1 });

    assert.equal(await op(s.t, '(state.selected = new Set([0]), rotate(90))'), 4);
    assert.equal(await op(s.t, '(state.selected = new Set([0]), move(1))'), 4);
    await s.t.exec(() => {
      state.selected = new Set([3]);
      del();
      document.querySelector('#scrim [data-act="yes"]').click();
    });
    await waitFor(() => s.t.exec(() => state.numPages === 3), { what: 'the delete' });
    assert.equal(await op(s.t, 'undo()'), 4);

    await s.t.exec(() => {
      saveDoc(false);
      document.getElementById('svName').value = 'result';
      document.querySelector('#scrim [data-act="new"]').click();
    });
    await waitFor(() => s.t.exec(() => !isDirty()), { what: 'the save', timeout: 20000 });
    const after = await s.t.exec(() => ({ name: state.name, toast: document.getElementById('toast').textContent }));
    assert.equal(after.name, 'saved result.pdf', 'the document takes the name the dialog wrote');
    assert.equal(after.toast, 'Saved ' + out);

    const check = spawnSync('qpdf', ['--check', out], { encoding: 'utf8' });
    assert.ok(check.status === 0 || check.status === 3, check.stdout + check.stderr);
    const boxes = pdfinfoBoxes(out);
    assert.deepEqual(boxes.map((b) => b.rot), [0, 90, 0, 0]);
    assert.deepEqual(boxes.map((b) => b.size), [[300, 400], [300, 400], [300, 400], [842, 421]]);
    const text = execFileSync('pdftotext', [out, '-'], { encoding: 'utf8' });
    assert.deepEqual([...text.matchAll(/Page (\d)/g)].map((m) => Number(m[1])), [2, 1, 3]);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('pictures the engine decodes: JPEG turned by its EXIF orientation, SVG without its script, HEIC through the HEIF decoder', async () => {
  const t = await startTarvo();
  try {
    await pageReady(t);
    const svg = fs.readFileSync(path.join(FIXTURES, 'hostile.svg'), 'utf8');
    const heic = [...fs.readFileSync(path.join(FIXTURES, 'small.heic'))];
    const result = await t.execAsync(async (svgText, heicBytes) => {
      // A 40 × 20 JPEG made here, given an EXIF segment that says "turn 90° clockwise".
      const canvas = document.createElement('canvas');
      canvas.width = 40;
      canvas.height = 20;
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = '#c00';
      ctx.fillRect(0, 0, 40, 20);
      const jpeg = new Uint8Array(await (await new Promise((r) => canvas.toBlob(r, 'image/jpeg', 0.9))).arrayBuffer());
      const tiff = [0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0];
      const app1 = [0xff, 0xe1, 0, tiff.length + 8, 0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
      const turned = new Uint8Array([0xff, 0xd8, ...app1, ...jpeg.subarray(2)]);
      const sizes = async () => (await PDFLib.PDFDocument.load(state.bytes)).getPages()
        .map((p) => [Math.round(p.getWidth() * 10) / 10, Math.round(p.getHeight() * 10) / 10]);
      await openFiles([new File([turned], 'turned.jpg')], { here: true });
      await reloadQueue;
      const jpegPage = [await sizes(), state.name];
      window.__svgRan = 0;
      state.savedEdits = state.edits; // no unsaved-changes question in the way
      await openFiles([new File([svgText], 'picture.svg')], { here: true });
      await reloadQueue;
      const svgPage = [await sizes(), state.name];
      const lib = await heifLib();
      state.savedEdits = state.edits;
      await openFiles([new File([new Uint8Array(heicBytes)], 'small.heic')], { here: true });
      await reloadQueue;
      const heicPage = [await sizes(), state.name];
      state.savedEdits = state.edits;
      await openFiles([new File([new Uint8Array([0, 1, 2, 3])], 'broken.heic')], { here: true });
      return {
        jpegPage,
        svgPage,
        heicPage,
        svgRan: window.__svgRan,
        heif: typeof lib.HeifDecoder,
        heifToast: document.getElementById('toast').textContent,
      };
    }, svg, heic);
    assert.deepEqual(result.jpegPage, [[[421, 842]], 'turned.pdf'], 'a 40 × 20 photo turned upright is a portrait page');
    assert.deepEqual(result.svgPage, [[[842, 421]], 'picture.pdf']);
    assert.equal(result.svgRan, 0, 'no script of the SVG ran');
    assert.equal(result.heif, 'function');
    assert.deepEqual(result.heicPage, [[[842, 421]], 'small.pdf'], 'a 64 × 32 HEIC photo');
    assert.equal(result.heifToast, "Couldn't open: Couldn't read the HEIC picture");
  } finally {
    await t.close();
  }
});

test('Save starts in the document’s own folder; a document without one starts in the documents folder', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-folder-'));
  try {
    const file = path.join(dir, 'report.pdf');
    fs.writeFileSync(file, await textPdf(2));
    await pageReady(s.t);
    // The sample has no folder: Save As starts in the documents folder, never the working folder.
    s.answer({ save: null });
    await s.t.exec(() => { saveDoc(true); });
    await waitFor(() => s.t.exec(() => !!document.querySelector('#scrim [data-act="new"]')), { what: 'the Save As dialog' });
    await s.t.exec(() => document.querySelector('#scrim [data-act="new"]').click());
    await waitFor(() => s.asked().some((a) => a.kind === 'save'), { what: 'the first Save dialog' });
    const first = s.asked().find((a) => a.kind === 'save');
    assert.ok(first.folder && fs.statSync(first.folder).isDirectory(), JSON.stringify(first));
    assert.notEqual(path.resolve(first.folder), path.resolve(process.cwd()), 'not the folder the program was started in');

    s.answer({ open: [file] });
    s.answer({ save: file });
    await s.t.execAsync(async () => {
      await openFiles(desktopFiles(await window.tarvo.pickFiles({ images: false })));
      state.current = 0;
      await rotate(90);
      saveDoc(false);
      document.querySelector('#scrim [data-act="replace"]').click();
    });
    await waitFor(() => s.t.exec(() => !isDirty()), { what: 'the save', timeout: 20000 });
    const second = s.asked().filter((a) => a.kind === 'save')[1];
    assert.equal(second.folder, dir, 'Replace original starts beside the original');
    assert.equal(second.name, 'report.pdf');
    assert.deepEqual(pdfinfoBoxes(file).map((b) => b.rot), [90, 0], 'the original was replaced');
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
