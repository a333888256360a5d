// Editable page decorations in the PDF: where watermark, page numbers and header/footer land on
// rotated and cropped pages (read back by PDF.js as the displayed page), their labels, finding
// and removing their streams, and making them permanent for files that leave the workbench
// (judged by qpdf, pdftotext and pdffonts).
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { qdf, pdftotextRaw, tmpPdf } from './deco-support.mjs';
import { PDFLib, displaySize, openPdfjs, pagePdf, pdfjsLib } from './comments-support.mjs';
import * as draw from '../../web/src/pdf/deco-draw.js';
import * as streams from '../../web/src/pdf/deco-streams.js';

const { PDFDocument, PDFName, PDFRawStream, StandardFonts } = PDFLib;

/** Pages of 300 × 400 points whose content writes "Body k". */
async function textPdf(count) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 1; k <= count; k++) doc.addPage([300, 400]).drawText('Body ' + k, { x: 30, y: 300, size: 14, font });
  return doc.save();
}

/** Text items of every page as shown: {str, x, y (baseline start), dx, dy (unit direction), w}. */
async function shownText(bytes) {
  const lib = pdfjsLib();
  const doc = await openPdfjs(bytes);
  try {
    const pages = [];
    for (let k = 1; k <= doc.numPages; k++) {
      const page = await doc.getPage(k);
      const vp = page.getViewport({ scale: 1 });
      const { items } = await page.getTextContent();
      pages.push(items.filter((it) => it.str.trim()).map((it) => {
        const m = lib.Util.transform(vp.transform, it.transform);
        const len = Math.hypot(m[0], m[1]);
        return { str: it.str, x: m[4], y: m[5], dx: m[0] / len, dy: m[1] / len, w: it.width };
      }));
    }
    return pages;
  } finally {
    await doc.destroy();
  }
}

const near = (a, b, what, tol = 0.6) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);

// Geometries of the test pages: rotation and crop box [x, y, w, h].
const GEOMETRIES = [
  { rot: 0 }, { rot: 90 }, { rot: 180 }, { rot: 270 },
  { rot: 0, crop: [40, 60, 400, 500] }, { rot: 90, crop: [40, 60, 400, 500] }, { rot: 270, crop: [100, 30, 300, 700] },
];

test('numbers, header/footer and watermark land upright where the displayed page shows them', async () => {
  for (const g of GEOMETRIES) {
    const what = `rotation ${g.rot}${g.crop ? ', cropped' : ''}`;
    const doc = await PDFDocument.load(await pagePdf({ ...g, pages: 2 }));
    const reg = await doc.embedFont(StandardFonts.Helvetica);
    const bold = await doc.embedFont(StandardFonts.HelveticaBold);
    draw.drawNumbers(doc, reg, { fmt: '{n} / {N}', pos: 'bottom-right', start: 1, size: 11 });
    draw.drawHF(doc, reg, { slots: { tl: 'Top {n}', tc: 'Mid', br: '{bates}' }, size: 9, margin: 28, start: 1,
      bates: { prefix: 'DOC-', start: 7, digits: 6, suffix: '' } });
    draw.drawWatermark(doc, bold, [1], { text: 'CONFIDENTIAL', size: 40, opacity: 0.2, color: '#c5362b' });
    const shown = await shownText(await doc.save());
    const { DW, DH } = displaySize(g);
    const find = (page, str) => {
      const it = shown[page].find((t) => t.str === str);
      assert.ok(it, `${what}: "${str}" on page ${page + 1} (found ${shown[page].map((t) => t.str)})`);
      return it;
    };
    for (const [page, n] of [[0, 1], [1, 2]]) {
      const num = find(page, `${n} / 2`);
      near(num.dx, 1, what + ' number reads left to right', 1e-6);
      near(num.dy, 0, what + ' number is level', 1e-6);
      near(num.x + num.w, DW - 36, what + ' number ends 36 pt from the right');
      near(num.y, DH - 24, what + ' number baseline 24 pt above the bottom');
      const top = find(page, `Top ${n}`);
      near(top.x, 28, what + ' header left margin');
      near(top.y, 28 + 0.75 * 9, what + ' header baseline');
      const mid = find(page, 'Mid');
      near(mid.x + mid.w / 2, DW / 2, what + ' centred header');
      const bates = find(page, `DOC-00000${6 + n}`);
      near(bates.x + bates.w, DW - 28, what + ' Bates right margin');
      near(bates.y, DH - 28, what + ' footer baseline');
    }
    assert.ok(!shown[0].some((t) => t.str === 'CONFIDENTIAL'), what + ': the watermark is only on the chosen page');
    const wm = find(1, 'CONFIDENTIAL');
    near(wm.dx, Math.SQRT1_2, what + ' watermark at 45°', 1e-6);
    near(wm.dy, -Math.SQRT1_2, what + ' watermark rises to the right', 1e-6);
    // The text's middle (half its width along it, half its height across it) is the page centre.
    const ch = 0.7 * 40;
    near(wm.x + (wm.w / 2) * wm.dx + (ch / 2) * wm.dy, DW / 2, what + ' watermark centre x', 1);
    near(wm.y + (wm.w / 2) * wm.dy - (ch / 2) * wm.dx, DH / 2, what + ' watermark centre y', 1);
  }
});

