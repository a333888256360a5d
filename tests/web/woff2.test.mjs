// WOFF2 web fonts back to TrueType: every glyph outline, metric and table as the reference
// decoder (Google's, built as wawoff2) gives them, a transformed hmtx table, and damaged files
// refused with "bad font".
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import { hollowFont } from '../../web/src/pdf/font-hollow.js';
import { woff2ToSfnt } from '../../web/src/pdf/woff2.js';

const require = createRequire(import.meta.url);
const fontkit = require('@pdf-lib/fontkit');
const compress = require('wawoff2/compress');
const decompress = require('wawoff2/decompress');

const SANS = fs.readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf');

/** DejaVu Sans with outlines for Latin letters, accented ones (composite glyphs) and hinting. */
async function sourceFont() {
  const full = fontkit.create(SANS);
  const text = 'AaBbQqgfi 0123 éÅçñ ŒŸ ẞ';
  return Buffer.from(hollowFont(SANS, [...text].map((c) => full.glyphForCodePoint(c.codePointAt(0)).id)));
}

const tablesOf = (bytes) => {
  const f = fontkit.create(Buffer.from(bytes));
  return Object.fromEntries(Object.entries(f.directory.tables)
    .map(([tag, t]) => [tag, Buffer.from(bytes).subarray(t.offset, t.offset + t.length)]));
};

function assertSameFont(mine, reference) {
  const a = fontkit.create(Buffer.from(mine));
  const b = fontkit.create(Buffer.from(reference));
  assert.equal(a.numGlyphs, b.numGlyphs);
  let composites = 0;
  for (let g = 0; g < b.numGlyphs; g++) {
    const [ga, gb] = [a.getGlyph(g), b.getGlyph(g)];
    assert.equal(ga.path.toSVG(), gb.path.toSVG(), `glyph ${g} outline`);
    assert.equal(ga.advanceWidth, gb.advanceWidth, `glyph ${g} advance`);
    if (gb._decode()?.numberOfContours < 0) composites++;
  }
  assert.ok(composites > 0, 'composite glyphs were rebuilt too');
  const [ta, tb] = [tablesOf(mine), tablesOf(reference)];
  assert.deepEqual(Object.keys(ta).sort(), Object.keys(tb).sort());
  for (const tag of Object.keys(tb)) {
    if (tag === 'glyf' || tag === 'loca' || tag === 'head') continue; // encodings may differ, outlines may not
    assert.ok(ta[tag].equals(tb[tag]), `${tag} identical`);
  }
}

test('a WOFF2 font decodes to the same glyphs, metrics and tables as the reference decoder', async () => {
  const woff2 = await compress(await sourceFont());
  const mine = woff2ToSfnt(woff2);
  assertSameFont(mine, await decompress(woff2));
  // And it serves the writer: the hollow step reads it and pdf-lib embeds it.
  assert.ok(hollowFont(mine, [1, 2, 3]).length > 0);
});

// ---- a WOFF2 file whose hmtx table is transformed, built here (the reference encoder does not) ----

const KNOWN_TAGS = ['cmap', 'head', 'hhea', 'hmtx', 'maxp', 'name', 'OS/2', 'post', 'cvt ', 'fpgm', 'glyf', 'loca',
  'prep', 'CFF ', 'VORG', 'EBDT', 'EBLC', 'gasp', 'hdmx', 'kern', 'LTSH', 'PCLT', 'VDMX', 'vhea', 'vmtx', 'BASE',
  'GDEF', 'GPOS', 'GSUB'];

function base128(n) {
  const out = [n & 0x7f];
  for (n >>>= 7; n; n >>>= 7) out.unshift(0x80 | (n & 0x7f));
  return out;
}

/**
 * `woff2` again, with hmtx stored in its transformed form (flags: which bearings are left out);
 * `reference` is the font decoded, for its number of metrics.
 */
