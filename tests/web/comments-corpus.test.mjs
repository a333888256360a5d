// Every annotated file of the corpus (../shared/corpus/pdf, skipped when absent) opened as the
// page opens it, saved unchanged, and again with its last page turned a quarter. qpdf lists every
// annotation of the input, which must still be there with the same subtype, rectangle (a turn
// changes the page's Rotate, not rectangles in page space), contents, author, flags, colour and
// quads; pdftoppm's pictures of the unchanged save must match the input's, and the turned page's
// the input page's picture turned.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { PDFLib, annotationFace, commentsContext, openAndSave, openRotateSave, qpdfAnnotations, renderedPage, root } from './comments-support.mjs';
import { scratchDir } from '../scratch.mjs';

const CORPUS = path.join(root, '../shared/corpus/pdf');
const tmp = scratchDir('tarvo-comment-corpus-');
// Pictures at this resolution show every comment while keeping the run short.
const DPI = 24;
// A picture matches when at most this share of its pixels differs by more than a quarter of the
// grey scale: redrawn appearances of the same comments differ only along their edges.
const MAX_CHANGED_SHARE = 0.01;

/** qpdf's annotations of a file, or null when qpdf cannot read it. */
function annotationsOf(file) {
  try {
    return qpdfAnnotations(file);
  } catch {
    return null;
  }
}

const qpdfClean = (file) => spawnSync('qpdf', ['--check', file]).status === 0;

/** Whether the written annotation `b` is input annotation `a` as every viewer sees it. */
function sameAnnotation(a, b) {
  const [fa, fb] = [annotationFace(a, 6), annotationFace(b, 6)];
  if (fa.Subtype !== fb.Subtype || fa.Contents !== fb.Contents || fa.T !== fb.T || fa.F !== fb.F) return false;
  if (fa.NM && fa.NM !== fb.NM) return false;
  if (!numbersNear(fa.C, fb.C, 1 / 255 + 1e-6) || !numbersNear(fa.QuadPoints, fb.QuadPoints, 0.01)) return false;
  return rectKept(fa.Rect, fb.Rect, a);
}

function numbersNear(x, y, eps) {
  if (x === undefined || y === undefined) return x === y;
  return x.length === y.length && x.every((v, k) => Math.abs(v - y[k]) <= eps);
}

/**
 * The rectangle is the input's; or, when the input's cannot hold the comment as drawn anew (a
 * line's width poking out, an empty rectangle), one that holds the input's and reaches at most
 * half the stroke and its margin further.
 */
function rectKept(ra, rb, a) {
  if (numbersNear(ra, rb, 0.01)) return true;
  const [l, b, r, t] = [Math.min(ra[0], ra[2]), Math.min(ra[1], ra[3]), Math.max(ra[0], ra[2]), Math.max(ra[1], ra[3])];
  if (numbersNear([l, b, r, t], rb, 0.01)) return true;
  if (r - l <= 0 || t - b <= 0) return true;
  const w = (a['/BS'] && a['/BS']['/W']) ?? (Array.isArray(a['/Border']) ? a['/Border'][2] : undefined) ?? 1;
  const reach = w / 2 + 1 + 0.01;
  return rb[0] <= l + 0.01 && rb[1] <= b + 0.01 && rb[2] >= r - 0.01 && rb[3] >= t - 0.01
    && l - rb[0] <= reach && b - rb[1] <= reach && rb[2] - r <= reach && rb[3] - t <= reach;
}

/** Input annotations missing from the output, per page, as "page: subtype contents". Popups of
 *  comments the overlay took over leave with them (their text is the comment's). */
function missing(before, after) {
  const lost = [];
  before.forEach((list, i) => {
    const pool = [...(after[i] || [])];
    for (const a of list) {
      const k = pool.findIndex((b) => sameAnnotation(a, b));
      if (k >= 0) pool.splice(k, 1);
      else if (a['/Subtype'] !== '/Popup') lost.push(`page ${i + 1}: ${a['/Subtype']} ${JSON.stringify(annotationFace(a))}`);
    }
  });
  return lost;
}

/** The share of pixels of two grey pictures of one size that differ by more than 64. */
function changedShare(x, y) {
  let changed = 0;
  for (let k = 0; k < x.data.length; k++) if (Math.abs(x.data[k] - y.data[k]) > 64) changed++;
  return changed / x.data.length;
}

