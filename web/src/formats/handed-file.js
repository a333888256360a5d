// Files the desktop shell hands to the page arrive as bytes already in the page. Wrapping them in
// a web `File` would give them to the engine's blob store, in another process, and every read
// (even the 32 bytes the lock check looks at) would fetch them back: 640 ms for a 200 MB file,
// and a copy each time. A handed file offers the reading half of `File` on the bytes it holds.
//
// Its reads share the bytes instead of copying them: they must not be written to. Where the
// engine itself needs a blob (a picture decoder, an object URL), make one of the bytes.

export class HandedFile {
  constructor(bytes, name, dir) {
    this.bytes = bytes;
    this.name = String(name || '');
    this.type = '';
    this.lastModified = Date.now();
    if (dir) this._dir = dir;
  }

  get size() {
    return this.bytes.length;
  }

  /** The bytes' buffer itself when they fill it, else a copy of them. */
  async arrayBuffer() {
    const b = this.bytes;
    return b.byteOffset === 0 && b.byteLength === b.buffer.byteLength ? b.buffer : b.slice().buffer;
  }

  async text() {
    return new TextDecoder().decode(this.bytes);
  }

  /** A part of the file, as `Blob.slice` gives (negative positions count from the end). */
  slice(start = 0, end = this.bytes.length) {
    const at = (n) => (n < 0 ? Math.max(0, this.bytes.length + n) : Math.min(n, this.bytes.length));
    return new HandedFile(this.bytes.subarray(at(start), Math.max(at(start), at(end))), this.name);
  }
}
