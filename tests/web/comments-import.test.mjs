// Annotations read back as comments: which annotations move into the overlay and which stay in
// the file untouched, the conversions of each kind, colours, popups and reply threads, and the
// annotations of other editors that carry what the overlay cannot hold.
import test from 'node:test';
import assert from 'node:assert/strict';
import { PDFLib, commentsContext, pagePdf } from './comments-support.mjs';

const { PDFName, PDFString, PDFHexString, PDFArray, PDFDict } = PDFLib;

/**
 * A one-page document whose annotations are built by `make(context, refs)`, which answers plain
 * objects for the annotation dictionaries (in Annots order; `refs[k]` is the k-th one's
 * reference). Entries named in `extra` are added as further indirect objects (popups).
 */
async function annotatedPdf(make, { rot = 0, crop = null } = {}) {
  const doc = await PDFLib.PDFDocument.load(await pagePdf({ rot, crop }));
  const { context } = doc;
  const page = doc.getPages()[0];
  const refs = Array.from({ length: 12 }, () => context.nextRef());
  const descs = make(context, refs);
  const entries = [];
  descs.forEach((desc, k) => {
    if (!desc) return;
    const { inAnnots = true, ...dict } = desc;
    context.assign(refs[k], context.obj({ Type: 'Annot', F: 4, ...dict }));
    if (inAnnots) entries.push(refs[k]);
  });
  page.node.set(PDFName.of('Annots'), context.obj(entries));
  return doc.save();
}

const txt = (s) => PDFHexString.fromText(s);
const lit = (s) => PDFString.of(s);

/** Reads `bytes` back: the records of page 0 and the Subtypes that stayed in the file. */
async function readBack(bytes) {
  const env = commentsContext();
  const out = await env.fn('importAnnots')(bytes);
  const doc = await PDFLib.PDFDocument.load(out);
  const annots = doc.getPages()[0].node.lookupMaybe(PDFName.of('Annots'), PDFArray);
  const stayed = annots ? annots.asArray().map((r) => doc.context.lookup(r, PDFDict).lookup(PDFName.of('Subtype')).decodeText()) : null;
  return { recs: JSON.parse(JSON.stringify(env.state.annos[0] || [])), stayed, same: out === bytes, count: env.fn('lastImportCount') };
}

const RECT = [100, 600, 200, 650];

