// Hollowing a TrueType font: every glyph id keeps its place (so cmap, hmtx and any glyph id a
// writer chose stay valid), but only the outlines of the glyphs asked for remain. The file then
// grows a PDF by the glyphs used, not by the whole font. The same code later reads fonts of this
// computer, so every offset is checked against its table: a damaged font fails with a clear error
// or loses the damaged glyph, it never reads past a table or loops.

// Layout and rendering-hint tables a hollowed font cannot use consistently (they name glyphs whose
// outlines may be gone, or sign the original bytes), and the hinting tool's source tables (TSI*),
// which no renderer reads: in Debian's NanumGothic they are 360 KB, more than half of a hollow font.
export const HOLLOW_DROP = new Set(['DSIG', 'GSUB', 'GPOS', 'GDEF', 'kern', 'morx', 'hdmx', 'LTSH', 'VDMX',
  'JSTF', 'BASE', 'vhea', 'vmtx', 'TSI0', 'TSI1', 'TSI2', 'TSI3', 'TSI5']);

// Composite glyph component flags.
export const ARG_WORDS = 0x0001;
export const HAS_SCALE = 0x0008;
export const MORE_COMPONENTS = 0x0020;
export const HAS_XY_SCALE = 0x0040;
export const HAS_2X2 = 0x0080;

export function fontError(what) {
  return new Error(`bad font: ${what}`);
}

/** The table directory: tag → {offset, length}, every table inside the file. */
export function readFontTables(bytes, view) {
  if (bytes.length < 12) throw fontError('too short');
  const count = view.getUint16(4);
  if (12 + 16 * count > bytes.length) throw fontError('table directory cut off');
  const tables = new Map();
  for (let k = 0; k < count; k++) {
    const rec = 12 + 16 * k;
    const tag = String.fromCharCode(bytes[rec], bytes[rec + 1], bytes[rec + 2], bytes[rec + 3]);
    const offset = view.getUint32(rec + 8);
    const length = view.getUint32(rec + 12);
    if (offset + length > bytes.length) throw fontError(`table ${tag} outside the file`);
    tables.set(tag, { offset, length });
  }
  return tables;
}

/** Glyph g's byte range inside glyf, or null when loca points outside glyf or runs backwards. */
export function glyphRanges(view, loca, glyf, n, longLoca) {
  const entry = longLoca ? 4 : 2;
  if (loca.length < (n + 1) * entry) throw fontError('loca shorter than the glyph count');
  const at = (g) => (longLoca ? view.getUint32(loca.offset + 4 * g) : view.getUint16(loca.offset + 2 * g) * 2);
  const ranges = new Array(n);
  for (let g = 0; g < n; g++) {
    const start = at(g);
    const end = at(g + 1);
    ranges[g] = start <= end && end <= glyf.length ? { start, end } : null;
  }
  return ranges;
}

/** Component glyph ids of a composite glyph (none for a simple one); stops at the glyph's end. */
export function glyphComponents(view, glyfOffset, range) {
  const out = [];
  if (!range || range.end - range.start < 10) return out;
  const base = glyfOffset + range.start;
  const end = glyfOffset + range.end;
  if (view.getInt16(base) >= 0) return out;
  let p = base + 10;
  for (;;) {
    if (p + 4 > end) break;
    const flags = view.getUint16(p);
    out.push(view.getUint16(p + 2));
    p += 4 + ((flags & ARG_WORDS) ? 4 : 2);
    if (flags & HAS_SCALE) p += 2;
    else if (flags & HAS_XY_SCALE) p += 4;
    else if (flags & HAS_2X2) p += 8;
    if (!(flags & MORE_COMPONENTS)) break;
  }
  return out;
}

/** Glyph 0, the wanted ids below n and, transitively, the parts of kept composites. */
export function keptGlyphs(view, glyfOffset, ranges, wanted) {
  const n = ranges.length;
  const kept = new Set();
  const queue = [0];
  for (const g of wanted) if (Number.isInteger(g) && g >= 0 && g < n) queue.push(g);
  while (queue.length) {
    const g = queue.pop();
    if (kept.has(g)) continue; // also what stops a composite that contains itself
    kept.add(g);
    for (const c of glyphComponents(view, glyfOffset, ranges[g])) if (c < n && !kept.has(c)) queue.push(c);
  }
  return kept;
}

export function pad4(n) {
  return (n + 3) & ~3;
}

