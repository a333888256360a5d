// Fonts for written text: the WinAnsi test, the choice of font per weight, the Korean font's
// download and parser loading, and the hollowing of TrueType fonts (with damaged inputs).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { pageContext } from './page-context.mjs';

const require = createRequire(import.meta.url);
const fontkit = require('@pdf-lib/fontkit');
const NANUM_DIR = '/usr/share/fonts/truetype/nanum';
const NANUM = fs.readFileSync(path.join(NANUM_DIR, 'NanumGothic.ttf'));
const NANUM_FILES = { 'vendor/fonts/NanumGothic.ttf': 'NanumGothic.ttf', 'vendor/fonts/NanumGothicBold.ttf': 'NanumGothicBold.ttf' };

/** A fetch that serves the Korean fonts from the system, answering `failures` 404s first. */
function fontFetch(failures = 0) {
  const calls = [];
  const fetch = async (url) => {
    calls.push(url);
    if (calls.length <= failures) return { ok: false, status: 404 };
    const bytes = fs.readFileSync(path.join(NANUM_DIR, NANUM_FILES[url]));
    return { ok: true, status: 200, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) };
  };
  return { fetch, calls };
}

function fontContext({ failures = 0, withParser = true, embedAll = false } = {}) {
  const toasts = [];
  const net = fontFetch(failures);
  const globals = {
    fetch: net.fetch,
    // pdf-lib lives in the test's realm: the page's byte arrays must be of the same kind.
    Uint8Array, ArrayBuffer, DataView,
  };
  if (withParser) globals.fontkit = fontkit;
  const ctx = pageContext({ html: '<html><head></head><body></body></html>', globals });
  ctx.state.embedAll = embedAll;
  ctx.bus.on('toast', (m) => toasts.push(m));
  return { ctx, toasts, calls: net.calls };
}

/** Reads a font's table directory independently of the code under test. */
function directory(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const count = view.getUint16(4);
  const tables = [];
  for (let k = 0; k < count; k++) {
    const rec = 12 + 16 * k;
    tables.push({
      tag: String.fromCharCode(...bytes.subarray(rec, rec + 4)),
      checksum: view.getUint32(rec + 4), offset: view.getUint32(rec + 8), length: view.getUint32(rec + 12),
    });
  }
  return { count, searchRange: view.getUint16(6), entrySelector: view.getUint16(8), rangeShift: view.getUint16(10), tables };
}

function checksum(bytes) {
  const padded = new Uint8Array((bytes.length + 3) & ~3);
  padded.set(bytes);
  const view = new DataView(padded.buffer);
  let sum = 0;
  for (let i = 0; i < padded.length; i += 4) sum = (sum + view.getUint32(i)) >>> 0;
  return sum;
}

function svgOf(font, id) {
  return font.getGlyph(id).path.toSVG();
}

// Ids of the first composite glyphs of a font with their components, read straight from glyf.
function compositeGlyphs(bytes, limit) {
  const dir = directory(bytes);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const table = (tag) => dir.tables.find((t) => t.tag === tag);
  const loca = table('loca');
  const glyf = table('glyf');
  const found = [];
  for (let id = 0; id < loca.length / 4 - 1 && found.length < limit; id++) {
    const start = glyf.offset + view.getUint32(loca.offset + 4 * id);
    if (view.getUint32(loca.offset + 4 * id + 4) - view.getUint32(loca.offset + 4 * id) < 10) continue;
    if (view.getInt16(start) >= 0) continue;
    const parts = [];
    for (let p = start + 10, flags = 0x20; flags & 0x20;) {
      flags = view.getUint16(p);
      parts.push(view.getUint16(p + 2));
      p += 4 + (flags & 1 ? 4 : 2) + (flags & 8 ? 2 : flags & 0x40 ? 4 : flags & 0x80 ? 8 : 0);
    }
    found.push({ id, parts });
  }
  return found;
}

test('needsCjk is false exactly for WinAnsi texts', () => {
  const { ctx } = fontContext();
  const cases = [
    [['Hello, world'], false],
    [['Price 5 €', 'a – b — c', '“quoted” ‘single’', 'wait…', 'Œuvre š ž ƒ ˆ ˜ ™ ‰ † ‡ • ‹ ›'], false],
    [['', null, undefined], false],
    [['Tarvo', '안'], true],
    [['→ arrow'], true],
    [['Ā macron'], true],
    [['emoji 😀'], true],
  ];
  for (const [texts, want] of cases) assert.equal(ctx.needsCjk(texts), want, JSON.stringify(texts));
});

