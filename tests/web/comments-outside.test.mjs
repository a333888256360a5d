// Comments of a file made by another writer (Ghostscript's pdfmark, tests/fixtures/comments),
// read back, written again and flattened, judged by outside tools: qpdf checks the file and
// lists the annotations, pdftoppm shows where ink lands, pdftotext places the words that a text
// mark must cover.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { commentsContext, openPdfjs, near, renderedPage, root } from './comments-support.mjs';

const FIXTURE = path.join(root, 'tests/fixtures/comments/annotated.pdf');
const fixtureBytes = () => new Uint8Array(fs.readFileSync(FIXTURE));
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-comments-'));
test.after(() => fs.rmSync(tmp, { recursive: true, force: true }));

function writeTmp(name, bytes) {
  const file = path.join(tmp, name);
  fs.writeFileSync(file, bytes);
  return file;
}

/** qpdf's JSON of a file: per page (0-based) its annotations {Subtype, Rect, NM, QuadPoints}. */
function qpdfAnnots(file) {
  const json = JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=pages', '--json-key=qpdf', file], { encoding: 'utf8' }));
  const objects = json.qpdf[1];
  const value = (ref) => (objects[`obj:${ref}`] || {}).value;
  const text = (s) => (typeof s === 'string' ? s.replace(/^[ub]:/, '') : s);
  return json.pages.map((p) => {
    const annots = value(p.object)['/Annots'];
    const list = Array.isArray(annots) ? annots : (value(annots) || []);
    return list.map((ref) => {
      const a = value(ref);
      return {
        Subtype: a['/Subtype'].slice(1), Rect: a['/Rect'], NM: text(a['/NM']), QuadPoints: a['/QuadPoints'], IRT: a['/IRT'],
        paths: (a['/InkList'] || []).length,
      };
    });
  });
}

/** Displayed-space helpers of each page, from PDF.js. */
async function pageViews(bytes) {
  const doc = await openPdfjs(bytes);
  try {
    const views = [];
    for (let n = 1; n <= doc.numPages; n++) {
      const vp = (await doc.getPage(n)).getViewport({ scale: 1 });
      views.push({
        W: vp.width, H: vp.height,
        point: (u, v) => {
          const [x, y] = vp.convertToViewportPoint(u, v);
          return { x, y };
        },
        box: (rect) => {
          const [x1, y1, x2, y2] = vp.convertToViewportRectangle(rect);
          return { x0: Math.min(x1, x2), y0: Math.min(y1, y2), x1: Math.max(x1, x2), y1: Math.max(y1, y2) };
        },
      });
    }
    return views;
  } finally {
    await doc.destroy();
  }
}

/** Page n (1-based) rendered by pdftoppm at one pixel per point, grey: {w, h, at(x, y)}. */
const rendered = (file, n) => renderedPage(file, n, 72, tmp);

const OUR_TYPES = ['Highlight', 'Underline', 'Square', 'Ink', 'Text', 'FreeText', 'Line'];

test('comments of another writer are read back, written again and pass qpdf', async () => {
  const env = commentsContext();
  const original = qpdfAnnots(FIXTURE);
  const views = await pageViews(fixtureBytes());
  const working = await env.fn('importAnnots')(fixtureBytes());
  const annos = JSON.parse(JSON.stringify(env.state.annos));

  // Page 1: the hidden strike-out, the circle with an interior colour, the link and both
  // notes of the reply thread stay in the file; so does the text box of page 2, which viewers
  // show turned with that page (it has no Rotate of its own); everything else became comments.
  const kinds = (i) => annos[i].map((a) => env.fn('annoKind')(a));
  assert.deepEqual(kinds(0), ['highlight', 'underline', 'rect', 'stroke', 'note', 'text', 'arrow']);
  assert.deepEqual(kinds(1), ['rect', 'note']);
  assert.deepEqual(kinds(2), ['rect', 'stroke']);
  assert.deepEqual(kinds(3), ['rect', 'note']);
  const stayed = qpdfAnnots(writeTmp('working.pdf', working));
  assert.deepEqual(stayed[0].map((a) => a.Subtype), ['StrikeOut', 'Circle', 'Link', 'Text', 'Text']);
  assert.ok(stayed[0][4].IRT, 'the reply still answers its question');
  assert.deepEqual(stayed.slice(1).map((p) => p.map((a) => a.Subtype)), [['FreeText'], [], []]);

  // Notes hang from the top-left corner of their rectangle in unrotated page space, as viewers
  // show them, on every page.
  for (const [i, k] of [[0, 4], [1, 1], [3, 1]]) {
    const note = annos[i][k];
    const rect = original[i].find((a) => a.Subtype === 'Text' && !a.IRT && a.Rect[0] !== 450).Rect;
    const want = views[i].point(rect[0], rect[3]);
    assert.ok(near(note.x, want.x) && near(note.y, want.y), `page ${i + 1}: note at ${note.x}, ${note.y}`);
  }

  const file = writeTmp('written.pdf', await env.fn('bake')(working, false));
  execFileSync('qpdf', ['--check', file]);
  const written = qpdfAnnots(file);
  for (let i = 0; i < 4; i++) {
    const ours = written[i].filter((a) => OUR_TYPES.includes(a.Subtype) && !(i === 0 && (a.IRT || a.Rect[0] === 450)));
    const want = original[i].filter((a) => OUR_TYPES.includes(a.Subtype) && !(i === 0 && (a.IRT || a.Rect[0] === 450)));
    // An Ink annotation of several paths comes back one annotation with all its paths.
    assert.deepEqual(ours.map((a) => a.Subtype).sort(), want.map((a) => a.Subtype).sort(), `page ${i + 1}`);
    assert.deepEqual(ours.filter((a) => a.Subtype === 'Ink').map((a) => a.paths), want.filter((a) => a.Subtype === 'Ink').map((a) => a.paths));
    // Those written again are named; page 2's text box stayed as it was written, unnamed.
    for (const a of ours) assert.ok(a.NM === 'gs-hl-1' || /^tarvo-/.test(a.NM) || (i === 1 && a.Subtype === 'FreeText'), `page ${i + 1}: ${a.Subtype} named ${a.NM}`);
    // Shapes keep their rectangle: drawn 3 points wide inside it, they are written back with it.
    const square = ours.find((a) => a.Subtype === 'Square');
    const orig = want.find((a) => a.Subtype === 'Square').Rect;
    assert.deepEqual(square.Rect, orig, `page ${i + 1} square`);
  }
  const hl = written[0].find((a) => a.Subtype === 'Highlight');
  assert.deepEqual(hl.QuadPoints, [72, 712, 210, 712, 72, 696, 210, 696]);
});