test('the other number positions: sides, centre and top', async () => {
  const cases = [
    // [pos, expected x of the label's start (w: its width), expected baseline]
    ['bottom-left', () => 36, (DH) => DH - 24],
    ['bottom-center', (DW, w) => DW / 2 - w / 2, (DH) => DH - 24],
    ['top-left', () => 36, () => 30],
    ['top-center', (DW, w) => DW / 2 - w / 2, () => 30],
    ['top-right', (DW, w) => DW - 36 - w, () => 30],
  ];
  for (const [pos, xOf, yOf] of cases) {
    const doc = await PDFDocument.load(await pagePdf({ rot: 180 }));
    draw.drawNumbers(doc, await doc.embedFont(StandardFonts.Helvetica), { fmt: 'Page {n}', pos, start: 5, size: 11 });
    const [label] = (await shownText(await doc.save()))[0];
    const { DW, DH } = displaySize({ rot: 180 });
    assert.equal(label.str, 'Page 5', pos);
    near(label.x, xOf(DW, label.w), pos + ' x');
    near(label.y, yOf(DH), pos + ' baseline');
  }
});

test('a page whose content leaves its transformation changed still gets its decorations in place', async () => {
  const doc = await PDFDocument.create();
  const page = doc.addPage([300, 400]);
  // Content that scales everything after it and never restores the state.
  const ref = doc.context.register(doc.context.flateStream('2 0 0 2 0 0 cm'));
  page.node.set(PDFName.of('Contents'), ref);
  draw.drawNumbers(doc, await doc.embedFont(StandardFonts.Helvetica), { fmt: '{n}', pos: 'bottom-center', size: 11 });
  const [label] = (await shownText(await doc.save()))[0];
  near(label.x + label.w / 2, 150, 'centred on the page');
  near(label.y, 400 - 24, 'baseline');
});

test('renumbering again and again does not nest the page content ever deeper', async () => {
  let bytes = await textPdf(2);
  const pushes = [];
  for (let round = 0; round < 6; round++) {
    const doc = await PDFDocument.load(bytes);
    streams.stripDeco(doc, 'num');
    draw.drawNumbers(doc, await doc.embedFont(StandardFonts.Helvetica), { fmt: '{n}', pos: 'bottom-center' });
    bytes = await doc.save();
    pushes.push(qdf(bytes).split('\n').filter((line) => line === 'q').length);
  }
  assert.deepEqual(pushes, Array(6).fill(pushes[0]), 'the content is wrapped in q … Q once');
  assert.equal((qdf(bytes).match(/\/TarvoNum BMC/g) || []).length, 2, 'one number stream per page');
});

