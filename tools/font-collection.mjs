// Takes one face out of a TrueType/OpenType collection (.ttc) as a standalone font file: the
// face's 12-byte header, one 16-byte table record per table with new offsets, then the tables
// in record order, each padded to 4 bytes.

function postscriptNameOf(view, bytes, faceOffset) {
  const numTables = view.getUint16(faceOffset + 4);
  for (let i = 0; i < numTables; i++) {
    const rec = faceOffset + 12 + i * 16;
    if (String.fromCharCode(...bytes.subarray(rec, rec + 4)) !== 'name') continue;
    const table = view.getUint32(rec + 8);
    const count = view.getUint16(table + 2);
    const strings = table + view.getUint16(table + 4);
    for (let n = 0; n < count; n++) {
      const r = table + 6 + n * 12;
      if (view.getUint16(r + 6) !== 6) continue;
      const platform = view.getUint16(r);
      const length = view.getUint16(r + 8);
      const start = strings + view.getUint16(r + 10);
      if (platform === 3 || platform === 0) {
        let s = '';
        for (let k = 0; k < length; k += 2) s += String.fromCharCode(view.getUint16(start + k));
        return s;
      }
      if (platform === 1) return String.fromCharCode(...bytes.subarray(start, start + length));
    }
  }
  return null;
}

/** The face named `postscriptName` of collection `bytes`, as a standalone font. */
export function faceFromCollection(bytes, postscriptName) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (String.fromCharCode(...bytes.subarray(0, 4)) !== 'ttcf') throw new Error('not a font collection');
  const faces = view.getUint32(8);
  for (let f = 0; f < faces; f++) {
    const at = view.getUint32(12 + f * 4);
    if (postscriptNameOf(view, bytes, at) !== postscriptName) continue;
    const numTables = view.getUint16(at + 4);
    const records = [];
    let size = 12 + numTables * 16;
    for (let i = 0; i < numTables; i++) {
      const rec = at + 12 + i * 16;
      const length = view.getUint32(rec + 12);
      records.push({ rec, offset: view.getUint32(rec + 8), length, newOffset: size });
      size += (length + 3) & ~3;
    }
    const out = new Uint8Array(size);
    const outView = new DataView(out.buffer);
    out.set(bytes.subarray(at, at + 12), 0);
    records.forEach((r, i) => {
      out.set(bytes.subarray(r.rec, r.rec + 16), 12 + i * 16);
      outView.setUint32(12 + i * 16 + 8, r.newOffset);
      out.set(bytes.subarray(r.offset, r.offset + r.length), r.newOffset);
    });
    return out;
  }
  throw new Error(`no face ${postscriptName} in the collection`);
}
