// Size reduction in the real program on a file of one picture of each kind per page: which
// pictures change (pdfimages -list before and after: sizes, encodings, masks still grey masks),
// how the pages look (a rendered-pixel difference within a tolerance), qpdf --check, undo, and a
// file with nothing to gain.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startWithScriptedDialogs, waitFor } from './harness.mjs';
import { pdfInfo, qpdfCheck } from '../web/document-context.mjs';
import { tmpFile } from '../web/redact-support.mjs';

const PICTURES = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/compress/pictures.pdf');
// The pictures by page, as the fixture script names them.
const NAMES = ['photo', 'lowq', 'cmyk', 'bilevel', 'indexed', 'predictor', 'decode', 'grey', 'masked', 'stencil', 'icc', 'exif', 'colorkey'];
// Mean difference per colour sample (0–255) a re-encoded page may show.
const LOOK_TOLERANCE = 6;

const lastToast = (t) => t.exec(() => document.getElementById('toast').textContent);
const working = async (t) => new Uint8Array(await t.exec(() => Array.from(state.bytes)));

/** pdfimages -list: one row per picture or mask, {page, type, width, height, color, bpc, enc, size}. */
function pictureList(bytes) {
  const out = execFileSync('pdfimages', ['-list', tmpFile(bytes)], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
  return out.map((line) => {
    const f = line.trim().split(/\s+/);
    return { page: +f[0], type: f[2], width: +f[3], height: +f[4], color: f[5], bpc: +f[7], enc: f[8], size: f[14] };
  });
}

/** Page `page` rendered by pdftoppm as RGB samples at 36 dpi. */
function pixels(bytes, page) {
  const out = execFileSync('pdftoppm', ['-r', '36', '-f', String(page), '-l', String(page), tmpFile(bytes)]);
  const header = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(out.subarray(0, 40).toString('latin1'));
  return out.subarray(header[0].length);
}

function meanDifference(a, b) {
  assert.equal(a.length, b.length);
  let sum = 0;
  for (let k = 0; k < a.length; k++) sum += Math.abs(a[k] - b[k]);
  return sum / a.length;
}

async function opened(file, pages) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-compress-'));
  const copy = path.join(dir, path.basename(file));
  fs.copyFileSync(file, copy);
  const s = await startWithScriptedDialogs({ args: [copy] });
  const name = path.basename(file);
  await waitFor(() => s.t.exec((n, count) => typeof state === 'object' && state.name === n && state.numPages === count && !state.sample
    && !!state.pages[0] && state.pages[0].rendered && typeof MODEL !== 'undefined', name, pages), { what: name, timeout: 30000 });
  return { s, t: s.t, dir };
}