// Each case: the annotations, what comes back, and which Subtypes stay in the file (null: the
// page loses its Annots entry).
const CASES = [
  {
    name: 'a Highlight without QuadPoints becomes one rectangle over its Rect',
    make: () => [{ Subtype: 'Highlight', Rect: RECT, C: [1, 1, 0] }],
    check: ([r]) => {
      assert.deepEqual(r.rects, [{ x: 100, y: 192, w: 100, h: 50, q: [100, 192, 200, 192, 100, 242, 200, 242] }]);
      assert.equal(r.color, '#ffff00');
      assert.equal(r.alpha, 0.4);
    },
    stayed: null,
  },
  {
    name: 'a Highlight with CA 1 comes back at 0.4, with CA 0.25 at 0.25',
    make: () => [{ Subtype: 'Highlight', Rect: RECT, CA: 1 }, { Subtype: 'Highlight', Rect: RECT, CA: 0.25 }],
    check: ([a, b]) => {
      assert.equal(a.alpha, 0.4);
      assert.equal(b.alpha, 0.25);
      assert.equal(a.color, '#ffe14d', 'no colour: the highlighter yellow');
    },
    stayed: null,
  },
  {
    name: 'Underline and StrikeOut carry their mark, one rectangle per complete quad',
    make: () => [
      { Subtype: 'Underline', Rect: RECT, QuadPoints: [100, 650, 150, 650, 100, 640, 150, 640, 1, 2, 3], C: [0] },
      { Subtype: 'StrikeOut', Rect: RECT, QuadPoints: [100, 650, 150, 650, 100, 640, 150, 640, 160, 650, 190, 650, 160, 640, 190, 640] },
    ],
    check: ([u, s]) => {
      assert.equal(u.mark, 'underline');
      assert.equal(u.rects.length, 1);
      assert.equal(u.color, '#000000', 'one component is grey');
      assert.equal(u.alpha, undefined);
      assert.equal(s.mark, 'strike');
      assert.equal(s.rects.length, 2);
    },
    stayed: null,
  },
  {
    name: 'an Ink annotation with three paths gives one stroke of three paths',
    make: () => [{
      Subtype: 'Ink', Rect: RECT, T: txt('Lee'), BS: { W: 2 }, CA: 0.5,
      InkList: [[100, 600, 110, 610], [120, 620, 130, 630, 140, 625], [150, 600, 160, 610]],
    }],
    check: (recs) => {
      assert.equal(recs.length, 1);
      const [r] = recs;
      assert.ok(r.type === 'stroke' && r.width === 2 && r.alpha === 0.5 && r.meta.T === 'Lee');
      assert.equal(r.pts.length, 7);
      assert.deepEqual(r.starts, [2, 5]);
      assert.deepEqual(r.pts[0], { x: 100, y: 242 });
    },
    stayed: null,
  },
  {
    name: 'Ink paths of one point are skipped; an Ink of only such paths stays',
    make: () => [{ Subtype: 'Ink', Rect: RECT, InkList: [[100, 600]] }, { Subtype: 'Ink', Rect: RECT }],
    check: (recs) => assert.equal(recs.length, 0),
    stayed: ['Ink', 'Ink'],
  },
  {
    name: 'a FreeText takes its size and colour from DA (grey, RGB or CMYK; black when it gives none), its text from Contents',
    make: () => [
      { Subtype: 'FreeText', Rect: RECT, DA: lit('/Helv 14 Tf 0 0 1 rg'), Contents: txt('안녕 <b>') },
      { Subtype: 'FreeText', Rect: RECT, DA: lit('0.5 g /Helv 9.5 Tf'), Contents: txt('x') },
      { Subtype: 'FreeText', Rect: RECT, DA: lit('/F1 11 Tf 0 1 0 0 k 2 Tz'), Contents: txt('y') },
      { Subtype: 'FreeText', Rect: RECT, DA: lit('/Helv 12 Tf'), Contents: txt('z') },
    ],
    check: (recs) => {
      const [a, ...more] = recs;
      assert.deepEqual({ x: a.x, y: a.y, size: a.size, color: a.color, text: a.text }, { x: 100, y: 192, size: 14, color: '#0000ff', text: '안녕 <b>' });
      assert.deepEqual(more.map((r) => [r.size, r.color]), [[9.5, '#808080'], [11, '#ff00ff'], [12, '#000000']]);
    },
    stayed: null,
  },
  {
    name: 'a Text note and its popup are removed together; a popup of an annotation that stays remains',
    make: (c, refs) => [
      { Subtype: 'Text', Rect: RECT, Contents: txt('check this'), Popup: refs[1] },
      { Subtype: 'Popup', Rect: RECT, Parent: refs[0] },
      { Subtype: 'FileAttachment', Rect: RECT, Popup: refs[3] },
      { Subtype: 'Popup', Rect: RECT, Parent: refs[2] },
    ],
    check: ([n]) => {
      assert.deepEqual({ type: n.type, x: n.x, y: n.y, color: n.color, text: n.text }, { type: 'note', x: 100, y: 192, color: '#ffd84d', text: 'check this' });
    },
    stayed: ['FileAttachment', 'Popup'],
  },
  {
    name: 'a Square with BS W 4 and no RD comes back 2 points smaller on every side',
    make: () => [{ Subtype: 'Square', Rect: RECT, BS: { W: 4 }, C: [0, 0, 0, 1] }],
    check: ([s]) => {
      assert.deepEqual({ kind: s.kind, x1: s.x1, y1: s.y1, x2: s.x2, y2: s.y2, width: s.width }, { kind: 'rect', x1: 102, y1: 194, x2: 198, y2: 240, width: 4 });
      assert.equal(s.color, '#000000', 'CMYK 0 0 0 1 is black');
    },
    stayed: null,
  },
  {
    name: 'a Circle shrinks by its RD',
    make: () => [{ Subtype: 'Circle', Rect: RECT, RD: [1, 2, 3, 4], T: 42 }],
    check: ([s]) => assert.equal(s.meta.T, '', 'an author that is no text string reads as empty') || assert.deepEqual({ kind: s.kind, x1: s.x1, y1: s.y1, x2: s.x2, y2: s.y2, color: s.color }, { kind: 'ellipse', x1: 101, y1: 196, x2: 197, y2: 240, color: '#c5362b' }),
    stayed: null,
  },
  {
    name: 'a Line with LE [/None /ClosedArrow] comes back as an arrow; without LE as a line',
    make: () => [
      { Subtype: 'Line', Rect: RECT, L: [100, 600, 200, 650], LE: ['None', 'ClosedArrow'] },
      { Subtype: 'Line', Rect: RECT, L: [100, 600, 200, 650] },
      { Subtype: 'Line', Rect: RECT },
    ],
    check: ([a, l]) => {
      assert.deepEqual({ kind: a.kind, x1: a.x1, y1: a.y1, x2: a.x2, y2: a.y2 }, { kind: 'arrow', x1: 100, y1: 242, x2: 200, y2: 192 });
      assert.equal(l.kind, 'line');
    },
    stayed: ['Line'],
  },
  {
    name: 'stamps: only those carrying TarvoLabel are taken',
    make: () => [
      { Subtype: 'Stamp', Rect: RECT, TarvoLabel: txt('APPROVED'), C: [0.11, 0.51, 0.31] },
      { Subtype: 'Stamp', Rect: RECT, Name: 'Approved' },
    ],
    check: ([s]) => assert.deepEqual({ x: s.x, y: s.y, w: s.w, h: s.h, label: s.label, color: s.color }, { x: 100, y: 192, w: 100, h: 50, label: 'APPROVED', color: '#1c824f' }),
    stayed: ['Stamp'],
  },
  {
    name: 'a reply and the annotation it answers both stay; so do links, widgets and unknown types',
    make: (c, refs) => [
      { Subtype: 'Text', Rect: RECT, Contents: txt('question') },
      { Subtype: 'Text', Rect: RECT, Contents: txt('answer'), IRT: refs[0] },
      { Subtype: 'Link', Rect: RECT },
      { Subtype: 'Widget', Rect: RECT, FT: 'Tx', T: lit('name') },
      { Subtype: 'Polygon', Rect: RECT, Vertices: [100, 600, 150, 650, 200, 600] },
      { Subtype: 'Square' },
    ],
    check: (recs) => assert.equal(recs.length, 0),
    stayed: ['Text', 'Text', 'Link', 'Widget', 'Polygon', 'Square'],
  },
  {
    name: "another editor's author, name, subject, date and rectangle are kept",
    make: () => [{ Subtype: 'Square', Rect: RECT, T: txt('Kim'), NM: lit('acro-77'), Subj: txt('Rectangle'), CreationDate: lit('D:20240102030405Z'), Contents: txt('see') }],
    check: ([s]) => {
      const { at, ...meta } = s.meta;
      assert.deepEqual(meta, { T: 'Kim', NM: 'acro-77', Subj: 'Rectangle', CreationDate: 'D:20240102030405Z', Rect: [100, 600, 200, 650] });
      assert.equal(typeof at, 'string');
      assert.equal(s.contents, 'see');
    },
    stayed: null,
  },
];

