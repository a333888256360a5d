// Comments written as PDF annotations: rectangles and appearance streams on rotated and cropped
// pages (checked against PDF.js's own page mapping), the written dictionary, the round trip
// through the reader, flattening and the fonts of written text.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  PDFLib, commentsContext, pagePdf, pdfjsAnnots, pdfjsToUser, openPdfjs, pdfjsLib, near,
} from './comments-support.mjs';

const { PDFName, PDFArray, PDFDict, PDFRawStream } = PDFLib;

// One comment of every kind the overlay makes, inside the smallest displayed page below.
const SAMPLES = {
  highlight: { type: 'highlight', color: '#ffe14d', alpha: 0.4, rects: [{ x: 40, y: 50, w: 120, h: 14 }, { x: 40, y: 70, w: 80, h: 14 }] },
  underline: { type: 'highlight', mark: 'underline', color: '#2b50e0', rects: [{ x: 30, y: 100, w: 90, h: 12 }] },
  strike: { type: 'highlight', mark: 'strike', color: '#c5362b', rects: [{ x: 130, y: 100, w: 60, h: 12 }], contents: 'why' },
  pen: { type: 'stroke', color: '#c5362b', width: 3, pts: [{ x: 50, y: 150 }, { x: 90, y: 170 }, { x: 130, y: 160 }] },
  marker: { type: 'stroke', color: '#8be38f', width: 14, alpha: 0.4, pts: [{ x: 150, y: 150 }, { x: 250, y: 152 }] },
  text: { type: 'text', x: 60, y: 200, size: 16, color: '#2b50e0', text: 'Hello\nworld' },
  note: { type: 'note', x: 300, y: 30, color: '#ffd84d', text: 'A note' },
  rect: { type: 'shape', kind: 'rect', x1: 200, y1: 220, x2: 320, y2: 300, color: '#1c824f', width: 3 },
  ellipse: { type: 'shape', kind: 'ellipse', x1: 40, y1: 240, x2: 150, y2: 310, color: '#e0a000', width: 2 },
  line: { type: 'shape', kind: 'line', x1: 20, y1: 330, x2: 180, y2: 360, color: '#171a21', width: 4 },
  arrow: { type: 'shape', kind: 'arrow', x1: 200, y1: 360, x2: 350, y2: 320, color: '#c5362b', width: 3 },
  stamp: { type: 'stamp', x: 220, y: 100, w: 120, h: 44, label: 'APPROVED', color: '#1c824f' },
};
const SUBTYPE = {
  highlight: 'Highlight', underline: 'Underline', strike: 'StrikeOut', pen: 'Ink', marker: 'Ink', text: 'FreeText',
  note: 'Text', rect: 'Square', ellipse: 'Circle', line: 'Line', arrow: 'Line', stamp: 'Stamp',
};
const ROTATIONS = [0, 90, 180, 270];
const CROPS = [null, [50, 60, 400, 500]];

/** The display box a comment's annotation rectangle must be, computed here from the record;
 *  where font metrics or the arrow head make it larger (`exact` false) it must cover it, and a
 *  text box must still start at its top-left corner (`corner`). */
function expectedBox(a) {
  const grow = (pts, g) => ({
    x0: Math.min(...pts.map((p) => p.x)) - g, y0: Math.min(...pts.map((p) => p.y)) - g,
    x1: Math.max(...pts.map((p) => p.x)) + g, y1: Math.max(...pts.map((p) => p.y)) + g,
  });
  switch (a.type) {
    case 'highlight': return { exact: true, ...grow(a.rects.flatMap((r) => [{ x: r.x, y: r.y }, { x: r.x + r.w, y: r.y + r.h }]), 0) };
    case 'stroke': return { exact: true, ...grow(a.pts, a.width / 2 + 1) };
    case 'shape': return { exact: a.kind !== 'arrow', ...grow([{ x: a.x1, y: a.y1 }, { x: a.x2, y: a.y2 }], a.width / 2 + 1) };
    case 'text': return { exact: false, corner: true, x0: a.x, y0: a.y, x1: a.x + 8, y1: a.y + 2 * 1.15 * a.size + 2 };
    default: return { exact: true, x0: a.x, y0: a.y, x1: a.x + a.w, y1: a.y + a.h };
  }
}

