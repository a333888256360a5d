// WOFF2 web fonts back to TrueType, without a compiled decoder: the page's security policy
// allows no code made from strings, which the usual WebAssembly build of the reference decoder
// needs. The font parser (fontkit) reads the WOFF2 directory and undoes the Brotli compression;
// this module rebuilds the tables WOFF2 transforms (glyf and loca, and hmtx when transformed)
// and writes a plain font file. Every read is checked against its stream: a damaged file fails
// with "bad font: …", it never reads past its data.
import fontkit from '@pdf-lib/fontkit';
import {
  ARG_WORDS, HAS_2X2, HAS_SCALE, HAS_XY_SCALE, MORE_COMPONENTS, fontError, writeFontFile,
} from './font-hollow.js';

// Composite glyphs that carry instructions after their components.
const HAVE_INSTRUCTIONS = 0x0100;
// TrueType simple-glyph flags.
const ON_CURVE = 0x01;
const X_SHORT = 0x02;
const Y_SHORT = 0x04;
const X_SAME_OR_POSITIVE = 0x10;
const Y_SAME_OR_POSITIVE = 0x20;
const OVERLAP_SIMPLE = 0x40;

/** A cursor over one of the transformed glyf table's streams. */
class Stream {
  constructor(bytes, start, length, name) {
    if (start + length > bytes.length) throw fontError(`WOFF2 ${name} stream outside the table`);
    this.bytes = bytes;
    this.at = start;
    this.end = start + length;
    this.name = name;
  }

  need(n) {
    if (this.at + n > this.end) throw fontError(`WOFF2 ${this.name} stream cut off`);
  }

  u8() {
    this.need(1);
    return this.bytes[this.at++];
  }

  u16() {
    this.need(2);
    const v = (this.bytes[this.at] << 8) | this.bytes[this.at + 1];
    this.at += 2;
    return v;
  }

  i16() {
    const v = this.u16();
    return v & 0x8000 ? v - 0x10000 : v;
  }

  u32() {
    return (this.u16() * 0x10000) + this.u16();
  }

  take(n) {
    this.need(n);
    const out = this.bytes.subarray(this.at, this.at + n);
    this.at += n;
    return out;
  }

  /** The 255UInt16 variable-length number of WOFF2. */
  u255() {
    const code = this.u8();
    if (code === 253) return this.u16();
    if (code === 255) return this.u8() + 253;
    if (code === 254) return this.u8() + 506;
    return code;
  }
}

const withSign = (flag, value) => (flag & 1 ? value : -value);

/** One point's (dx, dy) by the WOFF2 triplet encoding of its flag. */
function tripletDelta(flag, glyphs) {
  const f = flag & 0x7f;
  if (f < 10) return [0, withSign(f, ((f & 14) << 7) + glyphs.u8())];
  if (f < 20) return [withSign(f, (((f - 10) & 14) << 7) + glyphs.u8()), 0];
  if (f < 84) {
    const b0 = f - 20;
    const b1 = glyphs.u8();
    return [withSign(f, 1 + (b0 & 0x30) + (b1 >> 4)), withSign(f >> 1, 1 + ((b0 & 0x0c) << 2) + (b1 & 0x0f))];
  }
  if (f < 120) {
    const b0 = f - 84;
    const [b1, b2] = [glyphs.u8(), glyphs.u8()];
    return [withSign(f, 1 + (Math.floor(b0 / 12) << 8) + b1), withSign(f >> 1, 1 + (((b0 % 12) >> 2) << 8) + b2)];
  }
  if (f < 124) {
    const [b1, b2, b3] = [glyphs.u8(), glyphs.u8(), glyphs.u8()];
    return [withSign(f, (b1 << 4) + (b2 >> 4)), withSign(f >> 1, ((b2 & 0x0f) << 8) + b3)];
  }
  const [b1, b2, b3, b4] = [glyphs.u8(), glyphs.u8(), glyphs.u8(), glyphs.u8()];
  return [withSign(f, (b1 << 8) + b2), withSign(f >> 1, (b3 << 8) + b4)];
}

/** A growing byte buffer for glyph data. */
class Out {
  constructor() {
    this.bytes = new Uint8Array(1024);
    this.length = 0;
  }

  room(n) {
    if (this.length + n <= this.bytes.length) return;
    const grown = new Uint8Array(Math.max(this.bytes.length * 2, this.length + n));
    grown.set(this.bytes.subarray(0, this.length));
    this.bytes = grown;
  }

  u8(v) { this.room(1); this.bytes[this.length++] = v & 0xff; }

