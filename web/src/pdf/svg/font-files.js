// Reading font files of this computer: faces out of TrueType collections, and whether a face
// may be embedded. Every offset is checked against the file, since these are outside files.

function tag(bytes, at) {
  return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
}

/** Table records of the sfnt directory at `at`: [{tag, offset, length}], all inside the file. */
function tableRecords(bytes, view, at) {
  if (at + 12 > bytes.length) throw new Error('bad font: directory outside the file');
  const count = view.getUint16(at + 4);
  if (at + 12 + 16 * count > bytes.length) throw new Error('bad font: directory cut off');
  const out = [];
  for (let k = 0; k < count; k++) {
    const rec = at + 12 + 16 * k;
    const offset = view.getUint32(rec + 8);
    const length = view.getUint32(rec + 12);
    if (offset + length > bytes.length) throw new Error('bad font: table outside the file');
    out.push({ tag: tag(bytes, rec), offset, length });
  }
  return out;
}

const viewOf = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

export const isCollection = (bytes) => bytes.length >= 12 && tag(bytes, 0) === 'ttcf';

/** Offsets of the faces' table directories in a collection. */
export function collectionOffsets(bytes) {
  const view = viewOf(bytes);
  const count = view.getUint32(8);
  if (12 + 4 * count > bytes.length) throw new Error('bad font: collection header cut off');
  return Array.from({ length: count }, (_, k) => view.getUint32(12 + 4 * k));
}

/**
 * The face whose directory starts at `at` as a standalone font: the 12-byte header, a record
 * per table with new offsets, the tables in record order, each padded to 4 bytes.
 */
export function standaloneFace(bytes, at) {
  const records = tableRecords(bytes, viewOf(bytes), at);
  const pad4 = (n) => (n + 3) & ~3;
  const size = 12 + 16 * records.length + records.reduce((s, r) => s + pad4(r.length), 0);
  const out = new Uint8Array(size);
  const view = viewOf(out);
  out.set(bytes.subarray(at, at + 12), 0);
  let offset = 12 + 16 * records.length;
  records.forEach((r, k) => {
    const rec = 12 + 16 * k;
    out.set(bytes.subarray(at + 12 + 16 * k, at + 12 + 16 * k + 8), rec); // tag and checksum
    view.setUint32(rec + 8, offset);
    view.setUint32(rec + 12, r.length);
    out.set(bytes.subarray(r.offset, r.offset + r.length), offset);
    offset += pad4(r.length);
  });
  return out;
}

/**
 * Why a standalone face cannot be embedded, or '' when it can: it needs TrueType outlines
 * (glyf and loca), and its OS/2 fsType must allow embedding (not the restricted licence 2 in
 * the low four bits, not bitmap-only 0x0200).
 */
export function embeddingRefusal(bytes) {
  const view = viewOf(bytes);
  const tables = new Map(tableRecords(bytes, view, 0).map((r) => [r.tag, r]));
  if (!tables.has('glyf') || !tables.has('loca')) return 'no TrueType outlines';
  const os2 = tables.get('OS/2');
  if (os2 && os2.length >= 10) {
    const fsType = view.getUint16(os2.offset + 8);
    if ((fsType & 0xf) === 2) return 'its licence forbids embedding';
    if (fsType & 0x0200) return 'its licence allows bitmaps only';
  }
  return '';
}