function boxMatches(got, want) {
  if (want.exact) return ['x0', 'y0', 'x1', 'y1'].every((k) => near(got[k], want[k]));
  const covers = got.x0 <= want.x0 + 1e-3 && got.y0 <= want.y0 + 1e-3 && got.x1 >= want.x1 - 1e-3 && got.y1 >= want.y1 - 1e-3;
  return covers && (!want.corner || (near(got.x0, want.x0) && near(got.y0, want.y0)));
}

async function bakeOne(env, bytes, a, flatten = false) {
  env.state.annos = { 0: [{ id: 7, ...structuredClone(a) }] };
  return env.fn('bake')(bytes, flatten);
}

/** The only annotation dictionary of page 1 and its appearance stream. */
async function writtenAnnot(bytes) {
  const doc = await PDFLib.PDFDocument.load(bytes);
  const annots = doc.getPages()[0].node.lookup(PDFName.of('Annots'), PDFArray);
  assert.equal(annots.size(), 1);
  const dict = annots.lookup(0, PDFDict);
  const ap = dict.lookup(PDFName.of('AP'), PDFDict).lookup(PDFName.of('N'));
  return { doc, dict, ap, content: Buffer.from(ap.getContents()).toString('latin1') };
}

const nums = (arr) => arr.asArray().map((n) => n.asNumber());

test('every kind of comment lands where it was drawn, on every rotation and crop box', async () => {
  const env = commentsContext();
  for (const rot of ROTATIONS) {
    for (const crop of CROPS) {
      const bytes = await pagePdf({ rot, crop });
      const toUser = await pdfjsToUser(bytes);
      for (const [kind, a] of Object.entries(SAMPLES)) {
        const where = `${kind} rot ${rot} crop ${crop}`;
        const out = await bakeOne(env, bytes, a);
        const [seen] = await pdfjsAnnots(out);
        assert.equal(seen.subtype, SUBTYPE[kind], where);
        const { dict, ap, content } = await writtenAnnot(out);
        const rect = nums(dict.lookup(PDFName.of('Rect'), PDFArray));
        assert.deepEqual(nums(ap.dict.lookup(PDFName.of('BBox'), PDFArray)), rect, `${where}: BBox is the Rect`);
        assert.equal(ap.dict.get(PDFName.of('Matrix')), undefined, where);
        const m = /^q (\S+) (\S+) (\S+) (\S+) (\S+) (\S+) cm /.exec(content).slice(1).map(Number);
        if (kind === 'note') {
          // A note hangs upright from its corner: the rectangle's top-left corner in unrotated
          // page space is the note's displayed top-left corner, and its icon is not turned.
          const [u, v] = toUser(a.x, a.y);
          assert.ok([u, v - 20, u + 20, v].every((want, k) => near(rect[k], want)), `${where}: ${rect}`);
          assert.ok([1, 0, 0, -1, u, v].every((want, k) => near(m[k], want)), `${where}: upright ${m}`);
          assert.equal(dict.lookup(PDFName.of('F')).asNumber(), 4 | 16, `${where}: printed, NoRotate`);
          continue;
        }
        assert.ok(boxMatches(seen.box, expectedBox(a)), `${where}: ${JSON.stringify(seen.box)} vs ${JSON.stringify(expectedBox(a))}`);
        // The appearance draws in display space under one matrix: it must be PDF.js's mapping.
        for (const [x, y] of [[0, 0], [100, 0], [0, 100], [37, 251]]) {
          const [u, v] = toUser(x, y);
          assert.ok(near(m[0] * x + m[2] * y + m[4], u) && near(m[1] * x + m[3] * y + m[5], v), `${where}: cm maps (${x}, ${y})`);
        }
      }
    }
  }
});

