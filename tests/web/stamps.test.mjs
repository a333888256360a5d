// Signatures, stamps, pasting and the marked area: the sizes and presets, the inert reading of
// pasted HTML, placing on the current page, pasted text, and the area under the pointer. (Drawing
// on the pad, decoding pictures and the clipboard run in the real program: tests/e2e/stamps.)
import test from 'node:test';
import assert from 'node:assert/strict';
import { DOMParser } from 'linkedom';
import * as rules from '../../web/src/stamps/stamp-rules.js';
import { documentPage, openBytes, textPdf } from './document-context.mjs';

const near = (a, b, what, tol = 0.01) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);

test('sizes: stamps by their label, signatures by the pad or the picture, pasted pictures fit the page', () => {
  assert.deepEqual(rules.stampSize('OK'), { w: 120, h: 44 });
  assert.deepEqual(rules.stampSize('CONFIDENTIAL'), { w: 164, h: 44 });
  const drawn = rules.drawnSignatureSize();
  near(drawn.w, 180, 'drawn width');
  near(drawn.h, (180 * 360) / 880, 'drawn height');
  assert.deepEqual(rules.importedSignatureSize(600, 100), { w: 180, h: 30 });
  assert.deepEqual(rules.importedSignatureSize(600, 60), { w: 180, h: 30 }, 'never lower than 30 points');
  assert.deepEqual(rules.importedSignatureSize(300, 200), { w: 180, h: 120 });
  // A4 page; 2000 × 1000 pixels are 1500 × 750 points.
  const fit = rules.fitOnPage(1500, 750, 595.28, 841.89);
  near(fit.w, 476.22, 'width: 80 % of the page', 0.01);
  near(fit.h, 238.11, 'height keeps the proportions', 0.01);
  assert.deepEqual(rules.fitOnPage(100, 50, 595, 842), { w: 100, h: 50 }, 'never scaled up');
  assert.deepEqual(rules.centredOn(700, 100, 595, 842), { x: 0, y: 371 }, 'clamped to the page');
});

test('paper white: only pixels lighter than 232 in every channel', () => {
  const cases = [[233, 233, 233, true], [232, 240, 240, false], [255, 255, 255, true], [240, 240, 232, false], [0, 0, 0, false]];
  for (const [r, g, b, white] of cases) assert.equal(rules.isPaperWhite(r, g, b), white, `${r} ${g} ${b}`);
});

test('the preset stamps, today last', () => {
  const presets = rules.stampPresets(new Date(2024, 0, 31));
  assert.deepEqual(presets.slice(0, 5), [['APPROVED', '#1c824f'], ['REVIEWED', '#2b50e0'], ['CONFIDENTIAL', '#c5362b'],
    ['DRAFT', '#e0a000'], ['URGENT', '#c5362b']]);
  assert.deepEqual(presets[5], [new Date(2024, 0, 31).toLocaleDateString(), '#5a6475']);
});

test('pasted HTML gives only PNG and JPEG data pictures; nothing else is taken or loaded', () => {
  const png = 'data:image/png;base64,iVBORw0KGgo=';
  const jpeg = 'data:image/jpeg;base64,/9j/4AAQ';
  const html = `<meta charset="utf-8"><script>window.ran = true</script>
    <img src="https://example.invalid/track.png"><img src="data:image/gif;base64,R0lGOD"><img src="data:image/svg+xml,<svg/>">
    <img src=" ${png} " onerror="window.ran = true"><img src="javascript:alert(1)"><img src="${jpeg}"><img>`;
  assert.deepEqual(rules.pastedImageSources(html, new DOMParser()), [png, jpeg]);
  assert.deepEqual(rules.pastedImageSources('', new DOMParser()), []);
  assert.deepEqual(rules.pastedImageSources('<img src="DATA:IMAGE/PNG;base64,AA">', new DOMParser()), ['DATA:IMAGE/PNG;base64,AA']);
});