  u16(v) { this.u8(v >> 8); this.u8(v); }

  put(data) { this.room(data.length); this.bytes.set(data, this.length); this.length += data.length; }

  pad4() { while (this.length & 3) this.u8(0); }

  result() { return this.bytes.slice(0, this.length); }
}

/** A simple glyph in TrueType form: header, contour ends, instructions, flags, x and y. */
function writeSimpleGlyph(out, points, ends, bbox, instructions, overlap) {
  out.u16(ends.length);
  for (const v of bbox) out.u16(v);
  for (const e of ends) out.u16(e);
  out.u16(instructions.length);
  out.put(instructions);
  const flags = [];
  const xs = new Out();
  const ys = new Out();
  let [px, py] = [0, 0];
  points.forEach(([x, y, onCurve], k) => {
    let flag = (onCurve ? ON_CURVE : 0) | (k === 0 && overlap ? OVERLAP_SIMPLE : 0);
    const [dx, dy] = [x - px, y - py];
    if (dx === 0) flag |= X_SAME_OR_POSITIVE;
    else if (dx > -256 && dx < 256) { flag |= X_SHORT | (dx > 0 ? X_SAME_OR_POSITIVE : 0); xs.u8(Math.abs(dx)); }
    else xs.u16(dx & 0xffff);
    if (dy === 0) flag |= Y_SAME_OR_POSITIVE;
    else if (dy > -256 && dy < 256) { flag |= Y_SHORT | (dy > 0 ? Y_SAME_OR_POSITIVE : 0); ys.u8(Math.abs(dy)); }
    else ys.u16(dy & 0xffff);
    flags.push(flag);
    [px, py] = [x, y];
  });
  for (const f of flags) out.u8(f);
  out.put(xs.result());
  out.put(ys.result());
}

/** The component records of a composite glyph, copied as they are; whether instructions follow. */
function copyComponents(out, composites) {
  let instructions = false;
  for (;;) {
    const flags = composites.u16();
    out.u16(flags);
    out.put(composites.take(2 + ((flags & ARG_WORDS) ? 4 : 2)
      + ((flags & HAS_SCALE) ? 2 : (flags & HAS_XY_SCALE) ? 4 : (flags & HAS_2X2) ? 8 : 0)));
    if (flags & HAVE_INSTRUCTIONS) instructions = true;
    if (!(flags & MORE_COMPONENTS)) return instructions;
  }
}

/**
 * The transformed glyf table rebuilt: {glyf, loca (long offsets), xMins (for hmtx)}.
 */
function rebuildGlyf(data, offset, length) {
  const header = new Stream(data, offset, length, 'glyf header');
  header.u16(); // reserved
  const optionFlags = header.u16();
  const numGlyphs = header.u16();
  header.u16(); // the loca format of the source; the rebuilt loca is always long
  const sizes = Array.from({ length: 7 }, () => header.u32());
  let at = header.at;
  const streams = ['nContour', 'nPoints', 'flag', 'glyph', 'composite', 'bbox', 'instruction'].map((name, k) => {
    const s = new Stream(data, at, sizes[k], name);
    at += sizes[k];
    return s;
  });
  const [nContours, nPoints, flagStream, glyphs, composites, bboxes, instructions] = streams;
  const bitmapBytes = 4 * Math.floor((numGlyphs + 31) / 32);
  const bboxBitmap = bboxes.take(bitmapBytes);
  const overlapBitmap = optionFlags & 1 ? new Stream(data, at, bitmapBytes, 'overlap').take(bitmapBytes) : null;
  const bit = (bitmap, g) => !!(bitmap[g >> 3] & (0x80 >> (g & 7)));

  const out = new Out();
  const loca = new Uint8Array(4 * (numGlyphs + 1));
  const locaView = new DataView(loca.buffer);
  const xMins = new Int16Array(numGlyphs);
  for (let g = 0; g < numGlyphs; g++) {
    locaView.setUint32(4 * g, out.length);
    const contours = nContours.i16();
    const explicitBox = bit(bboxBitmap, g) ? [bboxes.i16(), bboxes.i16(), bboxes.i16(), bboxes.i16()] : null;
    if (contours === 0) {
      if (explicitBox) throw fontError('WOFF2 empty glyph with a bounding box');
      continue;
    }
    if (contours > 0) {
      const ends = [];
      let total = 0;
      for (let c = 0; c < contours; c++) {
        total += nPoints.u255();
        ends.push(total - 1);
      }
      const points = [];
      let [x, y] = [0, 0];
      for (let p = 0; p < total; p++) {
        const flag = flagStream.u8();
        const [dx, dy] = tripletDelta(flag, glyphs);
        x += dx;
        y += dy;
        points.push([x, y, !(flag & 0x80)]);
      }
      const code = instructions.take(glyphs.u255());
      const box = explicitBox || [
        Math.min(...points.map((p) => p[0])), Math.min(...points.map((p) => p[1])),
        Math.max(...points.map((p) => p[0])), Math.max(...points.map((p) => p[1])),
      ];
      writeSimpleGlyph(out, points, ends, box, code, overlapBitmap && bit(overlapBitmap, g));
      xMins[g] = box[0];
    } else {
      if (!explicitBox) throw fontError('WOFF2 composite glyph without a bounding box');
      out.u16(0xffff);
      for (const v of explicitBox) out.u16(v);
      if (copyComponents(out, composites)) {
        const n = glyphs.u255();
        out.u16(n);
        out.put(instructions.take(n));
      }
      xMins[g] = explicitBox[0];
    }
    out.pad4();
  }
  locaView.setUint32(4 * numGlyphs, out.length);
  return { glyf: out.result(), loca, xMins, numGlyphs };
}