test('docFonts picks Helvetica for WinAnsi texts and NanumGothic for Hangul, per weight', async () => {
  const cases = [
    { reg: ['Plain text', '€ 12 – 14'], bold: ['Bold “Heading”'], embedAll: false, want: ['Helvetica', 'Helvetica-Bold'] },
    { reg: ['한글 본문'], bold: ['Latin heading'], embedAll: false, want: ['NanumGothic', 'Helvetica-Bold'] },
    { reg: ['Latin'], bold: ['굵은 제목'], embedAll: false, want: ['Helvetica', 'NanumGothicBold'] },
    { reg: ['Latin only'], bold: ['Latin only'], embedAll: true, want: ['NanumGothic', 'NanumGothicBold'] },
  ];
  for (const c of cases) {
    const { ctx } = fontContext({ embedAll: c.embedAll });
    const doc = await ctx.PDFLib.PDFDocument.create();
    const fonts = await ctx.docFonts(doc, c.reg, c.bold);
    assert.deepEqual([fonts.reg.name, fonts.bold.name].map((n) => n.replace(/^[A-Z]{6}\+/, '')), c.want, JSON.stringify(c));
  }
});

test('embedCjk downloads again after a failed download and loads each kind once', async () => {
  const { ctx, calls } = fontContext({ failures: 1 });
  const doc = await ctx.PDFLib.PDFDocument.create();
  await assert.rejects(ctx.embedCjk(doc, 'reg', ['한']), { message: 'Korean font download failed (HTTP 404)' });
  await ctx.embedCjk(doc, 'reg', ['한']);
  await ctx.embedCjk(doc, 'reg', ['글']);
  assert.deepEqual(calls, ['vendor/fonts/NanumGothic.ttf', 'vendor/fonts/NanumGothic.ttf']);
});

test('the font parser script is loaded on first use with a notice, and a failed load is retried', async () => {
  const { ctx, toasts } = fontContext({ withParser: false });
  const doc = await ctx.PDFLib.PDFDocument.create();
  const head = ctx.document.head;

  const first = ctx.embedCjk(doc, 'reg', ['한']);
  const failed = head.querySelector('script');
  assert.equal(failed.getAttribute('src'), 'vendor/fontkit.umd.min.js');
  failed.onerror();
  await assert.rejects(first, { message: "couldn't load fontkit.umd.min.js" });
  assert.equal(head.querySelector('script'), null, 'the failed script element is removed');

  const second = ctx.embedCjk(doc, 'reg', ['한']);
  const loaded = head.querySelector('script');
  assert.ok(loaded, 'a second use loads the script again');
  ctx.fontkit = fontkit;
  loaded.onload();
  const font = await second;
  assert.match(font.name, /NanumGothic/);
  assert.deepEqual(toasts, ['Loading the Korean font…', 'Loading the Korean font…']);
});

test('hollowFont keeps glyph ids and kept outlines, empties the rest and shrinks the font', (t) => {
  const { ctx } = fontContext();
  const source = fontkit.create(NANUM);
  const text = '타르보 문서';
  const keepIds = [...text].map((ch) => source.glyphForCodePoint(ch.codePointAt(0)).id);
  const composites = compositeGlyphs(NANUM, 3);
  assert.ok(composites.length > 0, 'NanumGothic has composite glyphs');
  const keep = new Set([...keepIds, ...composites.map((c) => c.id)]);
  const out = ctx.hollowFont(new Uint8Array(NANUM), keep);
  const hollow = fontkit.create(Buffer.from(out));

  assert.equal(hollow.numGlyphs, source.numGlyphs);
  assert.ok(out.length < NANUM.length / 4, `hollowed size ${out.length} of ${NANUM.length}`);
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    assert.equal(hollow.glyphForCodePoint(cp).id, source.glyphForCodePoint(cp).id, `cmap of ${ch}`);
  }
  for (const id of keep) assert.equal(svgOf(hollow, id), svgOf(source, id), `outline of glyph ${id}`);
  for (const { id, parts } of composites) {
    for (const part of parts) assert.equal(svgOf(hollow, part), svgOf(source, part), `part ${part} of composite ${id}`);
  }
  const dropped = source.glyphForCodePoint('힣'.codePointAt(0)).id;
  assert.notEqual(svgOf(source, dropped), '');
  assert.equal(svgOf(hollow, dropped), '', 'a glyph not asked for has no outline');
  t.diagnostic(`hollowed NanumGothic: ${out.length} of ${NANUM.length} bytes`);
});