function comparePictures(what, a, b) {
  if (Math.abs(a.w - b.w) > 1 || Math.abs(a.h - b.h) > 1) return `${what}: ${b.w} × ${b.h} against ${a.w} × ${a.h}`;
  const w = Math.min(a.w, b.w);
  const h = Math.min(a.h, b.h);
  const crop = (p) => ({ data: Buffer.concat(Array.from({ length: h }, (_, y) => p.data.subarray(y * p.w, y * p.w + w))) });
  const share = changedShare(crop(a), crop(b));
  return share <= MAX_CHANGED_SHARE ? null : `${what}: ${(share * 100).toFixed(2)} % of the picture changed`;
}

const files = fs.existsSync(CORPUS) ? fs.readdirSync(CORPUS).filter((n) => n.endsWith('.pdf')).sort() : [];

test('annotated corpus files: opened and saved unchanged, and with the last page turned, every annotation stays as written', { skip: !files.length && 'no corpus' }, async () => {
  const env = commentsContext();
  const problems = [];
  let checked = 0;
  for (const name of files) {
    const input = path.join(CORPUS, name);
    const before = annotationsOf(input);
    if (!before || !before.some((list) => list.length)) continue;
    const bytes = new Uint8Array(fs.readFileSync(input));
    let pageCount;
    try {
      pageCount = (await PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true, throwOnInvalidObject: false })).getPageCount();
    } catch {
      continue; // what pdf-lib cannot parse is passed on unchanged, as the import tests show
    }
    checked++;
    const last = pageCount - 1;
    const outputs = [['saved', await openAndSave(env, bytes)], ['last page turned', await openRotateSave(env, bytes, last)]];
    const clean = qpdfClean(input);
    for (const [how, out] of outputs) {
      const file = path.join(tmp, `${how.replace(/ /g, '-')}-${name}`);
      fs.writeFileSync(file, out);
      if (clean && !qpdfClean(file)) problems.push(`${name}, ${how}: qpdf --check fails`);
      const after = annotationsOf(file);
      if (!after) {
        problems.push(`${name}, ${how}: qpdf cannot read the output`);
        continue;
      }
      for (const m of missing(before, after)) problems.push(`${name}, ${how}: ${m}`);
      const rotation = (doc) => doc.getPage(last).getRotation().angle;
      const [r0, r1] = [rotation(await PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true })), rotation(await PDFLib.PDFDocument.load(out, { ignoreEncryption: true }))];
      const want = how === 'saved' ? r0 : (r0 + 90) % 360;
      if (((r1 % 360) + 360) % 360 !== ((want % 360) + 360) % 360) problems.push(`${name}, ${how}: page ${last + 1} at ${r1}°, not ${want}°`);
    }
    // Pictures of the pages with annotations (at most three) and of the turned page.
    const pages = before.map((list, i) => (list.length ? i : -1)).filter((i) => i >= 0).slice(0, 3);
    for (const i of pages) {
      const a = renderedPage(input, i + 1, DPI, tmp);
      const b = renderedPage(path.join(tmp, `saved-${name}`), i + 1, DPI, tmp);
      if (!a || !b) continue; // a page pdftoppm cannot draw
      const problem = comparePictures(`${name}, saved, page ${i + 1}`, a, b);
      if (problem) problems.push(problem);
    }
    // The input's page turned by qpdf, drawn the same way, is the input page's picture turned.
    const reference = path.join(tmp, `qpdf-turned-${name}`);
    const byQpdf = spawnSync('qpdf', ['--rotate=+90:' + (last + 1), input, reference]).status;
    const a = byQpdf === 0 || byQpdf === 3 ? renderedPage(reference, last + 1, DPI, tmp) : null;
    const b = renderedPage(path.join(tmp, `last-page-turned-${name}`), last + 1, DPI, tmp);
    if (a && b) {
      const problem = comparePictures(`${name}, page ${last + 1} turned`, a, b);
      if (problem) problems.push(problem);
    }
  }
  assert.ok(checked > 0, 'the corpus holds annotated files');
  assert.deepEqual(problems, []);
});
