// Text in a font the file does not carry (drawn with a font of the system) and in one it
// carries is on the shown page when it opens, and again after a change and its undo redraw it.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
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