test('a hollowed font has a valid table directory and the listed tables dropped', () => {
  const { ctx } = fontContext();
  const out = ctx.hollowFont(new Uint8Array(NANUM), new Set([5, 6, 7]));
  const dir = directory(out);
  const e = Math.floor(Math.log2(dir.count));
  assert.equal(dir.entrySelector, e);
  assert.equal(dir.searchRange, 16 * 2 ** e);
  assert.equal(dir.rangeShift, dir.count * 16 - dir.searchRange);
  const tags = dir.tables.map((t) => t.tag);
  assert.deepEqual(tags, [...tags].sort(), 'records sorted by tag');
  for (const tag of ['kern', 'TSI0', 'TSI1', 'TSI2', 'TSI3', 'TSI5']) assert.ok(!tags.includes(tag), `${tag} dropped`);
  for (const tag of ['cmap', 'hmtx', 'hhea', 'maxp', 'name', 'OS/2', 'glyf', 'loca', 'head', 'post']) assert.ok(tags.includes(tag), tag);
  let end = 12 + 16 * dir.count;
  for (const t of dir.tables) {
    assert.equal(t.offset % 4, 0, `${t.tag} aligned`);
    assert.ok(t.offset >= end, `${t.tag} does not overlap the previous table`);
    end = t.offset + t.length;
    assert.equal(t.checksum, checksum(out.subarray(t.offset, t.offset + t.length)), `${t.tag} checksum`);
  }
  const table = (tag) => { const t = dir.tables.find((x) => x.tag === tag); return new DataView(out.buffer, out.byteOffset + t.offset, t.length); };
  assert.equal(table('head').getInt16(50), 1, 'long loca');
  assert.equal(table('head').getUint32(8), 0, 'checksum adjustment cleared');
  assert.equal(table('post').getUint32(0), 0x00030000, 'post 3.0');
  assert.equal(table('post').byteLength, 32);
  assert.equal(table('loca').byteLength, 4 * (fontkit.create(NANUM).numGlyphs + 1));
});

test('a font without glyf and loca (CFF) passes through unchanged', () => {
  const { ctx } = fontContext();
  const font = new Uint8Array(12 + 16 + 8);
  const view = new DataView(font.buffer);
  view.setUint32(0, 0x4f54544f); // 'OTTO'
  view.setUint16(4, 1);
  font.set([0x43, 0x46, 0x46, 0x20], 12);
  view.setUint32(12 + 8, 28);
  view.setUint32(12 + 12, 8);
  assert.equal(ctx.hollowFont(font, new Set([1])), font);
});

/** A tiny TrueType font with the given glyph programs (byte arrays), long loca. */
function tinyFont(glyphs, { locaShift = 0 } = {}) {
  const glyf = new Uint8Array(glyphs.reduce((n, g) => n + g.length, 0));
  const loca = new Uint8Array(4 * (glyphs.length + 1));
  const lv = new DataView(loca.buffer);
  let at = 0;
  glyphs.forEach((g, i) => { lv.setUint32(4 * i, at); glyf.set(g, at); at += g.length; });
  lv.setUint32(4 * glyphs.length, at + locaShift);
  const head = new Uint8Array(54);
  new DataView(head.buffer).setInt16(50, 1);
  const maxp = new Uint8Array(6);
  new DataView(maxp.buffer).setUint16(4, glyphs.length);
  const tables = [['glyf', glyf], ['head', head], ['loca', loca], ['maxp', maxp], ['name', new Uint8Array(0)]];
  let size = 12 + 16 * tables.length;
  const offsets = tables.map(([, d]) => { const o = size; size += (d.length + 3) & ~3; return o; });
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  view.setUint32(0, 0x00010000);
  view.setUint16(4, tables.length);
  tables.forEach(([tag, d], k) => {
    const rec = 12 + 16 * k;
    for (let i = 0; i < 4; i++) out[rec + i] = tag.charCodeAt(i);
    view.setUint32(rec + 8, offsets[k]);
    view.setUint32(rec + 12, d.length);
    out.set(d, offsets[k]);
  });
  return out;
}