test('the text of a marked area: cells whose centre lies inside, by line', () => {
  const lines = [
    { cells: [{ x0: 10, x1: 50, top: 10, size: 10, text: 'Name' }, { x0: 100, x1: 160, top: 10, size: 10, text: 'Value' }] },
    { cells: [{ x0: 10, x1: 50, top: 30, size: 10, text: 'Alpha' }, { x0: 100, x1: 160, top: 30, size: 10, text: '42' }] },
    { cells: [{ x0: 10, x1: 50, top: 200, size: 10, text: 'Far' }] },
  ];
  assert.equal(rules.regionText(lines, { x: 0, y: 0, w: 200, h: 50 }), 'Name\tValue\nAlpha\t42');
  assert.equal(rules.regionText(lines, { x: 0, y: 0, w: 60, h: 50 }), 'Name\nAlpha');
  assert.equal(rules.regionText(lines, { x: 0, y: 100, w: 20, h: 20 }), '');
});

test('a marked area stays on its page', () => {
  assert.deepEqual(rules.regionBetween({ x: 500, y: 700 }, { x: -20, y: 900 }, 595, 842), { x: 0, y: 700, w: 500, h: 142 });
  assert.deepEqual(rules.regionBetween({ x: 10, y: 10 }, { x: 13, y: 60 }, 595, 842), { x: 10, y: 10, w: 3, h: 50 });
});

async function opened() {
  const page = documentPage({ globals: { DOMParser } });
  await openBytes(page, await textPdf(3, { size: [400, 600] }), 'doc.pdf');
  page.run('state.current = 1');
  await page.run('sizePage(1)');
  page.toasts.length = 0;
  return page;
}

test('a stamp is placed centred on the current page, selected, as one undo step', async () => {
  const page = await opened();
  page.run('setTool("pen")');
  const a = await page.run('startStampPlace("ok", "#123456")');
  assert.deepEqual(JSON.parse(JSON.stringify(a)), {
    id: a.id, type: 'stamp', x: 140, y: 278, w: 120, h: 44, label: 'OK', color: '#123456',
  });
  assert.equal(page.run('state.annos[1].length'), 1);
  assert.equal(page.run('state.selAnno'), a.id);
  assert.equal(page.run('state.tool'), 'select');
  assert.equal(page.run('state.history.length'), 1);
  assert.deepEqual(page.toasts.at(-1), ['Stamp placed on page 2 — drag to position', false]);
  assert.equal(page.run('state.pages[1].overlay.querySelector(".anno.stamp .body").textContent'), 'OK');
});

test('without the annotate permission nothing is placed; the label reaches the page as text', async () => {
  const page = await opened();
  page.run('services.allowed = (what) => what !== "annotate"');
  assert.equal(await page.run('startStampPlace("X", "#000000")'), null);
  assert.equal(page.run('state.history.length'), 0);
  page.run('services.allowed = () => true');
  await page.run('startStampPlace("<img src=x onerror=alert(1)>", "#000000")');
  const box = page.run('state.pages[1].overlay.querySelector(".anno.stamp")');
  assert.equal(box.querySelector('img'), null);
  assert.equal(box.querySelector('.body').textContent, '<IMG SRC=X ONERROR=ALERT(1)>');
});

/** A paste event as the page receives it. */
function pasteEvent(page, data) {
  return page.run(`(() => {
    const data = ${JSON.stringify(data)};
    return { prevented: false, preventDefault() { this.prevented = true; },
      clipboardData: { files: [], items: [], getData: (type) => data[type] || '' } };
  })()`);
}

test('pasted text becomes a text box; tabs are three spaces', async () => {
  const page = await opened();
  page.run('state.color = "#c5362b"');
  const e = pasteEvent(page, { 'text/plain': 'a\tb\nc' });
  await page.run('pasteFromClipboard')(e);
  assert.equal(e.prevented, true);
  const a = JSON.parse(page.run('JSON.stringify(state.annos[1][0])'));
  assert.deepEqual({ ...a, id: 0 }, { id: 0, type: 'text', x: 60, y: 240, size: 12, color: '#c5362b', text: 'a   b\nc' });
  assert.equal(page.run('state.selAnno'), a.id);
  assert.deepEqual(page.toasts.at(-1), ['Text pasted on page 2 — drag to place, double-click to edit', false]);
});

