// Copying a marked area in the real program: the area marked with the pointer under Select, its
// text copied from the area's bar, the picture and text copied with Ctrl+C (a comment on the page
// shows in the picture), and the picture pasted back with Ctrl+V at exactly the area's size.
import test from 'node:test';
import assert from 'node:assert/strict';
import { KEY, press, startTarvo, waitFor, sampleShown } from './harness.mjs';
import { dragScreen, pictureInk, settled, toScreen } from './page-pointer.mjs';

/** Loads a generated one-page document with two words on one line and one below. */
function loadWords(t) {
  return t.execAsync(async () => {
    const doc = await PDFLib.PDFDocument.create();
    const font = await doc.embedFont(PDFLib.StandardFonts.Helvetica);
    const page = doc.addPage([420, 595]);
    page.drawText('Alpha', { x: 60, y: 500, size: 18, font });
    page.drawText('Beta', { x: 160, y: 500, size: 18, font });
    page.drawText('Gamma', { x: 60, y: 470, size: 18, font });
    page.drawText('Outside', { x: 60, y: 200, size: 18, font });
    await loadBytes(await doc.save(), 'words.pdf');
    setFit('actual');
    goto(0);
  });
}

const lastToast = (t) => t.exec(() => document.getElementById('toast').textContent);
const toastIs = (t, text) => waitFor(async () => (await lastToast(t)) === text, { what: `the toast "${text}"` });
const near = (a, b, what, tol = 0.01) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);

test('a marked area is copied as text and as a picture of the page as it looks, and pasted back at its size', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    await loadWords(t);
    await waitFor(() => t.exec(() => state.numPages === 1 && !!state.pages[0] && state.pages[0].rendered), { what: 'the document' });
    // A red pen stroke inside the area: the copied picture shows the comments too.
    await t.execAsync(async () => {
      await addComment(0, { type: 'stroke', color: '#d01010', width: 4, pts: [{ x: 220, y: 75 }, { x: 280, y: 75 }, { x: 280, y: 115 }] });
      renderOverlay(0);
      setTool('select');
    });
    await settled(t);

    // Alpha and Beta lie on the line at y = 595 - 500 - 18 .. 595 - 500; Gamma 30 points lower.
    const from = await toScreen(t, 0, 50, 60);
    const to = await toScreen(t, 0, 300, 130); // 250 × 70 points: within 80 % of the page
    await dragScreen(t, [from, { x: Math.round((from.x + to.x) / 2), y: Math.round((from.y + to.y) / 2) }, to]);
    await waitFor(() => t.exec(() => !!state.region && !!document.querySelector('.regionbar')), { what: 'the marked area' });
    const region = await t.exec(() => ({ ...state.region }));
    assert.equal(region.i, 0);
    near(region.w, 250, 'area width', 1.5);
    near(region.h, 70, 'area height', 1.5);

    // The bar's Text button: the text inside, by line, cells joined by tabs.
    await t.exec(() => [...document.querySelectorAll('.regionbar button')].find((b) => b.textContent === 'Text').click());
    await toastIs(t, 'Text copied');
    const text = await t.execAsync(() => navigator.clipboard.readText());
    assert.equal(text.replace(/\t/g, ' '), 'Alpha Beta\nGamma');

    // Ctrl+C: the picture and the text.
    await t.exec(() => document.activeElement && document.activeElement.blur());
    await press(t, 'c', KEY.CTRL);
    await toastIs(t, 'Copied as picture and text');
    const clip = await t.exec(() => ({ ...state.clip }));
    assert.deepEqual([clip.w, clip.h], [region.w, region.h]);
    assert.ok(clip.size > 100, `a PNG of ${clip.size} bytes`);

    // Ctrl+V: the picture comes back as a pasted picture of exactly the area's size, centred.
    await press(t, 'v', KEY.CTRL);
    await toastIs(t, 'Picture pasted on page 1 — drag to place');
    const pasted = await t.exec(() => JSON.parse(JSON.stringify(state.annos[0].find((a) => a.pasted))));
    near(pasted.w, region.w, 'pasted width');
    near(pasted.h, region.h, 'pasted height');
    near(pasted.x, (420 - region.w) / 2, 'centred across');
    const picture = await pictureInk(t, pasted.dataUrl);
    assert.deepEqual([picture.w, picture.h], [Math.max(1, Math.round(2 * region.w)), Math.max(1, Math.round(2 * region.h))], 'two pixels per point');
    assert.ok(picture.dark > 200, `the words are in the picture (${picture.dark} dark pixels)`);
    assert.ok(picture.red > 200, `the pen stroke is in the picture (${picture.red} red pixels)`);
    assert.equal(await t.exec(() => state.selAnno), pasted.id);

    // Escape clears the area and its bar.
    await press(t, KEY.ESCAPE);
    assert.equal(await t.exec(() => state.region), null);
    assert.equal(await t.exec(() => document.querySelector('.regionbar')), null);
  } finally {
    await t.close();
  }
});