function simpleGlyph(fill) {
  const g = new Uint8Array(12).fill(fill);
  g[0] = 0; g[1] = 1; // one contour
  return g;
}

/** A composite glyph (contour count −1) whose components are `parts`. */
function compositeGlyph(parts) {
  const g = new Uint8Array(10 + 6 * parts.length);
  const v = new DataView(g.buffer);
  v.setInt16(0, -1);
  parts.forEach((id, k) => {
    const p = 10 + 6 * k;
    v.setUint16(p, k < parts.length - 1 ? 0x0020 : 0);
    v.setUint16(p + 2, id);
  });
  return g;
}

function glyphLengths(font) {
  const dir = directory(font);
  const t = dir.tables.find((x) => x.tag === 'loca');
  const v = new DataView(font.buffer, font.byteOffset + t.offset, t.length);
  const n = t.length / 4 - 1;
  return Array.from({ length: n }, (_, g) => v.getUint32(4 * g + 4) - v.getUint32(4 * g));
}

test('hollowFont on hostile fonts: loops, bad offsets, short tables', async (t) => {
  const { ctx } = fontContext();
  await t.test('composite glyphs that contain each other are kept once, without hanging', () => {
    const font = tinyFont([simpleGlyph(1), compositeGlyph([2, 3]), compositeGlyph([1]), simpleGlyph(4), simpleGlyph(5)]);
    const lengths = glyphLengths(ctx.hollowFont(font, new Set([1])));
    assert.deepEqual(lengths.map((n) => n > 0), [true, true, true, true, false]);
  });
  await t.test('a composite naming itself terminates', () => {
    const lengths = glyphLengths(ctx.hollowFont(tinyFont([simpleGlyph(1), compositeGlyph([1, 9])]), [1]));
    assert.deepEqual(lengths.map((n) => n > 0), [true, true]);
  });
  await t.test('a glyph whose loca entry points past glyf is blanked', () => {
    const font = tinyFont([simpleGlyph(1), simpleGlyph(2), simpleGlyph(3)], { locaShift: 4000 });
    const lengths = glyphLengths(ctx.hollowFont(font, [1, 2]));
    assert.deepEqual(lengths, [12, 12, 0]);
  });
  const cases = [
    ['a file shorter than its header', new Uint8Array(8)],
    ['a directory longer than the file', (() => { const f = tinyFont([simpleGlyph(1)]); new DataView(f.buffer).setUint16(4, 900); return f; })()],
    ['a table past the end of the file', (() => { const f = tinyFont([simpleGlyph(1)]); new DataView(f.buffer).setUint32(12 + 12, 1e6); return f; })()],
    ['a loca shorter than the glyph count', (() => { const f = tinyFont([simpleGlyph(1)]); const d = directory(f); const m = d.tables.find((x) => x.tag === 'maxp'); new DataView(f.buffer).setUint16(m.offset + 4, 500); return f; })()],
    ['a zero-length head', (() => { const f = tinyFont([simpleGlyph(1)]); new DataView(f.buffer).setUint32(12 + 16 + 12, 0); return f; })()],
  ];
  for (const [name, font] of cases) {
    await t.test(name, () => assert.throws(() => ctx.hollowFont(font, [0]), /^Error: bad font: /));
  }
});

/** A small seeded generator, so the fuzz cases are the same on every run. */
function seeded(seed) {
  let s = seed >>> 0;
  return () => { s = (s + 0x6d2b79f5) >>> 0; let x = s; x = Math.imul(x ^ (x >>> 15), x | 1); x ^= x + Math.imul(x ^ (x >>> 7), x | 61); return ((x ^ (x >>> 14)) >>> 0) / 4294967296; };
}

