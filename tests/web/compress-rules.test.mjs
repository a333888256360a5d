// Which pictures size reduction may re-encode and how a replacement is written, on a file of one
// picture of each kind per page.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PDFArray, PDFDocument, PDFName, PDFRawStream } from 'pdf-lib';
import { COMPRESS_LEVELS, fmtSize } from '../../web/src/compress/levels.js';
import {
  flateSamples, maskRefs, replacementPicture, rgbaOfSamples, scaledSize, shrinkablePicture, worthReplacing,
} from '../../web/src/pdf/compress/picture-rules.js';
import { root } from './page-context.mjs';

const PICTURES = path.join(root, 'tests/fixtures/compress/pictures.pdf');
const N = (name) => PDFName.of(name);

/** Every picture stream of the file by its /Name: {ref, stream}. */
async function pictures() {
  const doc = await PDFDocument.load(fs.readFileSync(PICTURES));
  const byName = {};
  for (const [ref, object] of doc.context.enumerateIndirectObjects()) {
    if (object instanceof PDFRawStream && object.dict.lookup(N('Subtype')) === N('Image')) byName[object.dict.lookup(N('Name')).decodeText()] = { ref, stream: object };
  }
  return { doc, byName };
}

test('only plain 8-bit RGB or grey pictures qualify, never a mask of another picture', async () => {
  const { doc, byName } = await pictures();
  const masks = maskRefs(doc.context);
  assert.deepEqual([...masks].map((ref) => doc.context.lookup(ref).dict.lookup(N('Name')).decodeText()).sort(), ['maskofmasked', 'maskofstencil']);
  const CASES = {
    photo: ['DCTDecode', 3, 3000, 2000], lowq: ['DCTDecode', 3, 1200, 800], grey: ['FlateDecode', 1, 1200, 800],
    masked: ['DCTDecode', 3, 600, 400], stencil: ['FlateDecode', 3, 300, 200], icc: ['DCTDecode', 3, 600, 400],
    exif: ['DCTDecode', 3, 600, 450],
    cmyk: null, bilevel: null, indexed: null, predictor: null, decode: null, colorkey: null, maskofmasked: null, maskofstencil: null,
  };
  for (const [name, want] of Object.entries(CASES)) {
    const { ref, stream } = byName[name];
    const got = shrinkablePicture(doc.context, ref, stream, masks);
    assert.deepEqual(got && [got.filter, got.components, got.width, got.height], want, name);
  }
});

test('a Flate picture becomes RGBA pixels, grey repeated into the colours; short data is refused', async () => {
  const { byName } = await pictures();
  const { stream } = byName.grey;
  const info = { components: 1, width: 1200, height: 800 };
  const samples = flateSamples(stream, info);
  assert.equal(samples.length, 1200 * 800);
  assert.equal(flateSamples(stream, { ...info, height: 801 }), null);
  assert.deepEqual([...rgbaOfSamples(new Uint8Array([10, 200]), 2, 1, 1)], [10, 10, 10, 255, 200, 200, 200, 255]);
  assert.deepEqual([...rgbaOfSamples(new Uint8Array([1, 2, 3, 4, 5, 6]), 2, 1, 3)], [1, 2, 3, 255, 4, 5, 6, 255]);
});

test('sizes: the longest side is brought to the level, proportions kept; small pictures keep their size', () => {
  const medium = COMPRESS_LEVELS.find((l) => l.key === 'medium');
  assert.deepEqual(scaledSize(3000, 2000, medium.side), { w: 1600, h: 1067 });
  assert.deepEqual(scaledSize(1200, 800, medium.side), { w: 1200, h: 800 });
  assert.deepEqual(scaledSize(5000, 2, 1000), { w: 1000, h: 1 });
  assert.equal(worthReplacing(900, 1000), true);
  assert.equal(worthReplacing(901, 1000), false);
  assert.deepEqual([1048576, 1048575, 1500, 10].map(fmtSize), ['1.0 MB', '1024 KB', '1 KB', '1 KB']);
  assert.deepEqual(COMPRESS_LEVELS.map((l) => [l.key, l.side, l.quality]), [['high', 2400, 0.85], ['medium', 1600, 0.75], ['low', 1000, 0.6]]);
});

test('a replacement keeps every other entry, an ICC-based RGB space and the soft mask; grey becomes DeviceRGB', async () => {
  const { doc, byName } = await pictures();
  const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xd9]);
  const icc = replacementPicture(doc.context, byName.icc.stream, jpeg, 300, 200);
  assert.ok(icc.dict.lookup(N('ColorSpace')) instanceof PDFArray, 'ICCBased stays');
  assert.equal(icc.dict.lookup(N('ColorSpace')).lookup(0), N('ICCBased'));
  const grey = replacementPicture(doc.context, byName.grey.stream, jpeg, 600, 400);
  assert.equal(grey.dict.lookup(N('ColorSpace')), N('DeviceRGB'));
  assert.equal(grey.dict.lookup(N('Filter')), N('DCTDecode'));
  assert.deepEqual([grey.dict.lookup(N('Width')).asNumber(), grey.dict.lookup(N('Height')).asNumber()], [600, 400]);
  const masked = replacementPicture(doc.context, byName.masked.stream, jpeg, 300, 200);
  assert.equal(masked.dict.get(N('SMask')), byName.masked.stream.dict.get(N('SMask')));
  assert.equal(masked.dict.lookup(N('Name')).decodeText(), 'masked');
  assert.deepEqual([...masked.getContents()], [...jpeg]);
  assert.equal(byName.masked.stream.dict.lookup(N('Width')).asNumber(), 600, 'the old stream is not changed');
});