// Annotations of other editors that hold what the overlay would drop when writing them again.
const KEPT_NATIVE = [
  ['no F at all (not printed)', { Subtype: 'Square', Rect: RECT, F: undefined }],
  ['hidden', { Subtype: 'Highlight', Rect: RECT, F: 6 }],
  ['no print flag', { Subtype: 'Text', Rect: RECT, F: 0 }],
  ['locked', { Subtype: 'Ink', Rect: RECT, F: 132, InkList: [[1, 2, 3, 4]] }],
  ['interior colour', { Subtype: 'Circle', Rect: RECT, IC: [1, 0, 0] }],
  ['dashed border', { Subtype: 'Square', Rect: RECT, BS: { W: 1, S: 'D', D: [3, 2] } }],
  ['dash array in Border', { Subtype: 'Line', Rect: RECT, L: [1, 2, 3, 4], Border: [0, 0, 1, [3]] }],
  ['cloudy border', { Subtype: 'Square', Rect: RECT, BE: { S: 'C', I: 1 } }],
  ['zero-width border', { Subtype: 'Square', Rect: RECT, BS: { W: 0 } }],
  ['line starting with an arrow', { Subtype: 'Line', Rect: RECT, L: [1, 2, 3, 4], LE: ['OpenArrow', 'OpenArrow'] }],
  ['line ending in a circle', { Subtype: 'Line', Rect: RECT, L: [1, 2, 3, 4], LE: ['None', 'Circle'] }],
  ['rich text', { Subtype: 'FreeText', Rect: RECT, DA: lit('/Helv 12 Tf'), Contents: txt('x'), RC: txt('<body><p>x</p></body>') }],
  ['callout', { Subtype: 'FreeText', Rect: RECT, DA: lit('/Helv 12 Tf'), Contents: txt('x'), CL: [1, 2, 3, 4] }],
  ['text box of automatic size', { Subtype: 'FreeText', Rect: RECT, DA: lit('/Helv 0 Tf'), Contents: txt('x') }],
  ['opacity on a shape', { Subtype: 'Square', Rect: RECT, CA: 0.5 }],
];

