// Pointer and picture helpers of the tests that put things on pages and take them off: display
// points to the viewport, drags, waiting for smooth scrolling to end, and what a picture holds.
import { waitFor } from './harness.mjs';

/** Viewport coordinates of display point (x, y) of page i. */
export function toScreen(t, i, x, y) {
  return t.exec((pi, px, py) => {
    const r = state.pages[pi].frame.getBoundingClientRect();
    return { x: Math.round(r.left + px * state.scale), y: Math.round(r.top + py * state.scale) };
  }, i, x, y);
}

/** Presses at the first viewport point, moves through the others and releases. */
export async function dragScreen(t, points) {
  const actions = [
    { type: 'pointerMove', duration: 0, x: points[0].x, y: points[0].y, origin: 'viewport' },
    { type: 'pointerDown', button: 0 },
    ...points.slice(1).map((p) => ({ type: 'pointerMove', duration: 50, x: p.x, y: p.y, origin: 'viewport' })),
    { type: 'pointerUp', button: 0 },
  ];
  await t.client.performActions([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]);
  await t.client.releaseActions();
}

/** Waits until an element's box (by selector) or the stage's scrolling has stayed still for
 *  half a second: a placed comment is scrolled into view smoothly, and a press aimed before that
 *  lands elsewhere. */
export async function settled(t, selector = '#stage') {
  let before = '';
  let still = 0;
  await waitFor(async () => {
    const now = await t.exec((sel) => {
      const el = document.querySelector(sel);
      const r = el.getBoundingClientRect();
      return JSON.stringify([r.left, r.top, r.width, r.height, el.scrollTop, el.scrollLeft]);
    }, selector);
    still = now === before ? still + 1 : 0;
    before = now;
    return still >= 5;
  }, { what: `${selector} to stop moving` });
}

/** A picture's pixel size, how many of its pixels are not transparent (`ink`), dark (`dark`) or
 *  red (`red`), and the opacity at the given pixels (`at`). */
export function pictureInk(t, url, points = []) {
  return t.execAsync(async (address, at) => {
    const img = new Image();
    img.src = address;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let ink = 0;
    let dark = 0;
    let red = 0;
    for (let k = 0; k < d.length; k += 4) {
      if (d[k + 3] > 0) ink += 1;
      if (d[k + 3] > 0 && d[k] < 80 && d[k + 1] < 80 && d[k + 2] < 80) dark += 1;
      if (d[k + 3] > 0 && d[k] > 150 && d[k + 1] < 90 && d[k + 2] < 90) red += 1;
    }
    return { w: c.width, h: c.height, ink, dark, red, at: at.map(([x, y]) => d[(y * c.width + x) * 4 + 3]) };
  }, url, points);
}