test('flattened comments are ink on the page where they were', async () => {
  const env = commentsContext();
  const views = await pageViews(fixtureBytes());
  const working = await env.fn('importAnnots')(fixtureBytes());
  const file = writeTmp('flat.pdf', await env.fn('bake')(working, true));
  execFileSync('qpdf', ['--check', file]);
  const squares = [[100, 400, 300, 500], [100, 400, 300, 500], [150, 300, 350, 400], [150, 300, 350, 400]];
  squares.forEach((rect, i) => {
    const img = rendered(file, i + 1);
    assert.ok(near(img.w, views[i].W, 1) && near(img.h, views[i].H, 1), `page ${i + 1} size`);
    const b = views[i].box(rect);
    const midX = (b.x0 + b.x1) / 2;
    const midY = (b.y0 + b.y1) / 2;
    for (const [x, y] of [[midX, b.y0 + 1.5], [midX, b.y1 - 1.5], [b.x0 + 1.5, midY], [b.x1 - 1.5, midY]]) {
      assert.ok(img.at(x, y) < 100, `page ${i + 1}: the square's border is inked at ${x}, ${y} (${img.at(x, y)})`);
    }
    assert.equal(img.at(midX, midY), 255, `page ${i + 1}: the square is not filled`);
    assert.equal(img.at(b.x1 + 6, midY), 255, `page ${i + 1}: nothing beside the square`);
  });
  // The imported comments are gone as annotations; only what stayed native is left.
  assert.deepEqual(qpdfAnnots(file).map((p) => p.map((a) => a.Subtype)), [['StrikeOut', 'Circle', 'Link', 'Text', 'Text'], ['FreeText'], [], []]);
});

/** pdftotext's words of page 1: {word, xMin, yMin, xMax, yMax} (top-left origin). */
function wordsOfPage1() {
  const html = execFileSync('pdftotext', ['-bbox', '-f', '1', '-l', '1', FIXTURE, '-'], { encoding: 'utf8' });
  return [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)]
    .map((m) => ({ word: m[5], xMin: +m[1], yMin: +m[2], xMax: +m[3], yMax: +m[4] }));
}

test('a highlight dragged over words covers what pdftotext places there, and is written so', async () => {
  const env = commentsContext(['page-text.js', 'text-marks.js']);
  const doc = await openPdfjs(fixtureBytes());
  let boxes;
  try {
    boxes = env.fn('textBoxesFromItems')(await env.fn('displayTextItems')(await doc.getPage(1)));
  } finally {
    await doc.destroy();
  }
  const words = wordsOfPage1();
  const at = (w) => words.find((x) => x.word === w);
  const from = at('quick');
  const to = at('lazy');
  const start = env.fn('hlPos')(boxes, { x: from.xMin + 1, y: (from.yMin + from.yMax) / 2 }, true);
  const end = env.fn('hlPos')(boxes, { x: to.xMax - 1, y: to.yMax + 3 }, false);
  assert.ok(start && end);
  const rects = JSON.parse(JSON.stringify(env.fn('hlRects')(boxes, start, end)));
  assert.equal(rects.length, 1, 'one line, word spaces only: one rectangle');
  const [r] = rects;
  for (const w of ['brown', 'fox', 'jumps', 'over', 'the']) {
    const word = at(w);
    assert.ok(r.x <= word.xMin && r.x + r.w >= word.xMax, `${w} is covered across`);
    assert.ok(r.y <= word.yMin + 0.5 && r.y + r.h >= word.yMax - 0.5, `${w} is covered top to bottom`);
  }
  assert.ok(r.x > at('The').xMax - 1 && r.x + r.w < at('dog.').xMin + 1, 'the words outside the drag are not marked');
  assert.ok(r.y + r.h < at('Second').yMin + 2, 'the next line is not marked');

  env.state.annos = { 0: [{ id: 1, type: 'highlight', color: '#ffe14d', alpha: 0.4, rects }] };
  const file = writeTmp('marked.pdf', await env.fn('bake')(fixtureBytes(), false));
  execFileSync('qpdf', ['--check', file]);
  const quads = qpdfAnnots(file)[0].filter((a) => a.Subtype === 'Highlight' && /^tarvo-/.test(a.NM))[0].QuadPoints;
  const xs = [quads[0], quads[2]];
  const ys = [quads[1], quads[5]];
  for (const w of ['brown', 'fox', 'jumps', 'over', 'the'].map(at)) {
    assert.ok(Math.min(...xs) <= w.xMin && Math.max(...xs) >= w.xMax, `${w.word} lies within the quad's width`);
    assert.ok(Math.min(...ys) <= 842 - w.yMax + 0.5 && Math.max(...ys) >= 842 - w.yMin - 0.5, `${w.word} lies within the quad's height`);
  }
});
