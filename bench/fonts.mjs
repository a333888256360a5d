#!/usr/bin/env node
// Font list figures of the real program, run by hand: `bash tools/with-display.sh node bench/fonts.mjs`.
// Prints the time of the first `system_fonts` call (the list is built then) and of a later one on
// this machine's font set, and the time of `font_bytes` for a 15 MB font, all measured in the page.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startTarvo } from '../tests/e2e/harness.mjs';
import { report } from './report.mjs';

const RUNS = Number(process.env.RUNS || 5);
const BIG_FONT_BYTES = 15 * 1024 * 1024;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Milliseconds of one command call made in the page, and the size of its answer. */
function timeCall(t, command, args) {
  return t.execAsync(async (command, args) => {
    const start = performance.now();
    const res = await fetch('tarvo-ipc://localhost/' + command, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(args),
    });
    const body = await res.arrayBuffer();
    if (!res.ok) throw new Error(new TextDecoder().decode(body));
    return { ms: performance.now() - start, bytes: body.byteLength };
  }, command, args);
}

/**
 * A TrueType font of `size` bytes: an installed font with a table of padding added, which every
 * font reader skips, so the face stays the same and only the file grows.
 */
function paddedFont(source, size) {
  const font = fs.readFileSync(source);
  const tables = font.readUInt16BE(4);
  const records = [];
  for (let i = 0; i < tables; i++) {
    const at = 12 + 16 * i;
    records.push({ tag: font.toString('latin1', at, at + 4), sum: font.readUInt32BE(at + 4), offset: font.readUInt32BE(at + 8), length: font.readUInt32BE(at + 12) });
  }
  const headerSize = 12 + 16 * (tables + 1);
  const padLength = Math.max(0, size - font.length - 16);
  records.push({ tag: 'zpad', sum: 0, data: Buffer.alloc(padLength) });
  records.sort((a, b) => (a.tag < b.tag ? -1 : 1));  // table records are sorted by tag
  const chunks = [];
  let offset = headerSize;
  const header = Buffer.alloc(headerSize);
  font.copy(header, 0, 0, 12);
  header.writeUInt16BE(tables + 1, 4);
  records.forEach((r, i) => {
    const data = r.data || font.subarray(r.offset, r.offset + r.length);
    const at = 12 + 16 * i;
    header.write(r.tag, at, 'latin1');
    header.writeUInt32BE(r.sum, at + 4);
    header.writeUInt32BE(offset, at + 8);
    header.writeUInt32BE(data.length, at + 12);
    const padded = Buffer.concat([data, Buffer.alloc((4 - (data.length % 4)) % 4)]);
    chunks.push(padded);
    offset += padded.length;
  });
  return Buffer.concat([header, ...chunks]);
}

async function listFigures() {
  const t = await startTarvo();
  try {
    const first = await timeCall(t, 'system_fonts', {});
    const later = await timeCall(t, 'system_fonts', {});
    const count = (await t.execAsync(async () => (await (await fetch('tarvo-ipc://localhost/system_fonts', {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: '{}',
    })).json()).length));
    return { first: first.ms, later: later.ms, count, jsonBytes: first.bytes };
  } finally {
    await t.close();
  }
}

async function bigFontFigures(dir) {
  const t = await startTarvo({ env: { FONTCONFIG_FILE: path.join(dir, 'fonts.conf') } });
  try {
    await timeCall(t, 'system_fonts', {});
    const times = [];
    let bytes = 0;
    for (let i = 0; i < 3; i++) {
      const call = await timeCall(t, 'font_bytes', { id: 0 });
      times.push(call.ms);
      bytes = call.bytes;
    }
    return { ms: median(times), bytes };
  } finally {
    await t.close();
  }
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-bench-fonts-'));
try {
  fs.mkdirSync(path.join(dir, 'fonts'));
  fs.writeFileSync(path.join(dir, 'fonts', 'Big.ttf'), paddedFont('/usr/share/fonts/truetype/nanum/NanumGothic.ttf', BIG_FONT_BYTES));
  fs.writeFileSync(path.join(dir, 'fonts.conf'),
    `<?xml version="1.0"?>\n<fontconfig><dir>${path.join(dir, 'fonts')}</dir><cachedir>${path.join(dir, 'cache')}</cachedir></fontconfig>\n`);

  const lists = [];
  for (let i = 0; i < RUNS; i++) lists.push(await listFigures());
  const { count, jsonBytes } = lists[0];
  console.log(`font list: ${count} faces, ${(jsonBytes / 1024).toFixed(0)} KiB of JSON`);
  console.log(`first system_fonts call (builds the list): median ${median(lists.map((l) => l.first)).toFixed(1)} ms over ${RUNS} starts`);
  console.log(`later system_fonts call: median ${median(lists.map((l) => l.later)).toFixed(1)} ms`);
  const big = await bigFontFigures(dir);
  console.log(`font_bytes of a ${(big.bytes / 1048576).toFixed(1)} MiB font: median ${big.ms.toFixed(1)} ms`);
  report({ what: `first system_fonts call (${count} faces)`, value: median(lists.map((l) => l.first)), unit: 'ms' });
  report({ what: 'later system_fonts call', value: median(lists.map((l) => l.later)), unit: 'ms' });
  report({ what: `font_bytes of a ${(big.bytes / 1048576).toFixed(0)} MiB font`, value: big.ms, unit: 'ms' });
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