/** The transformed hmtx table rebuilt, the left side bearings taken from the glyphs where left out. */
function rebuildHmtx(data, offset, length, numHMetrics, xMins) {
  const s = new Stream(data, offset, length, 'hmtx');
  const flags = s.u8();
  const numGlyphs = xMins.length;
  const advances = Array.from({ length: numHMetrics }, () => s.u16());
  const proportional = Array.from({ length: numHMetrics }, (_, g) => ((flags & 1) ? xMins[g] : s.i16()));
  const mono = Array.from({ length: numGlyphs - numHMetrics }, (_, k) => ((flags & 2) ? xMins[numHMetrics + k] : s.i16()));
  const out = new Out();
  for (let g = 0; g < numHMetrics; g++) {
    out.u16(advances[g]);
    out.u16(proportional[g] & 0xffff);
  }
  for (const lsb of mono) out.u16(lsb & 0xffff);
  return out.result();
}

/** TrueType (or CFF-flavoured OpenType) bytes of a WOFF2 font; throws "bad font: …". */
export function woff2ToSfnt(woff2) {
  const bytes = woff2 instanceof Uint8Array ? woff2 : new Uint8Array(woff2);
  if (bytes.length < 48 || String.fromCharCode(...bytes.subarray(0, 4)) !== 'wOF2') throw fontError('not WOFF2');
  let font;
  let data;
  try {
    font = fontkit.create(bytes);
    font._decompress(); // fontkit's WOFF2 reader: directory and Brotli
    data = new Uint8Array(font.stream.buffer);
  } catch (err) {
    throw fontError(`WOFF2 data unreadable (${err.message})`);
  }
  const { tables, flavor } = font.directory;
  if (flavor === 0x74746366) throw fontError('WOFF2 collections are not read');
  const table = (t) => data.subarray(t.offset, t.offset + (t.transformLength ?? t.length));
  const out = [];
  let glyf = null;
  if (tables.glyf && tables.glyf.transformed) {
    glyf = rebuildGlyf(data, tables.glyf.offset, tables.glyf.transformLength);
    out.push(['glyf', glyf.glyf], ['loca', glyf.loca]);
  }
  for (const [tag, t] of Object.entries(tables)) {
    if (glyf && (tag === 'glyf' || tag === 'loca')) continue;
    if (t.offset + (t.transformLength ?? t.length) > data.length) throw fontError(`WOFF2 table ${tag} outside the data`);
    if (tag === 'hmtx' && t.transformed) {
      if (!glyf || !tables.hhea) throw fontError('WOFF2 hmtx transformed without glyf');
      const hhea = table(tables.hhea);
      out.push([tag, rebuildHmtx(data, t.offset, t.transformLength, (hhea[34] << 8) | hhea[35], glyf.xMins)]);
    } else if (t.transformed) {
      throw fontError(`WOFF2 table ${tag} in an unknown transform`);
    } else if (tag === 'head' && glyf) {
      const head = table(t).slice();
      head[50] = 0; // the rebuilt loca has long offsets
      head[51] = 1;
      head.fill(0, 8, 12); // checksum adjustment, no longer valid
      out.push([tag, head]);
    } else {
      out.push([tag, table(t)]);
    }
  }
  const version = new Uint8Array(4);
  new DataView(version.buffer).setUint32(0, flavor);
  return writeFontFile(version, out);
}
