// Page renders without text, page pictures and the figure search in the real web engine: a
// report page's chart becomes one figure with its axis labels while its heading, caption and
// ruled table stay text, and a render without text holds no glyph, not even inside a
// transparency group.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startTarvo, waitFor } from './harness.mjs';

const REPORT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/export/report.pdf');

test('renders with and without text, the figures and the content of a report page', async () => {
  const t = await startTarvo({ args: [REPORT] });
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.name === 'report.pdf' && state.numPages === 2),
      { what: 'the report', timeout: 30000 });
    const got = await t.execAsync(async () => {
      // Ink (pixels with a channel below 235) in a box given in points.
      const ink = (canvas, scale, x, y, w, h) => {
        const data = canvas.getContext('2d').getImageData(x * scale, y * scale, w * scale, h * scale).data;
        let n = 0;
        for (let p = 0; p < data.length; p += 4) if (data[p] < 235 || data[p + 1] < 235 || data[p + 2] < 235) n += 1;
        return n;
      };
      const pngSize = (bytes) => {
        const v = new DataView(bytes.buffer, bytes.byteOffset);
        return [v.getUint32(16), v.getUint32(20)];
      };
      const doc = await pdfjsOpen(state.bytes.slice(), { canvasFactory: exportCanvasFactory });
      const [p1, p2] = [await doc.getPage(1), await doc.getPage(2)];
      const heading = [72, 70, 220, 25];
      const bars = [130, 340, 36, 78];
      const grouped = [72, 180, 150, 25];
      const [bare1, full1, bare2, full2] = [await renderCanvas(p1, 1, true), await renderCanvas(p1, 1, false), await renderCanvas(p2, 1, true), await renderCanvas(p2, 1, false)];
      const out = {
        size: [bare1.width, bare1.height, bare2.width, bare2.height],
        heading: [ink(bare1, 1, ...heading), ink(full1, 1, ...heading)],
        bars: [ink(bare1, 1, ...bars), ink(full1, 1, ...bars)],
        grouped: [ink(bare2, 1, ...grouped), ink(full2, 1, ...grouped)],
        corner: Array.from(bare1.getContext('2d').getImageData(0, 0, 1, 1).data),
      };
      const layout = await pageLayout(p1);
      out.figures = (await pageFigures(p1, layout)).map((f) => ({ x: f.x, y: f.y, w: f.w, h: f.h, png: pngSize(f.png) }));
      const content = await pageContent(p1);
      out.lines = content.lay.lines.map((l) => l.text);
      out.png = pngSize(await pagePng(p2, 2));
      out.body = bodySize([layout, await pageLayout(p2)]);
      // A render that fails leaves later renders with their text.
      await doc.destroy();
      out.failed = await renderCanvas(p1, 1, true).then(() => 'drawn', (e) => String(e && e.message || e));
      out.noTextAfter = noTextRendering();
      return out;
    });
    assert.deepEqual(got.size, [595, 842, 842, 595]);
    assert.deepEqual(got.corner, [255, 255, 255, 255], 'a white canvas');
    assert.equal(got.heading[0], 0, 'no heading glyphs without text');
    assert.ok(got.heading[1] > 200, 'the heading with text: ' + got.heading[1]);
    assert.ok(got.bars[0] > 2000 && got.bars[0] === got.bars[1], 'the bars either way');
    assert.equal(got.grouped[0], 0, 'no glyphs inside a transparency group without text');
    assert.ok(got.grouped[1] > 100, 'the grouped words with text');

    assert.equal(got.figures.length, 1, JSON.stringify(got.figures));
    const [chart] = got.figures;
    assert.ok(chart.x <= 100 - 3 && chart.x >= 90, 'from the axis, padded: ' + chart.x);
    assert.ok(chart.y <= 270 - 3 + 1 && chart.y >= 260, 'from the top of the axis: ' + chart.y);
    assert.ok(chart.y + chart.h >= 438 && chart.y + chart.h < 452, 'down over the year labels, not the caption: ' + (chart.y + chart.h));
    assert.deepEqual(chart.png, [Math.round(2 * chart.w), Math.round(2 * chart.h)]);

    assert.deepEqual(got.lines, [
      'Annual Report 2024', 'Results', 'The company grew its inter-', 'national sales by a third this',
      'year, and its costs fell again.', '한국어 문장은 줄이 바뀌어도', '한 문단으로 이어집니다.', 'Figure 1: Revenue by year',
      'Item\tAmount\tCode', 'Widgets\t1,234.50\t007', 'Refund\t(300)\t4111111111111111', 'Won\t₩12,000\t1234567890123456789',
      'The board met four times and approved the accounts of the year in full.',
    ]);
    assert.deepEqual(got.png, [1684, 1190]);
    assert.equal(got.body, 11);
    assert.notEqual(got.failed, 'drawn');
    assert.equal(got.noTextAfter, false);
  } finally {
    await t.close();
  }
});