test('each kind converts as written, and what is not taken stays in the file', async (t) => {
  for (const c of CASES) {
    const { recs, stayed } = await readBack(await annotatedPdf(c.make));
    await t.test(c.name, () => {
      c.check(recs);
      assert.deepEqual(stayed, c.stayed);
      const ids = recs.map((r) => r.id);
      assert.equal(new Set(ids).size, ids.length, 'every record has its own id');
    });
  }
});

test('annotations with what the overlay cannot hold stay native and unchanged', async () => {
  for (const [name, desc] of KEPT_NATIVE) {
    const bytes = await annotatedPdf(() => [desc]);
    const { recs, stayed, same, count } = await readBack(bytes);
    assert.equal(recs.length, 0, name);
    assert.equal(count, 0, name);
    assert.deepEqual(stayed, [desc.Subtype], name);
    assert.ok(same, `${name}: the bytes are passed on as they were`);
  }
});

test('read-back geometry follows rotation and crop box', async () => {
  // A square and a note whose Rect is the user-space square [110, 610, 130, 630] on a page
  // cropped at (100, 600), per rotation: the square's displayed top-left corner (its Rect less
  // half its border), and the note's corner: viewers hang a note upright from its Rect's
  // top-left corner in unrotated page space, so it shows there on every rotation.
  const cases = [
    [0, { x: 10.5, y: 170.5 }, { x: 10, y: 170 }], [90, { x: 10.5, y: 10.5 }, { x: 30, y: 10 }],
    [180, { x: 170.5, y: 10.5 }, { x: 190, y: 30 }], [270, { x: 170.5, y: 170.5 }, { x: 170, y: 190 }],
  ];
  for (const [rot, square, note] of cases) {
    const bytes = await annotatedPdf(() => [{ Subtype: 'Square', Rect: [110, 610, 130, 630] }, { Subtype: 'Text', Rect: [110, 610, 130, 630] }],
      { rot, crop: [100, 600, 200, 200] });
    const { recs } = await readBack(bytes);
    assert.deepEqual({ x: recs[0].x1, y: recs[0].y1 }, square, `square, rot ${rot}`);
    assert.deepEqual({ x: recs[1].x, y: recs[1].y }, note, `note, rot ${rot}`);
  }
});

test('an unreadable file and a file without comments are passed on unchanged', async () => {
  const env = commentsContext();
  const junk = new Uint8Array([37, 80, 68, 70, 45, 49, 46, 55, 10, 1, 2, 3]);
  assert.equal(await env.fn('importAnnots')(junk), junk);
  const plain = await pagePdf();
  assert.equal(await env.fn('importAnnots')(plain), plain);
  assert.deepEqual(JSON.parse(JSON.stringify(env.state.annos)), {});
});

test('imported comments are appended after those already on the page, with fresh ids', async () => {
  const env = commentsContext();
  env.state.annos = { 0: [{ id: 1, type: 'note', x: 0, y: 0, color: '#ffd84d', text: 'mine' }] };
  env.fn('uid');
  const bytes = await annotatedPdf(() => [{ Subtype: 'Text', Rect: RECT, Contents: txt('theirs') }]);
  const uidBefore = env.fn('uid');
  await env.fn('importAnnots')(bytes);
  assert.deepEqual(env.state.annos[0].map((a) => a.text), ['mine', 'theirs']);
  assert.equal(env.state.annos[0][1].id, uidBefore);
  assert.equal(env.fn('uid'), uidBefore + 1);
});

test('hexOfRgb: grey, RGB, CMYK, clamping and other lengths', () => {
  const { fn } = commentsContext();
  const table = [
    [[0.5], '#808080'], [[1, 0, 0], '#ff0000'], [[0, 0, 0, 1], '#000000'], [[1, 0, 0, 0], '#00ffff'],
    [[2, -1, 0.5], '#ff0080'], [[1, 1], undefined], [[], undefined], [undefined, undefined],
  ];
  for (const [c, want] of table) assert.equal(fn('hexOfRgb')(c), want, JSON.stringify(c));
});
