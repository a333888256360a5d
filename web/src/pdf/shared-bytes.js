// Versions of one document that grow by appending (incremental updates) kept in one buffer:
// each version is a view of its first bytes, so undo steps share what the versions have in
// common instead of each holding a copy. The buffer is made with room to spare; memory the
// engine hands out for it is committed only when written, so the room costs nothing until used.

// Room made for later versions beyond the bytes of the first: as much again, at least this.
const MIN_ROOM = 16 * 1024 * 1024;

// Buffers made here; no other buffer is ever written into.
const ours = new WeakSet();

function roomyBuffer(length) {
  for (const capacity of [length + Math.max(MIN_ROOM, length), length]) {
    try {
      const buffer = new ArrayBuffer(capacity);
      ours.add(buffer);
      return buffer;
    } catch {
      // too large to reserve room: try without
    }
  }
  throw new RangeError('not enough memory for ' + length + ' bytes');
}

/**
 * `base` followed by `tail`, as a new view. When `base` is the start of a buffer made here with
 * room after it, and no version that is still needed goes past it (`liveEnd`, the end of the
 * longest such view of that buffer, is base's own length), `tail` is written into that room and
 * `base` is not copied; bytes of versions beyond `base` (undone ones) are written over.
 */
export function appendBytes(base, tail, liveEnd = base.length) {
  const buffer = base.buffer;
  const length = base.length + tail.length;
  if (ours.has(buffer) && base.byteOffset === 0 && liveEnd <= base.length && buffer.byteLength >= length) {
    const out = new Uint8Array(buffer, 0, length);
    out.set(tail, base.length);
    return out;
  }
  const out = new Uint8Array(roomyBuffer(length), 0, length);
  out.set(base, 0);
  out.set(tail, base.length);
  return out;
}

/** `bytes` in a buffer made here with room after them (the same array when they are). */
export function growable(bytes) {
  if (ours.has(bytes.buffer) && bytes.byteOffset === 0) return bytes;
  const out = new Uint8Array(roomyBuffer(bytes.length), 0, bytes.length);
  out.set(bytes, 0);
  return out;
}

/** The end of the longest of `views` that share `bytes`'s buffer (at least bytes's own end). */
export function liveEndOf(bytes, views) {
  let end = bytes.byteOffset + bytes.length;
  for (const v of views) {
    if (v && v.buffer === bytes.buffer) end = Math.max(end, v.byteOffset + v.length);
  }
  return end;
}