test('the worked highlight is written exactly', async () => {
  const env = commentsContext();
  env.state.author = 'Kim';
  const a = { type: 'highlight', color: '#ffe14d', rects: [{ x: 100, y: 200, w: 50, h: 12 }] };
  const { dict, content } = await writtenAnnot(await bakeOne(env, await pagePdf(), a));
  assert.equal(content, 'q 1 0 0 -1 0 842 cm /GS0 gs 1 0.882 0.302 rg 100 200 50 12 re f Q');
  assert.deepEqual(nums(dict.lookup(PDFName.of('QuadPoints'), PDFArray)), [100, 642, 150, 642, 100, 630, 150, 630]);
  assert.deepEqual(nums(dict.lookup(PDFName.of('Rect'), PDFArray)), [100, 630, 150, 642]);
  assert.deepEqual(dict.keys().map((k) => k.decodeText()),
    ['Type', 'Subtype', 'Rect', 'F', 'C', 'M', 'NM', 'QuadPoints', 'CA', 'AP', 'T', 'CreationDate']);
  assert.equal(dict.lookup(PDFName.of('F')).asNumber(), 4);
  assert.match(dict.lookup(PDFName.of('NM')).decodeText(), /^tarvo-[0-9a-z]+-7$/);
  assert.equal(dict.lookup(PDFName.of('T')).decodeText(), 'Kim');
  const gs = (await writtenAnnot(await bakeOne(env, await pagePdf(), a))).ap.dict
    .lookup(PDFName.of('Resources'), PDFDict).lookup(PDFName.of('ExtGState'), PDFDict).lookup(PDFName.of('GS0'), PDFDict);
  assert.equal(gs.lookup(PDFName.of('BM')).decodeText(), 'Multiply');
  assert.equal(gs.lookup(PDFName.of('CA')).asNumber(), 0.4);
});

test('kind-specific entries: quads per rectangle, line endings, border, stamp label, remarks', async () => {
  const env = commentsContext();
  const bytes = await pagePdf();
  const three = { ...SAMPLES.highlight, rects: [...SAMPLES.highlight.rects, { x: 40, y: 90, w: 30, h: 14 }] };
  const entry = async (a, key) => (await writtenAnnot(await bakeOne(env, bytes, a))).dict.lookup(PDFName.of(key));
  assert.equal((await entry(three, 'QuadPoints')).size(), 24);
  const names = (arr) => arr.asArray().map((n) => n.decodeText());
  assert.deepEqual(names(await entry(SAMPLES.arrow, 'LE')), ['None', 'OpenArrow']);
  assert.deepEqual(names(await entry(SAMPLES.line, 'LE')), ['None', 'None']);
  assert.deepEqual(nums(await entry(SAMPLES.rect, 'RD')), [2.5, 2.5, 2.5, 2.5]);
  assert.equal((await entry(SAMPLES.stamp, 'TarvoLabel')).decodeText(), 'APPROVED');
  assert.equal((await entry(SAMPLES.stamp, 'Contents')).decodeText(), 'APPROVED');
  assert.equal((await entry(SAMPLES.strike, 'Contents')).decodeText(), 'why');
  assert.equal((await entry(SAMPLES.text, 'Contents')).decodeText(), 'Hello\nworld');
  assert.equal((await entry(SAMPLES.text, 'DA')).decodeText(), '/Helv 16 Tf 0.169 0.314 0.878 rg');
  const arrowAp = (await writtenAnnot(await bakeOne(env, bytes, SAMPLES.arrow))).content;
  assert.equal(arrowAp.match(/ m /g).length, 2, 'the arrow head is drawn as a second sub-path');
});

