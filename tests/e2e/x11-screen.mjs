// What the X server shows, read the way a person looks at the screen: windows with their frames,
// and the colour of a pixel in a window.
import { execFileSync } from 'node:child_process';

/** A window's client area on the screen, and whether it is mapped. */
export function clientGeometry(win) {
  const out = execFileSync('xwininfo', ['-id', String(win)], { encoding: 'utf8' });
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(out)[1]);
  return {
    x: num('Absolute upper-left X'), y: num('Absolute upper-left Y'),
    width: num('Width'), height: num('Height'), mapped: /Map State:\s+IsViewable/.test(out),
  };
}

/** The window with its window-manager frame (the outer rectangle a user drags). */
export function frameGeometry(win) {
  const g = clientGeometry(win);
  let [left, right, top, bottom] = [0, 0, 0, 0];
  try {
    const out = execFileSync('xprop', ['-id', String(win), '_NET_FRAME_EXTENTS'], { encoding: 'utf8' });
    const m = /=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/.exec(out);
    if (m) [left, right, top, bottom] = m.slice(1).map(Number);
  } catch {
    // no frame
  }
  return { x: g.x - left, y: g.y - top, width: g.width + left + right, height: g.height + top + bottom, mapped: g.mapped };
}

/** Moves the pointer to screen pixel (x, y). */
export function pointTo(x, y) {
  execFileSync('xdotool', ['mousemove', String(Math.round(x)), String(Math.round(y))]);
}

/**
 * The [r, g, b] of pixel (x, y) of a window's own content. Read from the window rather than the
 * root: the root's picture leaves windows of another visual (popups) black.
 */
export function windowPixel(win, x, y) {
  return pixelOfDump(execFileSync('xwd', ['-id', String(win), '-silent'], { maxBuffer: 1 << 28 }), x, y);
}

/** The [r, g, b] of pixel (x, y) of a window dump in xwd's format. */
export function pixelOfDump(dump, x, y) {
  const field = (i) => dump.readUInt32BE(i * 4);
  const headerSize = field(0);
  const [width, height] = [field(4), field(5)];
  const lsbFirst = field(7) === 0;
  const bitsPerPixel = field(11);
  const bytesPerLine = field(12);
  const masks = [field(14), field(15), field(16)];
  const colours = field(19);
  const size = bitsPerPixel / 8;
  if (size !== 3 && size !== 4) throw new Error(`a screen of ${bitsPerPixel} bits per pixel`);
  if (x < 0 || y < 0 || x >= width || y >= height) throw new Error(`(${x}, ${y}) is off the screen`);
  const at = headerSize + colours * 12 + y * bytesPerLine + x * size;
  const pixel = lsbFirst ? dump.readUIntLE(at, size) : dump.readUIntBE(at, size);
  return masks.map((mask) => {
    const shift = Math.log2(mask & -mask);
    return (pixel & mask) >>> shift;
  });
}
