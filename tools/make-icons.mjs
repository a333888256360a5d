#!/usr/bin/env node
// Draws the application icon (a blue sheet with a white "T") as PNGs of the bundle sizes and
// as favicon.ico. Run by hand when the icon changes; the outputs are checked in.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

function crc32(buf) {
  let c, crc = 0xffffffff;
  for (let n = 0; n < buf.length; n++) {
    c = (crc ^ buf[n]) & 0xff;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type), data]);
  const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}

function png(size, pixel) {
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0;
    for (let x = 0; x < size; x++) raw.set(pixel(x / size, y / size), y * (size * 4 + 1) + 1 + x * 4);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0); ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; ihdr[9] = 6;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// Coordinates in the 32-unit grid of icon.svg.
function pixel(u, v) {
  const x = u * 32, y = v * 32;
  const inSheet = x >= 4 && x < 28 && y >= 2 && y < 30;
  const inT = (y >= 9 && y < 12 && x >= 10 && x < 22) || (x >= 14.5 && x < 17.5 && y >= 12 && y < 25);
  if (inT) return [255, 255, 255, 255];
  if (inSheet) return [0x2f, 0x6f, 0xdd, 255];
  return [0, 0, 0, 0];
}

function ico(pngBytes, size) {
  const head = Buffer.alloc(22);
  head.writeUInt16LE(0, 0); head.writeUInt16LE(1, 2); head.writeUInt16LE(1, 4);
  head[6] = size; head[7] = size; head.writeUInt16LE(1, 10); head.writeUInt16LE(32, 12);
  head.writeUInt32LE(pngBytes.length, 14); head.writeUInt32LE(22, 18);
  return Buffer.concat([head, pngBytes]);
}

const icons = path.join(root, 'icons');
fs.mkdirSync(icons, { recursive: true });
const p32 = png(32, pixel);
fs.writeFileSync(path.join(icons, '32x32.png'), p32);
fs.writeFileSync(path.join(icons, '128x128.png'), png(128, pixel));
fs.writeFileSync(path.join(icons, '128x128@2x.png'), png(256, pixel));
fs.writeFileSync(path.join(icons, 'icon.ico'), ico(p32, 32));
fs.writeFileSync(path.join(root, 'web', 'favicon.ico'), ico(p32, 32));