test('imported names, authors and dates are written back; new comments take the author setting', async () => {
  const env = commentsContext();
  env.state.author = 'Me';
  const bytes = await pagePdf();
  const meta = { T: '홍길동', NM: 'other-editor-1', Subj: 'Review', CreationDate: 'D:20200101120000Z' };
  const { dict } = await writtenAnnot(await bakeOne(env, bytes, { ...SAMPLES.note, meta }));
  assert.equal(dict.lookup(PDFName.of('T')).decodeText(), '홍길동');
  assert.equal(dict.lookup(PDFName.of('NM')).decodeText(), 'other-editor-1');
  assert.equal(dict.lookup(PDFName.of('Subj')).decodeText(), 'Review');
  assert.equal(dict.lookup(PDFName.of('CreationDate')).decodeText(), 'D:20200101120000Z');
  env.state.author = '';
  const anon = (await writtenAnnot(await bakeOne(env, bytes, SAMPLES.note))).dict;
  assert.equal(anon.get(PDFName.of('T')), undefined, 'no author at all: no T');
});

/** A record as the reader should give it back: ids and names aside, shapes spanned from their
 *  smaller to their larger corner. */
function comparable(a) {
  const { id, meta, ...rest } = a;
  // Marks read from a file keep the quads they were read with; their rectangles must agree.
  if (rest.rects) rest.rects = rest.rects.map(({ q, ...r }) => r);
  if (rest.type === 'shape' && (rest.kind === 'rect' || rest.kind === 'ellipse')) {
    [rest.x1, rest.x2] = [Math.min(rest.x1, rest.x2), Math.max(rest.x1, rest.x2)];
    [rest.y1, rest.y2] = [Math.min(rest.y1, rest.y2), Math.max(rest.y1, rest.y2)];
  }
  return rest;
}

function assertClose(got, want, where) {
  if (typeof want === 'number') return assert.ok(near(got, want, 1e-6), `${where}: ${got} vs ${want}`);
  if (want && typeof want === 'object') {
    assert.deepEqual(Object.keys(got).sort(), Object.keys(want).sort(), where);
    for (const k of Object.keys(want)) assertClose(got[k], want[k], `${where}.${k}`);
    return undefined;
  }
  return assert.equal(got, want, where);
}

test('written and read back, every comment comes back equal, and leaves the file', async () => {
  const env = commentsContext();
  for (const rot of ROTATIONS) {
    for (const crop of CROPS) {
      const bytes = await pagePdf({ rot, crop });
      env.state.annos = { 0: Object.values(SAMPLES).map((a, k) => ({ id: k + 1, ...structuredClone(a) })) };
      const written = await env.fn('bake')(bytes, false);
      env.state.annos = {};
      const back = await env.fn('importAnnots')(written);
      const got = env.state.annos[0];
      const where = `rot ${rot} crop ${crop}`;
      assert.equal(got.length, Object.keys(SAMPLES).length, where);
      Object.values(SAMPLES).forEach((a, k) => assertClose(comparable(got[k]), comparable(a), `${where} ${Object.keys(SAMPLES)[k]}`));
      for (const a of got) assert.match(a.meta.NM, /^tarvo-/);
      const doc = await PDFLib.PDFDocument.load(back);
      assert.equal(doc.getPages()[0].node.get(PDFName.of('Annots')), undefined, `${where}: page keeps no Annots`);
      const left = doc.context.enumerateIndirectObjects().filter(([, o]) => o instanceof PDFDict
        && o.get(PDFName.of('Type')) === PDFName.of('Annot'));
      assert.equal(left.length, 0, `${where}: no annotation object is left behind`);
      const forms = doc.context.enumerateIndirectObjects().filter(([, o]) => o instanceof PDFRawStream
        && o.dict.get(PDFName.of('Subtype')) === PDFName.of('Form'));
      assert.equal(forms.length, 0, `${where}: no appearance stream is left behind`);
    }
  }
});

test('a second write after reading back keeps the name, author and creation date', async () => {
  const env = commentsContext();
  env.state.author = 'First';
  const bytes = await pagePdf({ rot: 90 });
  env.state.annos = { 0: [{ id: 1, ...structuredClone(SAMPLES.note) }] };
  const first = await writtenAnnot(await env.fn('bake')(bytes, false));
  env.state.annos = {};
  const reloaded = await env.fn('importAnnots')(await first.doc.save());
  env.state.author = 'Second';
  const again = await writtenAnnot(await env.fn('bake')(reloaded, false));
  for (const key of ['NM', 'T', 'CreationDate']) {
    assert.equal(again.dict.lookup(PDFName.of(key)).decodeText(), first.dict.lookup(PDFName.of(key)).decodeText(), key);
  }
});

