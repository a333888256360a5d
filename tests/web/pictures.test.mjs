import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { DOMParser } from 'linkedom';
import { pageContext, evalIn } from './page-context.mjs';
import { FIXTURES } from './document-context.mjs';

const ctx = pageContext({ globals: { DOMParser, File, Blob, Uint8Array, ArrayBuffer } });
const run = (expr) => evalIn(ctx, expr);
const plain = (v) => JSON.parse(JSON.stringify(v));

/** The bytes of a JPEG header: SOI, an EXIF segment with orientation `o` (none when 0) in the
 *  given byte order, and a baseline frame of w × h. Enough for everything but decoding. */
function jpegHead(w, h, o, little = false) {
  const u16 = (v) => (little ? [v & 0xff, v >> 8] : [v >> 8, v & 0xff]);
  const u32 = (v) => (little ? [v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >>> 24] : [v >>> 24, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff]);
  const parts = [0xff, 0xd8];
  if (o) {
    const tiff = [...(little ? [0x49, 0x49] : [0x4d, 0x4d]), ...u16(42), ...u32(8),
      ...u16(2), // two entries: something else first, then the orientation
      ...u16(0x010f), ...u16(2), ...u32(4), ...u32(0),
      ...u16(0x0112), ...u16(3), ...u32(1), ...u16(o), 0, 0,
      ...u32(0)];
    const body = [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
    const len = body.length + 2;
    parts.push(0xff, 0xe1, len >> 8, len & 0xff, ...body);
  }
  parts.push(0xff, 0xc0, 0, 17, 8, h >> 8, h & 0xff, w >> 8, w & 0xff, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1);
  parts.push(0xff, 0xda, 0, 2);
  return new Uint8Array(parts);
}

test('a picture page has the picture’s proportions with its long side 842 pt', () => {
  const cases = [
    [4000, 3000, [842, 631.5]],
    [3000, 4000, [631.5, 842]],
    [1, 1, [842, 842]],
    [842, 10, [842, 10]],
  ];
  for (const [w, h, want] of cases) assert.deepEqual(plain(ctx.imagePageSize(w, h)), want, `${w} × ${h}`);
});

test('picture sizes are read from the headers without decoding', () => {
  const png = fs.readFileSync(path.join(FIXTURES, 'dot.png'));
  const gif = new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x2c, 0x01, 0xc8, 0x00]);
  const bmp = new Uint8Array(26);
  bmp.set([0x42, 0x4d]);
  new DataView(bmp.buffer).setInt32(18, 640, true);
  new DataView(bmp.buffer).setInt32(22, -480, true); // a top-down bitmap
  const webp = new Uint8Array(30);
  webp.set([...Buffer.from('RIFF'), 0, 0, 0, 0, ...Buffer.from('WEBPVP8X')]);
  webp.set([0xff, 0x03, 0x00, 0x57, 0x02, 0x00], 24); // 1024 × 600
  const cases = [
    [new Uint8Array(png), { w: 4, h: 2 }],
    [gif, { w: 300, h: 200 }],
    [bmp, { w: 640, h: 480 }],
    [jpegHead(1234, 567, 6), { w: 1234, h: 567 }],
    [webp, { w: 1024, h: 600 }],
    [new Uint8Array([1, 2, 3]), null],
  ];
  for (const [bytes, want] of cases) assert.deepEqual(plain(ctx.pictureHeaderSize(bytes)), want);
});