function withTransformedHmtx(woff2, reference, flags) {
  const font = fontkit.create(Buffer.from(woff2));
  font._decompress();
  const data = font.stream.buffer;
  const tables = Object.entries(font.directory.tables);
  const slice = (t) => data.subarray(t.offset, t.offset + (t.transformLength ?? t.length));
  const numHMetrics = fontkit.create(Buffer.from(reference)).hhea.numberOfMetrics;
  const hmtx = slice(font.directory.tables.hmtx);
  const advances = [];
  const lsbs = [];
  for (let g = 0; g < numHMetrics; g++) {
    advances.push(hmtx.readUInt16BE(4 * g));
    lsbs.push(hmtx.readInt16BE(4 * g + 2));
  }
  const mono = [];
  for (let at = 4 * numHMetrics; at < hmtx.length; at += 2) mono.push(hmtx.readInt16BE(at));
  const parts = [Buffer.from([flags]), ...advances.map((v) => u16(v))];
  if (!(flags & 1)) parts.push(...lsbs.map((v) => u16(v & 0xffff)));
  if (!(flags & 2)) parts.push(...mono.map((v) => u16(v & 0xffff)));
  const transformed = Buffer.concat(parts);

  const dir = [];
  const stream = [];
  for (const [tag, t] of tables) {
    const isHmtx = tag === 'hmtx';
    const body = isHmtx ? transformed : slice(t);
    const version = isHmtx ? 1 : (tag === 'glyf' || tag === 'loca') ? (t.transformed ? 0 : 3) : 0;
    const known = KNOWN_TAGS.indexOf(tag);
    dir.push((known >= 0 ? known : 63) | (version << 6));
    if (known < 0) dir.push(...Buffer.from(tag, 'latin1'));
    dir.push(...base128(t.length));
    if (isHmtx || ((tag === 'glyf' || tag === 'loca') && t.transformed)) dir.push(...base128(body.length));
    stream.push(body);
  }
  const compressed = zlib.brotliCompressSync(Buffer.concat(stream));
  const header = Buffer.alloc(48);
  header.write('wOF2', 0, 'latin1');
  header.writeUInt32BE(font.directory.flavor, 4);
  header.writeUInt16BE(tables.length, 12);
  header.writeUInt32BE(font.directory.totalSfntSize, 16);
  header.writeUInt32BE(compressed.length, 20);
  header.writeUInt16BE(1, 24);
  const file = Buffer.concat([header, Buffer.from(dir), compressed, Buffer.alloc((4 - (compressed.length % 4)) % 4)]);
  file.writeUInt32BE(file.length, 8);
  return { file, advances, lsbs, mono };
}

function u16(v) {
  const b = Buffer.alloc(2);
  b.writeUInt16BE(v);
  return b;
}

test('a transformed hmtx table is rebuilt, with bearings taken from the glyphs where left out', async () => {
  const woff2 = await compress(await sourceFont());
  const reference = await decompress(woff2);
  const { file, advances, lsbs } = withTransformedHmtx(woff2, reference, 0);
  assertSameFont(woff2ToSfnt(file), reference);
  assert.ok(tablesOf(woff2ToSfnt(file)).hmtx.equals(tablesOf(reference).hmtx));

  const left = withTransformedHmtx(woff2, reference, 3);
  const rebuilt = fontkit.create(Buffer.from(woff2ToSfnt(left.file)));
  const hmtx = tablesOf(woff2ToSfnt(left.file)).hmtx;
  for (let g = 0; g < advances.length; g++) {
    assert.equal(hmtx.readUInt16BE(4 * g), advances[g]);
    const glyph = rebuilt.getGlyph(g)._decode();
    assert.equal(hmtx.readInt16BE(4 * g + 2), glyph ? glyph.xMin : 0, `glyph ${g}: bearing = its xMin`);
  }
  assert.ok(lsbs.length > 0);
});

test('damaged and foreign files are refused as bad fonts', async () => {
  const woff2 = Buffer.from(await compress(await sourceFont()));
  const cases = [
    ['not WOFF2', Buffer.from('<!DOCTYPE html><html></html>'.padEnd(64))],
    ['cut in half', woff2.subarray(0, woff2.length >> 1)],
    ['compressed data garbled', Buffer.concat([woff2.subarray(0, 120), Buffer.alloc(woff2.length - 120, 0x5a)])],
    ['too short', woff2.subarray(0, 20)],
  ];
  for (const [what, bytes] of cases) {
    assert.throws(() => woff2ToSfnt(bytes), /^Error: bad font: /, what);
  }
});