test('flattening leaves no annotation and draws upright text along the displayed page', async () => {
  const env = commentsContext();
  const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
  for (const rot of ROTATIONS) {
    for (const crop of CROPS) {
      const bytes = await pagePdf({ rot, crop });
      env.state.annos = {
        0: [
          ...Object.values(SAMPLES).map((a, k) => ({ id: k + 1, ...structuredClone(a) })),
          { id: 50, type: 'image', x: 10, y: 10, w: 30, h: 20, dataUrl: png },
          { id: 51, type: 'edit', x: 100, y: 372, w: 120, h: 20, size: 12, bg: '#ffffff', color: '#000000', text: 'Retyped' },
          { id: 52, type: 'redact', x: 1, y: 1, w: 5, h: 5 },
        ],
      };
      const out = await env.fn('bake')(bytes, true);
      const where = `rot ${rot} crop ${crop}`;
      const doc = await openPdfjs(out);
      try {
        const page = await doc.getPage(1);
        assert.equal((await page.getAnnotations()).length, 0, where);
        const vp = page.getViewport({ scale: 1 });
        const items = (await page.getTextContent()).items;
        const placed = (str) => {
          const it = items.find((t) => t.str === str);
          assert.ok(it, `${where}: ${str} is in the page text`);
          const [a, b, , , e, f] = pdfjsLib().Util.transform(vp.transform, it.transform);
          return { a, b, x: e, y: f };
        };
        const hello = placed('Hello');
        assert.ok(hello.a > 0 && near(hello.b, 0), `${where}: text runs left to right on screen`);
        assert.ok(near(hello.x, 60, 0.01) && near(hello.y, 200 + 0.8 * 16, 0.01), `${where}: text at ${hello.x}, ${hello.y}`);
        const world = placed('world');
        assert.ok(near(world.y, 200 + 0.8 * 16 + 1.15 * 16, 0.01), `${where}: second line one line height lower`);
        const retyped = placed('Retyped');
        assert.ok(near(retyped.x, 101.5, 0.01) && near(retyped.y, 372 + 10 + 0.35 * 12, 0.01), `${where}: edited text`);
        assert.ok(placed('APPROVED').a > 0, `${where}: stamp label upright`);
      } finally {
        await doc.destroy();
      }
    }
  }
});

test('Korean text uses the embedded Korean font; Latin text uses Helvetica', async () => {
  const env = commentsContext();
  const bytes = await pagePdf();
  const fontOf = async (text) => {
    const { ap } = await writtenAnnot(await bakeOne(env, bytes, { ...SAMPLES.text, text }));
    return ap.dict.lookup(PDFName.of('Resources'), PDFDict).lookup(PDFName.of('Font'), PDFDict).lookup(PDFName.of('Helv'), PDFDict);
  };
  const latin = await fontOf('Plain “quoted” text…');
  assert.equal(latin.lookup(PDFName.of('BaseFont')).decodeText(), 'Helvetica');
  const korean = await fontOf('회의록 검토');
  assert.equal(korean.lookup(PDFName.of('Subtype')).decodeText(), 'Type0');
  const [seen] = await pdfjsAnnots(await bakeOne(env, bytes, { ...SAMPLES.text, text: '회의록 검토' }));
  assert.equal(seen.subtype, 'FreeText');
  assert.equal(seen.contentsObj.str, '회의록 검토');
});

test('comments of pages that no longer exist are skipped', async () => {
  const env = commentsContext();
  env.state.annos = { 0: [{ id: 1, ...SAMPLES.note }], 5: [{ id: 2, ...SAMPLES.note }] };
  const out = await env.fn('bake')(await pagePdf(), false);
  assert.equal((await pdfjsAnnots(out)).length, 1);
});