test('hollowFont on mutated copies of NanumGothic fails cleanly or writes a sound font', () => {
  const { ctx } = fontContext();
  const rand = seeded(20240611);
  const dir = directory(NANUM);
  const region = (tag, span) => { const t = dir.tables.find((x) => x.tag === tag); return [t.offset, Math.min(t.length, span)]; };
  // Where damage matters most: the directory, head, maxp, loca and the start of glyf.
  const regions = [[0, 12 + 16 * dir.count], region('head', 54), region('maxp', 32), region('loca', 80556), region('glyf', 200000)];
  const keep = new Set([...'가나다 ABC'].map((c) => fontkit.create(NANUM).glyphForCodePoint(c.codePointAt(0)).id));
  let written = 0;
  let refused = 0;
  for (let k = 0; k < 24; k++) {
    let font = new Uint8Array(NANUM);
    const flips = 1 + Math.floor(rand() * 12);
    for (let f = 0; f < flips; f++) {
      const [start, len] = regions[Math.floor(rand() * regions.length)];
      font[start + Math.floor(rand() * len)] = Math.floor(rand() * 256);
    }
    if (rand() < 0.25) font = font.subarray(0, Math.floor(rand() * font.length));
    let out;
    try {
      out = ctx.hollowFont(font, keep);
    } catch (err) {
      assert.match(String(err), /^Error: bad font: /, `case ${k}`);
      refused++;
      continue;
    }
    written++;
    const d = directory(out);
    for (const t of d.tables) assert.ok(t.offset + t.length <= out.length, `case ${k}: ${t.tag} inside the file`);
    const glyf = d.tables.find((t) => t.tag === 'glyf');
    if (glyf && out !== font) {
      const lengths = glyphLengths(out);
      assert.ok(lengths.every((n) => n >= 0), `case ${k}: loca runs forward`);
      assert.ok(lengths.reduce((a, b) => a + b, 0) <= glyf.length, `case ${k}: loca inside glyf`);
    }
  }
  assert.ok(written > 0 && refused > 0, `both outcomes seen (${written} written, ${refused} refused)`);
});

test('a PDF written with the hollowed Korean font shows its text and passes qpdf', async () => {
  const { ctx } = fontContext();
  const doc = await ctx.PDFLib.PDFDocument.create();
  const text = '타르보 문서 — Tarvo 1.7';
  const font = await ctx.embedCjk(doc, 'reg', [text]);
  const page = doc.addPage([400, 200]);
  page.drawText(text, { x: 20, y: 100, size: 18, font });
  const bytes = await doc.save();
  assert.ok(bytes.length < 1_000_000, `PDF size ${bytes.length}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-font-'));
  const file = path.join(dir, 'korean.pdf');
  fs.writeFileSync(file, bytes);
  try {
    execFileSync('qpdf', ['--check', file], { stdio: 'pipe' });
    const shown = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
    assert.equal(shown.trim(), text);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the kept glyphs hold the cmap glyph of every code point, not only the shaped ones', async (t) => {
  const { ctx } = fontContext();
  await t.test('a shaping font that joins two letters still keeps each letter', () => {
    // Shaping turns "ㄱㅏ" into one joined glyph; the PDF writer later lays text out by cmap.
    const cmap = { 'ㄱ': 10, 'ㅏ': 11, '한': 12 };
    const font = {
      layout: (s) => ({ glyphs: s.replace('ㄱㅏ', '\u0001').split('').map((c) => ({ id: c === '\u0001' ? 900 : (cmap[c] ?? 3) })) }),
      glyphForCodePoint: (cp) => ({ id: cmap[String.fromCodePoint(cp)] ?? 3 }),
    };
    const keep = ctx.glyphsForTexts(font, ['ㄱㅏ한']);
    for (const id of [900, 10, 11, 12]) assert.ok(keep.has(id), `glyph ${id}`);
  });
  await t.test('NanumGothic laid out again by cmap after hollowing shows every character', () => {
    const texts = ['가나다라 마바사', 'fine — “x” €', 'ㄱㄴㄷ ㅏㅑ'];
    const source = fontkit.create(NANUM);
    const hollow = fontkit.create(Buffer.from(ctx.hollowFont(new Uint8Array(NANUM), ctx.glyphsForTexts(source, texts))));
    for (const ch of texts.join('').replace(/ /g, '')) {
      const g = hollow.glyphForCodePoint(ch.codePointAt(0));
      assert.notEqual(svgOf(hollow, g.id), '', `outline of ${ch}`);
    }
  });
});