test('labels: page tokens, Bates numbers, date and file name, taken literally', () => {
  const o = { start: 1, date: '2024-05-06', file: 'a$&b $1', bates: { prefix: 'DOC-', start: 1, digits: 6, suffix: '-X' } };
  const cases = [
    ['p{n}{n} of {N}', 2, 'p33 of 10'],
    ['{bates}', 0, 'DOC-000001-X'],
    ['{bates}', 9, 'DOC-000010-X'],
    ['{date} {file}', 0, '2024-05-06 a$&b $1'],
    ['{x} {n', 0, '{x} {n'],
  ];
  for (const [text, i, want] of cases) assert.equal(draw.hfLabel(text, o, i, 10), want, text);
  assert.equal(draw.hfLabel('{bates}', { bates: { start: 1234, digits: 3 } }, 0, 1), '1234', 'never cut to the digits');
  assert.equal(draw.hfLabel('{n}', {}, 4, 9), '5', 'start defaults to 1');
  assert.equal(draw.numLabel({ fmt: '{n} / {N}', start: 1 }, 8, 9), '9 / 9');
  assert.equal(draw.numLabel({ fmt: '- {n} -', start: 0 }, 0, 3), '- 0 -', 'a start at 0 counts');
  assert.deepEqual(draw.hfTexts({ slots: { tl: '{n}', br: 'x\ty' } }, 2), ['1', 'x    y', '2', 'x    y']);
});

/** A one-page document whose Contents are raw streams of the given texts (`bad`: broken Flate). */
async function streamsDoc(texts) {
  const doc = await PDFDocument.create();
  const page = doc.addPage([200, 200]);
  const refs = texts.map((t) => {
    if (t === 'bad') return doc.context.register(PDFRawStream.of(doc.context.obj({ Filter: 'FlateDecode' }), new Uint8Array([1, 2, 3, 4, 5])));
    if (t.startsWith('flate:')) return doc.context.register(doc.context.flateStream(t.slice(6)));
    return doc.context.register(doc.context.stream(t));
  });
  page.node.set(PDFName.of('Contents'), doc.context.obj(refs));
  return PDFDocument.load(await doc.save());
}

test('a decoration is recognised by its tag within the first 32 bytes of its stream', async () => {
  const cases = [
    ['/TarvoNum BMC BT ET EMC', 'TarvoNum'],
    ['flate:\n  /TarvoHF BMC q Q EMC', 'TarvoHF'],
    [' '.repeat(20) + '/TarvoHF BMC EMC', 'TarvoHF'], // the marker ends at byte 32
    [' '.repeat(21) + '/TarvoHF BMC EMC', null], // … after byte 32
    ['/TarvoOther BMC EMC', 'TarvoOther'],
    ['/Tarvo BMC EMC', null],
    ['q /TarvoWM BMC EMC Q', null],
    ['/Artifact BMC EMC', null],
    ['bad', null],
  ];
  const doc = await streamsDoc(cases.map(([t]) => t));
  const found = streams.contentEntries(doc.getPage(0)).map(({ stream }) => streams.decoStreamTag(stream));
  assert.deepEqual(found, cases.map(([, tag]) => tag));
});

test('finding and removing one kind leaves the page content and the other kinds alone', async () => {
  const doc = await PDFDocument.load(await textPdf(3));
  const font = await doc.embedFont(StandardFonts.Helvetica);
  draw.drawNumbers(doc, font, { fmt: 'No. {n}' });
  draw.drawWatermark(doc, font, [0, 2], { text: 'WM', size: 30, opacity: 0.2, color: '#000000' });
  const reloaded = await PDFDocument.load(await doc.save());
  assert.deepEqual(streams.decoPages(reloaded), { wm: [0, 2], num: [0, 1, 2], hf: [] });
  const refs = streams.contentEntries(reloaded.getPage(1)).filter(({ stream }) => streams.decoStreamTag(stream)).map(({ entry }) => entry);
  assert.deepEqual(streams.stripDeco(reloaded, 'num'), [0, 1, 2]);
  assert.equal(reloaded.context.lookup(refs[0]), undefined, 'the stream object is deleted');
  assert.deepEqual(streams.findDeco(reloaded, 'num'), []);
  assert.deepEqual(streams.findDeco(reloaded, 'wm'), [0, 2]);
  assert.deepEqual(streams.stripDeco(reloaded, 'hf'), [], 'nothing to remove');
  const text = pdftotextRaw(await reloaded.save());
  assert.ok(text.includes('Body 2') && !text.includes('No.'), 'numbers gone, content kept');
});