/** Sum of a table's 32-bit big-endian words, the last one zero-padded, modulo 2^32. */
export function tableChecksum(data) {
  let sum = 0;
  const full = data.length & ~3;
  for (let i = 0; i < full; i += 4) {
    sum = (sum + ((data[i] << 24) | (data[i + 1] << 16) | (data[i + 2] << 8) | data[i + 3])) >>> 0;
  }
  if (full < data.length) {
    let last = 0;
    for (let i = 0; i < 4; i++) last = (last << 8) | (full + i < data.length ? data[full + i] : 0);
    sum = (sum + (last >>> 0)) >>> 0;
  }
  return sum;
}

export function buildGlyfLoca(bytes, glyfOffset, ranges, kept) {
  const n = ranges.length;
  let size = 0;
  for (let g = 0; g < n; g++) if (kept.has(g) && ranges[g]) size += pad4(ranges[g].end - ranges[g].start);
  const glyf = new Uint8Array(size);
  const loca = new Uint8Array(4 * (n + 1));
  const locaView = new DataView(loca.buffer);
  let at = 0;
  for (let g = 0; g < n; g++) {
    locaView.setUint32(4 * g, at);
    const r = ranges[g];
    if (!kept.has(g) || !r) continue;
    glyf.set(bytes.subarray(glyfOffset + r.start, glyfOffset + r.end), at);
    at += pad4(r.end - r.start);
  }
  locaView.setUint32(4 * n, at);
  return { glyf, loca };
}

/** Writes a font file from [tag, bytes] pairs: directory sorted by tag, 4-byte aligned tables. */
export function writeFontFile(version, tables) {
  const sorted = [...tables].sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  const count = sorted.length;
  let e = 0;
  while ((2 << e) <= count) e++;
  const searchRange = 16 * (1 << e);
  let size = 12 + 16 * count;
  for (const [, data] of sorted) size += pad4(data.length);
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  out.set(version, 0);
  view.setUint16(4, count);
  view.setUint16(6, searchRange);
  view.setUint16(8, e);
  view.setUint16(10, count * 16 - searchRange);
  let at = 12 + 16 * count;
  sorted.forEach(([tag, data], k) => {
    const rec = 12 + 16 * k;
    for (let i = 0; i < 4; i++) out[rec + i] = tag.charCodeAt(i);
    view.setUint32(rec + 4, tableChecksum(data));
    view.setUint32(rec + 8, at);
    view.setUint32(rec + 12, data.length);
    out.set(data, at);
    at += pad4(data.length);
  });
  return out;
}

/**
 * Font bytes with only the outlines of `keep` (a set or list of glyph ids) and their composite
 * parts left; glyph ids, cmap and metrics unchanged. A font without glyf/loca (CFF) comes back
 * as it is. Throws "bad font: …" for a file whose tables do not fit.
 */
export function hollowFont(fontBytes, keep) {
  const bytes = fontBytes instanceof Uint8Array ? fontBytes : new Uint8Array(fontBytes);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tables = readFontTables(bytes, view);
  const glyf = tables.get('glyf');
  const loca = tables.get('loca');
  if (!glyf || !loca) return bytes;
  const maxp = tables.get('maxp');
  const head = tables.get('head');
  if (!maxp || maxp.length < 6) throw fontError('maxp missing or short');
  if (!head || head.length < 54) throw fontError('head missing or short');
  const n = view.getUint16(maxp.offset + 4);
  const longLoca = view.getInt16(head.offset + 50) === 1;
  const ranges = glyphRanges(view, loca, glyf, n, longLoca);
  const kept = keptGlyphs(view, glyf.offset, ranges, keep);
  const rebuilt = buildGlyfLoca(bytes, glyf.offset, ranges, kept);

  const slice = (t) => bytes.slice(t.offset, t.offset + t.length);
  const newHead = slice(head);
  const headView = new DataView(newHead.buffer);
  headView.setUint32(8, 0);
  headView.setInt16(50, 1);

  const out = [];
  for (const [tag, t] of tables) {
    if (HOLLOW_DROP.has(tag)) continue;
    if (tag === 'glyf') out.push([tag, rebuilt.glyf]);
    else if (tag === 'loca') out.push([tag, rebuilt.loca]);
    else if (tag === 'head') out.push([tag, newHead]);
    else if (tag === 'post') out.push([tag, postVersion3(slice(t))]);
    else out.push([tag, slice(t)]);
  }
  return writeFontFile(bytes.subarray(0, 4), out);
}

/** The post table's 32-byte header with version 3.0: no glyph names to go stale. */
export function postVersion3(post) {
  const out = new Uint8Array(32);
  out.set(post.subarray(0, 32));
  new DataView(out.buffer).setUint32(0, 0x00030000);
  return out;
}