test('a paste with nothing the page takes goes on as usual; remote pictures are never loaded', async () => {
  const page = await opened();
  page.run('loaded = []; Image = function () { const img = {}; Object.defineProperty(img, "src", { set(v) { loaded.push(v); } }); return img; }');
  const e = pasteEvent(page, { 'text/html': '<img src="https://example.invalid/a.png">' });
  await page.run('pasteFromClipboard')(e);
  assert.equal(e.prevented, false, 'the paste is not taken over');
  assert.equal(page.run('loaded.length'), 0, 'nothing is fetched');
  assert.equal(page.run('state.history.length'), 0);
  // Without the modify permission a paste is taken (nothing else gets it) but changes nothing.
  page.run('services.allowed = (what) => what !== "modify"');
  const text = pasteEvent(page, { 'text/plain': 'hello' });
  await page.run('pasteFromClipboard')(text);
  assert.equal(text.prevented, true);
  assert.equal(page.run('Object.keys(state.annos).length'), 0);
});

test('the page paste event is left to fields and dialogs', async () => {
  const page = await opened();
  const focus = (expr) => page.run(`Object.defineProperty(document, "activeElement", { value: ${expr}, configurable: true })`);
  const paste = async () => {
    const e = pasteEvent(page, { 'text/plain': 'x' });
    await page.run('onPagePaste')(e);
    return e.prevented;
  };
  focus('document.createElement("textarea")');
  assert.equal(await paste(), false, 'a focused field pastes itself');
  page.run('showModal(modalBox("<p>x</p>"))');
  focus('document.body');
  assert.equal(await paste(), false, 'not behind a dialog');
  page.run('closeModal()');
  assert.equal(await paste(), true, 'the page takes it otherwise');
  assert.equal(page.run('state.annos[1][0].text'), 'x');
});

test('marking an area: it follows the pointer on its page, small ones are dropped, Escape clears it', async () => {
  const page = await opened();
  page.run(`listeners = {}; window.addEventListener = (type, fn) => { (listeners[type] = listeners[type] || []).push(fn); };
    window.removeEventListener = (type, fn) => { listeners[type] = (listeners[type] || []).filter((f) => f !== fn); };
    state.scale = 1; state.pages[1].overlay.getBoundingClientRect = () => ({ left: 100, top: 50 });
    fire = (type, x, y) => (listeners[type] || []).slice().forEach((fn) => fn({ pointerId: 1, clientX: x, clientY: y, type }));`);
  const press = (x, y) => page.run(`startMarquee({ button: 0, pointerId: 1, clientX: ${x}, clientY: ${y}, target: state.pages[1].canvas, preventDefault() {} })`);
  press(110, 60);
  page.run('fire("pointermove", 2000, 300); fire("pointerup", 2000, 300)');
  assert.deepEqual(JSON.parse(page.run('JSON.stringify(state.region)')), { i: 1, x: 10, y: 10, w: 390, h: 240 }, 'kept on the page');
  assert.ok(page.run('state.pages[1].frame.querySelector(".regionbar")'), 'the bar shows');
  press(110, 60);
  assert.equal(page.run('state.region'), null, 'a new press clears the old area');
  page.run('fire("pointermove", 113, 200); fire("pointerup", 113, 200)');
  assert.equal(page.run('state.region'), null, 'an area 3 points wide is dropped');
  assert.equal(page.run('state.pages[1].frame.querySelector(".region")'), null);
  press(110, 60);
  page.run('fire("pointermove", 200, 200); fire("pointerup", 200, 200)');
  page.run('setTool("pen")');
  assert.equal(page.run('state.region'), null, 'another tool clears it');
  assert.equal(page.run('document.querySelector(".regionbar")'), null);
});