test('settings in the catalog: written as a text string, unreadable ones count as none', async () => {
  const doc = await PDFDocument.create();
  streams.setDecoMeta(doc, { num: { fmt: '{n}' }, hf: { slots: { tl: '한글' } }, other: 1 });
  const raw = doc.catalog.get(PDFName.of('TarvoDeco'));
  assert.ok(raw instanceof PDFLib.PDFHexString, 'UTF-16BE hexadecimal');
  assert.deepEqual(streams.getDecoMeta(doc), { num: { fmt: '{n}' }, hf: { slots: { tl: '한글' } } });
  doc.catalog.set(PDFName.of('TarvoDeco'), PDFLib.PDFString.of('{not json'));
  assert.deepEqual(streams.getDecoMeta(doc), {});
  doc.catalog.set(PDFName.of('TarvoDeco'), PDFLib.PDFString.of('[1,2]'));
  assert.deepEqual(streams.getDecoMeta(doc), {});
  streams.setDecoMeta(doc, {});
  assert.equal(doc.catalog.has(PDFName.of('TarvoDeco')), false, 'the entry goes when nothing is left');
});

test('decorations made permanent: artifact marks, no settings, the same text; untouched files stay as they are', async () => {
  const plain = await pagePdf({ pages: 2 });
  assert.equal(await streams.finalizeDeco(plain), plain, 'a file without decorations is returned as it is');

  const doc = await PDFDocument.load(plain);
  const font = await doc.embedFont(StandardFonts.Helvetica);
  draw.drawNumbers(doc, font, { fmt: '{n} / {N}' });
  draw.drawHF(doc, font, { slots: { tl: 'Head', br: '{bates}' }, bates: { prefix: 'DOC-' } });
  draw.drawWatermark(doc, font, [0], { text: 'DRAFT', size: 50, opacity: 0.3, color: '#ff0000' });
  streams.setDecoMeta(doc, { num: { fmt: '{n} / {N}' } });
  const edited = await doc.save();
  const out = await streams.finalizeDeco(edited);
  const dump = qdf(out);
  assert.equal((dump.match(/\/Artifact BMC/g) || []).length, 2 + 4 + 1);
  assert.ok(!dump.includes('Tarvo'), 'no tag and no settings are left');
  assert.equal(pdftotextRaw(out), pdftotextRaw(edited), 'the pages read the same');
  execFileSync('qpdf', ['--check', tmpPdf(out)]);

  const onlySettings = await PDFDocument.load(plain);
  streams.setDecoMeta(onlySettings, { wm: { text: 'x' } });
  const cleared = await PDFDocument.load(await streams.finalizeDeco(await onlySettings.save()));
  assert.equal(cleared.catalog.has(PDFName.of('TarvoDeco')), false, 'stale settings go too');
});

test('a decoration stream shared by two pages is made permanent once, for both', async () => {
  const doc = await PDFDocument.create();
  const shared = doc.context.register(doc.context.flateStream('/TarvoWM BMC EMC'));
  for (let k = 0; k < 2; k++) doc.addPage([200, 200]).node.set(PDFName.of('Contents'), doc.context.obj([shared]));
  const out = await streams.finalizeDeco(await doc.save());
  execFileSync('qpdf', ['--check', tmpPdf(out)]);
  const dump = qdf(out);
  assert.equal((dump.match(/\/Artifact BMC/g) || []).length, 1);
  const again = await PDFDocument.load(out);
  const [a, b] = again.getPages().map((p) => streams.contentEntries(p)[0].entry);
  assert.equal(a, b, 'both pages show the converted stream');
});

test('a rotated page keeps its decorations upright after being made permanent (pdftotext)', async () => {
  const doc = await PDFDocument.load(await pagePdf({ rot: 90, pages: 9 }));
  draw.drawNumbers(doc, await doc.embedFont(StandardFonts.Helvetica), { fmt: '{n} / {N}' });
  const text = pdftotextRaw(await streams.finalizeDeco(await doc.save()));
  assert.deepEqual([...text.matchAll(/(\d) \/ 9/g)].map((m) => Number(m[1])), [1, 2, 3, 4, 5, 6, 7, 8, 9]);
});
