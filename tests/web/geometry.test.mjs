import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import * as geometry from '../../web/src/pdf/geometry.js';
import * as pdfwrite from '../../web/src/pdf/pdfwrite.js';

const require = createRequire(import.meta.url);
const { PDFDocument, degrees, PDFName, PDFHexString } = require('pdf-lib');
const fn = (name) => geometry[name] ?? pdfwrite[name];

const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-6, `${what}: ${a} vs ${b}`);

// A crop box W × H at (x0, y0): where the displayed corners land in user space, per rotation.
const BOXES = [
  { W: 595, H: 842, x0: 0, y0: 0 },
  { W: 400, H: 300, x0: 100, y0: 100 },
  { W: 612, H: 792, x0: -36.5, y0: 18.25 },
];
const CORNERS = {
  // displayed top-left, top-right, bottom-left for a displayed size DW × DH
  0: (b) => [[b.x0, b.y0 + b.H], [b.x0 + b.W, b.y0 + b.H], [b.x0, b.y0]],
  90: (b) => [[b.x0, b.y0], [b.x0, b.y0 + b.H], [b.x0 + b.W, b.y0]],
  180: (b) => [[b.x0 + b.W, b.y0], [b.x0, b.y0], [b.x0 + b.W, b.y0 + b.H]],
  270: (b) => [[b.x0 + b.W, b.y0 + b.H], [b.x0 + b.W, b.y0], [b.x0, b.y0 + b.H]],
};

test('displayed corners map onto the crop box corners for every rotation and offset', () => {
  for (const b of BOXES) {
    for (const rot of [0, 90, 180, 270]) {
      const turned = rot % 180 !== 0;
      const DW = turned ? b.H : b.W;
      const DH = turned ? b.W : b.H;
      const map = fn('pdfMapper')(rot, b.W, b.H, b.x0, b.y0);
      const [tl, tr, bl] = CORNERS[rot](b);
      const got = [map(0, 0), map(DW, 0), map(0, DH)];
      [tl, tr, bl].forEach(([x, y], k) => {
        near(got[k].x, x, `rot ${rot} box ${JSON.stringify(b)} corner ${k} x`);
        near(got[k].y, y, `rot ${rot} box ${JSON.stringify(b)} corner ${k} y`);
      });
    }
  }
});

test('the inverse mapping returns every displayed point mapped forward', () => {
  const points = [[0, 0], [12.5, 700], [333.3, 1.25], [594, 841]];
  for (const b of BOXES) {
    for (const rot of [0, 90, 180, 270]) {
      const map = fn('pdfMapper')(rot, b.W, b.H, b.x0, b.y0);
      const back = fn('unmapperOf')(map);
      for (const [x, y] of points) {
        const p = map(x, y);
        const q = back(p.x, p.y);
        near(q.x, x, `rot ${rot} x`);
        near(q.y, y, `rot ${rot} y`);
      }
    }
  }
});

test('the affine matrix of a mapping reproduces the mapping', () => {
  const map = fn('pdfMapper')(270, 400, 300, 100, 100);
  const [a, b, c, d, e, f] = fn('affineOf')(map);
  for (const [x, y] of [[0, 0], [10, 20], [300, 400]]) {
    const p = map(x, y);
    near(a * x + c * y + e, p.x, 'x');
    near(b * x + d * y + f, p.y, 'y');
  }
});

test('named cases: rot 90 on A4, an offset crop box, an unknown rotation', () => {
  const m90 = fn('pdfMapper')(90, 595, 842);
  assert.deepEqual({ ...m90(0, 0) }, { x: 0, y: 0 });
  assert.deepEqual({ ...m90(842, 595) }, { x: 595, y: 842 });
  const offset = fn('pdfMapper')(0, 400, 300, 100, 100);
  assert.deepEqual({ ...offset(0, 0) }, { x: 100, y: 400 });
  const odd = fn('pdfMapper')(45, 400, 300);
  assert.deepEqual({ ...odd(10, 20) }, { x: 10, y: 280 });
});

test('pageMap and pageGeom read rotation (any multiple of 90) and crop box from a pdf-lib page', async () => {
  const doc = await PDFDocument.create();
  const cases = [
    { rotate: -90, crop: null, want: { rot: 270, W: 300, H: 500, x0: 0, y0: 0, DW: 500, DH: 300 } },
    { rotate: 450, crop: [50, 60, 200, 100], want: { rot: 90, W: 200, H: 100, x0: 50, y0: 60, DW: 100, DH: 200 } },
    { rotate: 180, crop: [10, 20, 30, 40], want: { rot: 180, W: 30, H: 40, x0: 10, y0: 20, DW: 30, DH: 40 } },
    { rotate: 0, crop: null, want: { rot: 0, W: 300, H: 500, x0: 0, y0: 0, DW: 300, DH: 500 } },
  ];
  for (const { rotate, crop, want } of cases) {
    const page = doc.addPage([300, 500]);
    page.setRotation(degrees(rotate));
    if (crop) page.setCropBox(...crop);
    const g = fn('pageGeom')(page);
    const { map, ...plain } = g;
    assert.deepEqual({ ...plain }, want, `rotate ${rotate}`);
    const p = map(0, 0);
    const q = fn('pdfMapper')(want.rot, want.W, want.H, want.x0, want.y0)(0, 0);
    assert.deepEqual({ ...p }, { ...q });
  }
});

test('pdfDate writes UTC with every field zero-padded', () => {
  const cases = [
    [Date.UTC(2024, 0, 2, 3, 4, 5), 'D:20240102030405Z'],
    [Date.UTC(1999, 11, 31, 23, 59, 59), 'D:19991231235959Z'],
  ];
  for (const [ms, want] of cases) assert.equal(fn('pdfDate')(new Date(ms)), want);
});

test('u8ToBin keeps every byte across its 32768-byte slices; writeAscii writes low bytes in place', () => {
  const bytes = new Uint8Array(0x8000 * 2 + 7);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31) & 0xff;
  const s = fn('u8ToBin')(bytes);
  assert.equal(s.length, bytes.length);
  for (const i of [0, 0x7fff, 0x8000, 0x8001, bytes.length - 1]) assert.equal(s.charCodeAt(i), bytes[i]);
  const buf = new Uint8Array(8).fill(0x30);
  fn('writeAscii')(buf, 2, 'AB\u0143');
  assert.deepEqual([...buf], [0x30, 0x30, 0x41, 0x42, 0x43, 0x30, 0x30, 0x30]);
});

test('hx turns "#rrggbb" (with or without "#") into channel fractions', () => {
  for (const [hex, want] of [['#ff8000', [1, 128 / 255, 0]], ['2b50e0', [43 / 255, 80 / 255, 224 / 255]]]) {
    const c = fn('hx')(hex);
    near(c.red, want[0], 'red');
    near(c.green, want[1], 'green');
    near(c.blue, want[2], 'blue');
  }
});

test('copyMeta copies title, author, subject and the decoration settings', async () => {
  const src = await PDFDocument.create();
  src.setTitle('T');
  src.setAuthor('A');
  src.setSubject('S');
  src.catalog.set(PDFName.of('TarvoDeco'), PDFHexString.fromText('{"wm":1}'));
  const out = await PDFDocument.create();
  fn('copyMeta')(src, out);
  const reread = await PDFDocument.load(await out.save());
  assert.equal(reread.getTitle(), 'T');
  assert.equal(reread.getAuthor(), 'A');
  assert.equal(reread.getSubject(), 'S');
  assert.equal(reread.catalog.lookup(PDFName.of('TarvoDeco')).decodeText(), '{"wm":1}');
});