test('pictures of absurd or empty size are refused before decoding', () => {
  const absurd = new Uint8Array(fs.readFileSync(path.join(FIXTURES, 'absurd.png')));
  assert.throws(() => ctx.checkPictureSize(ctx.pictureHeaderSize(absurd), 'absurd.png'),
    /The picture absurd.png is too large \(100000 × 100000 pixels\)/);
  assert.throws(() => ctx.checkPictureSize({ w: 0, h: 10 }, 'empty.gif'), /Couldn't read the picture empty.gif/);
  assert.throws(() => ctx.checkPictureSize({ w: 12000, h: 12000 }, 'big.jpg'), /too large/);
  assert.doesNotThrow(() => ctx.checkPictureSize({ w: 8688, h: 5792 }, 'camera.jpg'));
  assert.doesNotThrow(() => ctx.checkPictureSize(null, 'unknown.avif'));
});

test('an absurd PNG is refused when it becomes a page, and the document gets no page', async () => {
  const absurd = fs.readFileSync(path.join(FIXTURES, 'absurd.png'));
  const doc = await ctx.PDFLib.PDFDocument.create();
  await assert.rejects(ctx.addImagePage(doc, new File([absurd], 'absurd.png'), 0), /too large/);
  assert.equal(doc.getPageCount(), 0);
});

test('a PNG (also without a MIME type) is embedded as it is, transparency kept', async () => {
  const png = fs.readFileSync(path.join(FIXTURES, 'dot.png'));
  const doc = await ctx.PDFLib.PDFDocument.create();
  const page = await ctx.addImagePage(doc, new File([png], 'dot.png'), 0);
  assert.deepEqual([page.getWidth(), page.getHeight()], [842, 421]);
  const bytes = await doc.save({ useObjectStreams: false });
  const text = Buffer.from(bytes).toString('latin1');
  assert.match(text, /\/SMask \d+ 0 R/, 'the alpha channel travels as a soft mask');
});

test('EXIF orientation is read in both byte orders and set upright in a copy', () => {
  for (const little of [false, true]) {
    for (let o = 1; o <= 8; o++) {
      const bytes = jpegHead(40, 20, o, little);
      const found = ctx.jpegOrientation(bytes);
      assert.equal(found.value, o, `orientation ${o}, ${little ? 'II' : 'MM'}`);
      const upright = ctx.withUprightTag(bytes, found);
      assert.equal(ctx.jpegOrientation(upright).value, 1);
      assert.equal(bytes[found.pos + (little ? 0 : 1)], o, 'the original is left alone');
    }
  }
  assert.equal(ctx.jpegOrientation(jpegHead(40, 20, 0)), null);
  assert.equal(ctx.jpegOrientation(new Uint8Array([0x89, 0x50])), null);
});

// Where the stored picture's corners land once drawn upright, for a 40 × 20 picture:
// [orientation, canvas size, [top-left, top-right, bottom-left] of the stored picture].
const ORIENT_CASES = [
  [1, [40, 20], [[0, 0], [40, 0], [0, 20]]],
  [2, [40, 20], [[40, 0], [0, 0], [40, 20]]],
  [3, [40, 20], [[40, 20], [0, 20], [40, 0]]],
  [4, [40, 20], [[0, 20], [40, 20], [0, 0]]],
  [5, [20, 40], [[0, 0], [0, 40], [20, 0]]],
  [6, [20, 40], [[20, 0], [20, 40], [0, 0]]],
  [7, [20, 40], [[20, 40], [20, 0], [0, 40]]],
  [8, [20, 40], [[0, 40], [0, 0], [20, 40]]],
];

test('orientation transforms put every corner where EXIF says it belongs', () => {
  const apply = ([a, b, c, d, e, f], [x, y]) => [a * x + c * y + e, b * x + d * y + f];
  for (const [o, size, corners] of ORIENT_CASES) {
    const t = ctx.orientTransform(o, 40, 20);
    assert.deepEqual([t.width, t.height], size, `size for ${o}`);
    assert.deepEqual([[0, 0], [40, 0], [0, 20]].map((p) => apply(t.m, p)), corners, `corners for ${o}`);
  }
});

// [width, height, viewBox, drawn w × h, viewBox added]
const SVG_CASES = [
  [null, null, '0 0 100 50', [2400, 1200], null],
  ['10cm', null, null, [2400, 2400], null],
  ['300', '150px', null, [2400, 1200], '0 0 300 150'],
  ['200', null, '0,0,100,50', [2400, 1200], null],
  [null, '100', '0 0 100 50', [2400, 1200], null],
  ['50%', '20', '0 0 30 60', [1200, 2400], null],
  [null, null, '0 0 -5 10', [2400, 2400], null],
  ['1', '1000', null, [2, 2400], '0 0 1 1000'],
];

test('SVG drawing size: plain or px sizes, the viewBox, else 1024 square, then 2400 long', () => {
  for (const [w, h, vb, size, added] of SVG_CASES) {
    const got = ctx.svgDrawSize(w, h, vb);
    assert.deepEqual([got.w, got.h], size, `${w} ${h} ${vb}`);
    assert.equal(got.viewBox, added);
  }
});

test('an SVG loses its scripts, handlers and outside references before it is drawn', () => {
  const text = fs.readFileSync(path.join(FIXTURES, 'hostile.svg'), 'utf8');
  const root = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
  const size = plain(ctx.prepareSvgRoot(root));
  assert.deepEqual(size, { w: 2400, h: 1200 });
  const out = root.toString();
  assert.doesNotMatch(out, /<script/i);
  assert.doesNotMatch(out, /\son\w+=/i);
  assert.doesNotMatch(out, /127\.0\.0\.1|file:/);
  assert.match(out, /href="#dot"/, 'references inside the picture stay');
  assert.match(out, /preserveAspectRatio="xMidYMid meet"/);
});

test('kind tests look at the MIME type and at the name', () => {
  const kinds = ['isPdfFile', 'isImageFile', 'isSvgFile', 'isHeifFile', 'isHwpFile', 'isOfficeFile', 'isNewOffice', 'isMipName'];
  // [name, type, the kinds that hold]
  const cases = [
    ['a.PDF', '', ['isPdfFile']],
    ['scan', 'application/pdf', ['isPdfFile']],
    ['p.JPG', '', ['isImageFile']],
    ['p.heic', '', ['isImageFile', 'isHeifFile']],
    ['photo', 'image/heif', ['isImageFile', 'isHeifFile']],
    ['d.svg', '', ['isImageFile', 'isSvgFile']],
    ['x', 'image/svg+xml', ['isImageFile', 'isSvgFile']],
    ['a.avif', '', ['isImageFile']],
    ['h.hwpx', '', ['isHwpFile']],
    ['w.docx', '', ['isOfficeFile', 'isNewOffice']],
    ['w.potx', '', ['isOfficeFile', 'isNewOffice']],
    ['w.xls', '', ['isOfficeFile']],
    ['m.pfile', '', ['isMipName']],
    ['notes.txt', 'text/plain', []],
  ];
  for (const [name, type, want] of cases) {
    const file = new File(['x'], name, { type });
    assert.deepEqual(kinds.filter((k) => ctx[k](file)), want, `${name} ${type}`);
  }
});

function bytesOf(...pieces) {
  return Buffer.concat(pieces.map((p) => (typeof p === 'string' ? Buffer.from(p, 'latin1') : Buffer.from(p))));
}

// A compound file whose directory holds these UTF-16LE names.
function compoundFile(...names) {
  return bytesOf([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1], Buffer.alloc(504), ...names.map((n) => Buffer.from(n, 'utf16le')));
}

test('locks: company DRM, old Hangul, old Word, protected Office files', async () => {
  // [name, bytes, lock kind, marked as Hangul 2/3]
  const cases = [
    ['a.hwp', bytesOf('SCDSA002', Buffer.alloc(40)), 'drm', false],
    ['old.hwp', bytesOf('HWP Document File V1.20 ', Buffer.alloc(16)), 'oldhwp:1.20', false],
    ['mid.hwp', bytesOf('HWP Document File V3.00 ', Buffer.alloc(16)), '', true],
    ['w.doc', bytesOf([0xdb, 0xa5, 0x2d, 0, 0, 0]), 'oldword', false],
    ['w.doc', bytesOf([0xdc, 0xa5, 101, 0]), '', false],
    ['report.txt', bytesOf([0x9b, 0xa5, 0x00, 0x00]), 'oldword', false],
    ['mac.doc', bytesOf([0xfe, 0x37, 0x00, 0x1c]), 'oldword', false],
    ['dos.doc', bytesOf([0x31, 0xbe, 0x00, 0x00]), 'oldword', false],
    ['s.docx', compoundFile('StrongEncryptionDataSpace'), 'password', false],
    ['s.xlsx', compoundFile('EncryptedPackage'), 'password', false],
    ['p.pptx', compoundFile('DRMEncryptedDataSpace'), 'aip', false],
    ['p.docx', compoundFile('\u0006DataSpaces', 'DRMTransform'), 'aip', false],
    ['plain.doc', compoundFile('EncryptedPackage'), '', false], // not an Office Open XML name
    ['ok.docx', compoundFile('WordDocument'), '', false],
    ['x.pdf', bytesOf('%PDF-1.7\n'), '', false],
  ];
  for (const [name, bytes, kind, oldHwp] of cases) {
    const file = new File([bytes], name);
    assert.equal(await ctx.fileLock(file), kind, name);
    assert.equal(!!file._oldHwp, oldHwp, name + ' marked');
  }
});

test('lock notices show the file name as text, in the page’s language', () => {
  const file = new File(['x'], '<b>evil</b>.txt');
  ctx.lockedFileNotice(file, 'oldword');
  const dlg = run('$("scrim").firstElementChild');
  assert.match(dlg.innerHTML, /&lt;b&gt;evil&lt;\/b&gt;\.txt/);
  assert.match(dlg.textContent, /— despite its name — /);
  assert.ok(dlg.classList.contains('notr'));
  run('closeModal()');
  assert.equal(run('state._userCancel'), true, 'closing the notice counts as the user cancelling');
});
