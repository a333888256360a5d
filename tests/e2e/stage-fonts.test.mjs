// Text in a font the file does not carry (drawn with a font of the system) and in one it
// carries is on the shown page when it opens, and again after a change and its undo redraw it;
// and it has the shapes of those fonts, on the stage and in the pictures exports are made of.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import fontkit from '@pdf-lib/fontkit';
import { PDFDocument } from 'pdf-lib';
import { scratchFile } from '../scratch.mjs';
import { startTarvo, waitFor } from './harness.mjs';

// Page 1: a heading in Helvetica-Bold (not embedded) and Korean lines in an embedded NanumGothic.
const REPORT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/export/report.pdf');

/** Ink (pixels with a channel below 235) in boxes given in points from the top left of page 1's
 *  picture on the stage, once it is drawn. */
function inkOfPage1(t, boxes) {
  return t.execAsync(async (boxList) => {
    const rec = state.pages[0];
    while (!rec.rendered || !rec.wrap.querySelector('canvas.pagecanvas')) await new Promise((r) => setTimeout(r, 20));
    const canvas = rec.wrap.querySelector('canvas.pagecanvas');
    const scale = canvas.width / 595;
    const context = canvas.getContext('2d');
    return boxList.map(([x, y, w, h]) => {
      const data = context.getImageData(x * scale, y * scale, w * scale, h * scale).data;
      let n = 0;
      for (let p = 0; p < data.length; p += 4) if (data[p] < 235 || data[p + 1] < 235 || data[p + 2] < 235) n += 1;
      return Math.round(n / (scale * scale));
    });
  }, boxes);
}

test('text in a font the file does not carry and in one it carries is on the shown page, after a change and its undo too', async () => {
  const t = await startTarvo({ args: [REPORT] });
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.name === 'report.pdf' && state.numPages === 2),
      { what: 'the report', timeout: 30000 });
    const boxes = [[72, 70, 220, 25], [69, 198, 139, 33]];
    const opened = await inkOfPage1(t, boxes);
    assert.ok(opened[0] > 200, 'the heading in a font the file lacks: ' + opened[0]);
    assert.ok(opened[1] > 200, 'the Korean lines in the embedded font: ' + opened[1]);
    await t.execAsync(async () => {
      state.current = 1;
      state.selected = new Set([1]);
      await rotate(90);
      await undo();
    });
    const again = await inkOfPage1(t, boxes);
    assert.ok(again[0] > 200 && again[1] > 200, 'both after the reloads: ' + again);
  } finally {
    await t.close();
  }
});

/** Gray pixels (one byte each) of page 1 drawn by poppler at exactly `width` × `height`. */
function popplerGray(file, width, height) {
  const pgm = execFileSync('pdftoppm', ['-gray', '-f', '1', '-l', '1', '-scale-to-x', String(width), '-scale-to-y', String(height), file],
    { maxBuffer: 64 * 1024 * 1024 });
  // "P5\n<width> <height>\n255\n" then the pixels.
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.subarray(0, 64).toString('latin1'));
  assert.ok(header, 'a gray picture from pdftoppm');
  assert.deepEqual([Number(header[1]), Number(header[2])], [width, height]);
  return pgm.subarray(header[0].length);
}

/** The share of the ink (gray below 128) of picture `a` that has ink of picture `b` within one
 *  pixel: near 1 when both show the same glyph shapes, well below when one is in another font. */
function inkFoundIn(a, b, width, height) {
  let ink = 0;
  let found = 0;
  for (let y = 1; y < height - 1; y++) {
    for (let x = 1; x < width - 1; x++) {
      if (a[y * width + x] >= 128) continue;
      ink += 1;
      search: for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          if (b[(y + dy) * width + x + dx] < 128) {
            found += 1;
            break search;
          }
        }
      }
    }
  }
  return { ink, share: ink ? found / ink : 0 };
}

/** A page of large Latin and Korean text in an embedded serif face (a subset of it), whose shapes
 *  no font the system would substitute shares. */
async function serifPage() {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const font = await doc.embedFont(fs.readFileSync('/usr/share/fonts/truetype/nanum/NanumMyeongjo.ttf'), { subset: true });
  const page = doc.addPage([595, 842]);
  ['Hamburgefonstiv', 'Quick jigs vex', '명조 글꼴 보기', 'Waxy gnomes 2468'].forEach((line, k) => {
    page.drawText(line, { x: 48, y: 740 - k * 90, size: 44, font });
  });
  return scratchFile(await doc.save(), 'serif.pdf', 'tarvo-fonts-');
}

test('the text of a page has the shapes of its fonts on the stage and in the pictures exports and printing draw', async () => {
  const file = await serifPage();
  const t = await startTarvo({ args: [file] });
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.name === 'serif.pdf' && state.numPages === 1
      && state.pages[0].rendered), { what: 'the page', timeout: 30000 });
    // The picture on the stage, and the one made for page pictures, printing, OCR and exports.
    const pictures = await t.execAsync(async () => {
      const gray = (canvas) => {
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const out = new Uint8Array(canvas.width * canvas.height);
        for (let p = 0; p < out.length; p++) {
          const alpha = data[p * 4 + 3] / 255;
          out[p] = Math.round(255 * (1 - alpha) + alpha * (data[p * 4] * 0.299 + data[p * 4 + 1] * 0.587 + data[p * 4 + 2] * 0.114));
        }
        let text = '';
        for (let k = 0; k < out.length; k += 0x8000) text += String.fromCharCode(...out.subarray(k, k + 0x8000));
        return { width: canvas.width, height: canvas.height, gray: btoa(text) };
      };
      const shown = gray(state.pages[0].wrap.querySelector('canvas.pagecanvas'));
      const drawn = await renderCanvas(await state.doc.getPage(1), 1.5);
      try {
        return [shown, gray(drawn)];
      } finally {
        releaseCanvas(drawn);
      }
    });
    for (const [what, picture] of [['the shown page', pictures[0]], ['the page drawn for exports', pictures[1]]]) {
      const ours = Buffer.from(picture.gray, 'base64');
      const theirs = popplerGray(file, picture.width, picture.height);
      const mine = inkFoundIn(ours, theirs, picture.width, picture.height);
      const back = inkFoundIn(theirs, ours, picture.width, picture.height);
      assert.ok(mine.ink > 2000 && back.ink > 2000, `${what}: ink ${mine.ink}, poppler's ${back.ink}`);
      assert.ok(mine.share > 0.9 && back.share > 0.9,
        `${what} and poppler's picture of it differ in their glyphs: ${mine.share.toFixed(3)} of ours in theirs, ${back.share.toFixed(3)} of theirs in ours`);
    }
  } finally {
    await t.close();
  }
});