/** Runs Reduce file size at `level` and answers the toast it ends with. */
async function reduce(t, level) {
  await t.exec(() => { document.getElementById('toast').textContent = ''; runMenu('compress'); });
  await waitFor(() => t.exec(() => !!document.querySelector('#scrim.show #czLevel')), { what: 'the dialog' });
  const lead = await t.exec((l) => {
    const text = document.querySelector('#scrim .lead').textContent;
    document.querySelector('#czLevel').value = l;
    document.querySelector('#scrim [data-act="reduce"]').click();
    return text;
  }, level);
  const toast = await waitFor(async () => {
    const shown = await lastToast(t);
    return /^(Reduced|Nothing to reduce|Couldn't)/.test(shown) && shown;
  }, { what: 'the end of the run', timeout: 120000 });
  return { lead, toast };
}

test('pictures that qualify are made smaller and look the same; masks and other kinds are untouched', async () => {
  const { s, t, dir } = await opened(PICTURES, NAMES.length);
  try {
    const before = await working(t);
    const { lead, toast } = await reduce(t, 'medium');
    assert.match(lead, /Current working size: 1\.0 MB\./);
    assert.match(toast, /^Reduced 1\.0 MB → \d+ KB \(\d+% smaller; 6 pictures, 0 unused objects\)$/, 'the replacements take their pictures\' places');
    assert.equal(await t.exec(() => document.getElementById('ocrBar')), null, 'the progress bar is gone');
    const after = await working(t);
    qpdfCheck(after);
    assert.ok(after.length < before.length * 0.6);

    const was = pictureList(before);
    const now = pictureList(after);
    assert.equal(now.length, was.length);
    const row = (list, name, type = 'image') => list.find((r) => r.page === NAMES.indexOf(name) + 1 && r.type === type);
    const shape = (r) => [r.type, r.width, r.height, r.color, r.bpc, r.enc];
    // Scaled to 1600 px on the longest side.
    assert.deepEqual(shape(row(now, 'photo')), ['image', 1600, 1067, 'rgb', 8, 'jpeg']);
    // Re-encoded at their size: grey becomes an RGB JPEG, the ICC-based space stays, the
    // picture with an EXIF turn keeps its stored size and orientation.
    assert.deepEqual(shape(row(now, 'grey')), ['image', 1200, 800, 'rgb', 8, 'jpeg']);
    assert.deepEqual(shape(row(now, 'icc')), ['image', 600, 400, 'icc', 8, 'jpeg']);
    assert.deepEqual(shape(row(now, 'exif')), ['image', 600, 450, 'rgb', 8, 'jpeg']);
    assert.deepEqual(shape(row(now, 'masked')), ['image', 600, 400, 'rgb', 8, 'jpeg']);
    for (const name of ['photo', 'grey', 'icc', 'exif', 'masked', 'stencil']) assert.notEqual(row(now, name).size, row(was, name).size, name + ' was replaced');
    // Masks stay grey masks as they were.
    assert.deepEqual(shape(row(now, 'masked', 'smask')), shape(row(was, 'masked', 'smask')));
    assert.deepEqual(shape(row(now, 'stencil', 'mask')), shape(row(was, 'stencil', 'mask')));
    // Left as they were: already compact, CMYK, 1-bit, palette, predictor, Decode array, colour key.
    for (const name of ['lowq', 'cmyk', 'bilevel', 'indexed', 'predictor', 'decode', 'colorkey']) {
      assert.deepEqual([...shape(row(now, name)), row(now, name).size], [...shape(row(was, name)), row(was, name).size], name);
    }
    // Every page looks as it did.
    for (let page = 1; page <= NAMES.length; page++) {
      const diff = meanDifference(pixels(before, page), pixels(after, page));
      assert.ok(diff < LOOK_TOLERANCE, NAMES[page - 1] + ' differs by ' + diff.toFixed(2));
    }

    // Undo brings the old file back.
    await t.exec(() => { undo(); });
    await waitFor(async () => (await lastToast(t)) === 'Undone', { what: 'the undo' });
    assert.deepEqual(await working(t), before);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a rotation asked for while the pictures are reduced follows the reduction; undo takes them back one at a time', async () => {
  const { s, t, dir } = await opened(PICTURES, NAMES.length);
  try {
    const before = await working(t);
    await t.exec(() => { document.getElementById('toast').textContent = ''; runMenu('compress'); });
    await waitFor(() => t.exec(() => !!document.querySelector('#scrim.show #czLevel')), { what: 'the dialog' });
    await t.exec(() => {
      document.querySelector('#scrim [data-act="reduce"]').click();
      state.selected = new Set([0]);
      state.current = 0;
      rotate(90);
    });
    await waitFor(async () => /^Rotated/.test(await lastToast(t)), { what: 'the rotation after the reduction', timeout: 120000 });
    const both = await working(t);
    qpdfCheck(both);
    assert.deepEqual(pdfInfo(both).boxes.map((b) => b.rot).slice(0, 2), [90, 0], 'the rotation reached the reduced file');
    const photo = pictureList(both).find((r) => r.page === 1 && r.type === 'image');
    assert.deepEqual([photo.width, photo.height, photo.enc], [1600, 1067, 'jpeg'], 'the reduction was not lost under the rotation');
    assert.equal(await t.exec(() => state.history.length), 2, 'two undo steps: the reduction, then the rotation');

    await t.exec(() => { undo(); });
    await waitFor(async () => pdfInfo(await working(t)).boxes[0].rot === 0, { what: 'the rotation undone' });
    const reduced = pictureList(await working(t)).find((r) => r.page === 1 && r.type === 'image');
    assert.deepEqual([reduced.width, reduced.height], [1600, 1067], 'undoing the rotation keeps the reduction');
    await t.exec(() => { undo(); });
    await waitFor(async () => (await t.exec(() => state.history.length)) === 0, { what: 'the reduction undone' });
    assert.deepEqual(await working(t), before);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a file with nothing to gain is left alone, without an undo step', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-compact-'));
  const compact = path.join(dir, 'compact.pdf');
  execFileSync('qpdf', ['--object-streams=generate', '--compress-streams=y', path.resolve(PICTURES, '../../redact/secret.pdf'), '--pages', '.', '3', '--', compact]);
  const { s, t, dir: copyDir } = await opened(compact, 1);
  try {
    const before = await working(t);
    const { toast } = await reduce(t, 'low');
    assert.match(toast, /^Nothing to reduce — the file is already compact \(\d+ KB\)\.$/);
    assert.equal(await t.exec(() => state.history.length), 0);
    assert.deepEqual(await working(t), before);
  } finally {
    await s.close();
    for (const d of [dir, copyDir]) fs.rmSync(d, { recursive: true, force: true });
  }
});
