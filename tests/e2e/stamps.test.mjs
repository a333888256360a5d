// Signatures, stamps and pasting in the real program: a signature drawn on the pad with the
// pointer and locked once it loses the selection, an imported scan with its white made
// transparent, preset and custom stamps, pasted text, and the saved file (judged by qpdf).
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { KEY, press, saveThroughDialogs, startWithScriptedDialogs, waitFor, sampleShown, sleep } from './harness.mjs';
import { dragScreen, pictureInk, settled, toScreen } from './page-pointer.mjs';

const comments = (t, i = 0) => t.exec((pi) => JSON.parse(JSON.stringify(state.annos[pi] || [])), i);
const lastToast = (t) => t.exec(() => document.getElementById('toast').textContent);
const toastIs = (t, text) => waitFor(async () => (await lastToast(t)) === text, { what: `the toast "${text}"` });
const near = (a, b, what, tol = 0.05) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);

test('signatures drawn and imported, stamps, pasted text; the saved file holds them', async () => {
  const s = await startWithScriptedDialogs();
  const { t } = s;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-stamps-e2e-'));
  try {
    await sampleShown(t);
    await t.exec(() => { setFit('actual'); goto(0); });
    await sleep(300);
    const page = await t.exec(() => ({ w: state.pages[0].w1, h: state.pages[0].h1 }));

    // Draw on the pad with the pointer; "Use drawing" places it centred, selected.
    await t.exec(() => runMenu('sign'));
    await waitFor(() => t.exec(() => !!document.getElementById('sigPad')), { what: 'the signature dialog' });
    await settled(t, '#sigPad');
    await t.exec(() => document.querySelector('#scrim [data-act="use"]').click());
    assert.equal(await lastToast(t), 'Draw a signature or import an image.', 'an untouched pad places nothing');
    const pad = await t.exec(() => {
      const r = document.getElementById('sigPad').getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    });
    await dragScreen(t, [0.2, 0.4, 0.6, 0.8].map((f, k) => ({ x: Math.round(pad.x + f * pad.w), y: Math.round(pad.y + pad.h * (k % 2 ? 0.3 : 0.7)) })));
    await t.exec(() => document.querySelector('#scrim [data-act="use"]').click());
    await toastIs(t, 'Signature placed on page 1 — drag to position');
    let [sig] = await comments(t);
    assert.equal(sig.type, 'image');
    near(sig.w, 180, 'signature width');
    near(sig.h, (180 * 360) / 880, 'signature height');
    near(sig.x, (page.w - 180) / 2, 'centred across');
    assert.equal(await t.exec(() => state.selAnno), sig.id);
    assert.match(sig.dataUrl, /^data:image\/png;base64,/);
    // The pad's ink is in the picture; its background is transparent.
    const pixels = await pictureInk(t, sig.dataUrl, [[0, 0]]);
    assert.deepEqual([pixels.w, pixels.h, pixels.at[0]], [880, 360, 0]);
    assert.ok(pixels.ink > 500, `the stroke was drawn (${pixels.ink} pixels)`);

    // A click beside it (left of its middle, in view once it was scrolled there) locks it for good.
    await settled(t);
    const beside = await toScreen(t, 0, 40, sig.y + sig.h / 2);
    await dragScreen(t, [beside, beside]);
    await toastIs(t, "Signature locked — it can't be moved or copied");
    [sig] = await comments(t);
    assert.equal(sig.locked, true);
    const box = await t.exec((id) => {
      const el = state.pages[0].overlay.querySelector(`.anno[data-id="${id}"]`);
      return { locked: el.classList.contains('locked'), handles: el.querySelectorAll('.h-del, .h-rsz').length };
    }, sig.id);
    assert.deepEqual(box, { locked: true, handles: 0 });
    const middle = await toScreen(t, 0, sig.x + sig.w / 2, sig.y + sig.h / 2);
    await dragScreen(t, [middle, { x: middle.x + 60, y: middle.y + 40 }]);
    const [still] = await comments(t);
    assert.deepEqual([still.x, still.y], [sig.x, sig.y], 'a locked signature does not move');

    // An imported scan 600 × 100 pixels: placed 180 × 30, its paper white made transparent.
    await t.exec(() => runMenu('sign'));
    await waitFor(() => t.exec(() => !!document.getElementById('sigFile')), { what: 'the signature dialog' });
    await t.execAsync(async () => {
      const c = document.createElement('canvas');
      c.width = 600;
      c.height = 100;
      const g = c.getContext('2d');
      g.fillStyle = 'rgb(240,240,236)';
      g.fillRect(0, 0, 600, 100);
      g.fillStyle = '#101060';
      g.fillRect(50, 40, 500, 20);
      const blob = await new Promise((r) => c.toBlob(r, 'image/png'));
      const dt = new DataTransfer();
      dt.items.add(new File([blob], 'scan.png', { type: 'image/png' }));
      const input = document.getElementById('sigFile');
      input.files = dt.files;
      input.dispatchEvent(new Event('change'));
    });
    await toastIs(t, 'Signature placed on page 1 — drag to position');
    const imported = (await comments(t)).at(-1);
    assert.deepEqual([imported.w, imported.h], [180, 30]);
    const alpha = (await pictureInk(t, imported.dataUrl, [[5, 5], [300, 50]])).at;
    assert.deepEqual(alpha, [0, 255], 'paper transparent, ink kept');

    // Stamps: a preset and a custom one.
    await t.exec(() => runMenu('stamp'));
    await waitFor(() => t.exec(() => !!document.querySelector('#scrim .stampgrid')), { what: 'the stamp dialog' });
    await t.exec(() => [...document.querySelectorAll('#scrim .stampbtn')].find((b) => b.textContent === 'CONFIDENTIAL').click());
    await toastIs(t, 'Stamp placed on page 1 — drag to position');
    await t.exec(() => runMenu('stamp'));
    await waitFor(() => t.exec(() => !!document.getElementById('stText')), { what: 'the stamp dialog' });
    await t.exec(() => document.querySelector('#scrim [data-act="place"]').click());
    assert.equal(await lastToast(t), 'Type custom text or pick a preset.');
    await t.exec(() => {
      document.getElementById('stText').value = '  ok  ';
      document.querySelector('#scrim [data-act="place"]').click();
    });
    await toastIs(t, 'Stamp placed on page 1 — drag to position');
    const stamps = (await comments(t)).filter((a) => a.type === 'stamp');
    assert.deepEqual(stamps.map((a) => [a.label, a.w, a.h, a.color]), [['CONFIDENTIAL', 164, 44, '#c5362b'], ['OK', 120, 44, '#c5362b']]);

    // Text on the clipboard pasted with Ctrl+V becomes a text box; tabs are three spaces.
    await t.exec(() => { selectAnno(null); document.activeElement && document.activeElement.blur(); });
    const wrote = await t.execAsync(async () => {
      try {
        await navigator.clipboard.writeText('Pasted\there');
        return true;
      } catch {
        return false;
      }
    });
    assert.equal(wrote, true, 'the page can write the clipboard');
    await press(t, 'v', KEY.CTRL);
    await toastIs(t, 'Text pasted on page 1 — drag to place, double-click to edit');
    const text = (await comments(t)).find((a) => a.type === 'text');
    assert.equal(text.text, 'Pasted   here');
    near(text.x, 0.15 * page.w, 'pasted text x');
    near(text.y, 0.4 * page.h, 'pasted text y');

    // Save: stamps are Stamp annotations with their label, the signatures are page content.
    const out = path.join(dir, 'signed.pdf');
    await saveThroughDialogs(s, out);
    execFileSync('qpdf', ['--check', out]);
    const json = JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=qpdf', out], { encoding: 'utf8', maxBuffer: 1 << 28 })).qpdf[1];
    const values = Object.values(json).map((o) => o.value || (o.stream && o.stream.dict)).filter(Boolean);
    const stampAnnots = values.filter((v) => v['/Subtype'] === '/Stamp');
    assert.deepEqual(stampAnnots.map((a) => a['/TarvoLabel']).sort(), ['u:CONFIDENTIAL', 'u:OK']);
    assert.ok(stampAnnots.every((a) => a['/Contents'] === a['/TarvoLabel'] && /^u:tarvo-/.test(a['/NM'])));
    const images = values.filter((v) => v['/Subtype'] === '/Image');
    assert.ok(images.length >= 2, `the two signatures are pictures in the page (${images.length})`);
    assert.ok(!values.some((v) => v['/Subtype'] === '/Image' && v['/Type'] === '/Annot'), 'signatures are no annotations');
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
