// Copying the marked area onto the clipboard: the asynchronous clipboard first, the classic copy
// command when the web view refuses it, what the user is told, and what the page remembers of the
// copy for pasting it back. The content itself (a render of the page) is made in the real
// program: tests/e2e/area-copy.
import test from 'node:test';
import assert from 'node:assert/strict';
import { DOMParser } from 'linkedom';
import { documentPage, openBytes, textPdf } from './document-context.mjs';

// The picture the stand-in content answers with, and its data address.
const PNG_BYTES = Uint8Array.from({ length: 137 }, (_, k) => k);
const PNG_URL = 'data:image/png;base64,' + Buffer.from(PNG_BYTES).toString('base64');
const AREA = { i: 1, x: 20, y: 30, w: 150, h: 60 };

/** The browser's FileReader, as far as data addresses of blobs go. */
class TestFileReader {
  readAsDataURL(blob) {
    blob.arrayBuffer().then((b) => {
      this.result = 'data:' + blob.type + ';base64,' + Buffer.from(b).toString('base64');
      this.onload();
    }, (err) => {
      this.error = err;
      this.onerror();
    });
  }
}

/**
 * A page with a marked area whose content is the picture above and `text`. `clipboard`: "takes"
 * (the asynchronous clipboard writes), "refuses" (it rejects), or null (the web view has none);
 * `classic`: whether the copy command runs the page's handler. What reached the clipboard is in
 * `written` (the asynchronous one) and `copied` (the classic one).
 */
async function pageWithArea({ text = 'Name\tValue', clipboard = 'takes', classic = true } = {}) {
  const page = documentPage({ globals: { DOMParser, FileReader: TestFileReader } });
  await openBytes(page, await textPdf(2, { size: [400, 600] }), 'doc.pdf');
  page.run(`state.region = ${JSON.stringify(AREA)}; asked = [];
    services.regionContent = async (r) => {
      asked.push({ ...r });
      return { png: new Blob([new Uint8Array(${JSON.stringify([...PNG_BYTES])})], { type: 'image/png' }), text: ${JSON.stringify(text)} };
    };`);
  page.run(`written = null; copied = null;
    ClipboardItem = class { constructor(parts) { this.parts = parts; } };
    navigator.clipboard = ${JSON.stringify(clipboard)} === 'null' ? undefined : {
      async write(items) {
        if (${JSON.stringify(clipboard)} === 'refuses') throw new Error('NotAllowedError');
        const parts = {};
        for (const [type, part] of Object.entries(items[0].parts)) {
          const blob = await part;
          parts[type] = type === 'text/plain' ? await blob.text() : blob.size;
        }
        written = parts;
      },
    };
    document.execCommand = (command) => {
      if (command !== 'copy' || !${classic}) return false;
      const data = {};
      const e = new Event('copy');
      e.clipboardData = { setData: (type, value) => { data[type] = value; } };
      document.dispatchEvent(e);
      copied = data;
      return true;
    };`);
  page.toasts.length = 0;
  return page;
}

const copy = (page, kind) => page.run('copyRegion')(kind);
const clip = (page) => JSON.parse(page.run('JSON.stringify(state.clip ?? null)'));

test('the asynchronous clipboard gets the picture and the text, or the text alone', async () => {
  const cases = [
    // [kind, text in the area, what the clipboard holds, toast, what the page remembers]
    ['both', 'Name\tValue', { 'text/plain': 'Name\tValue', 'image/png': 137 }, 'Copied as picture and text', { size: 137, w: 150, h: 60 }],
    ['both', '', { 'text/plain': '', 'image/png': 137 }, 'Copied as picture', { size: 137, w: 150, h: 60 }],
    ['text', 'Name\tValue', { 'text/plain': 'Name\tValue' }, 'Text copied', null],
    ['text', '', { 'text/plain': '' }, 'No text in the selected area', null],
  ];
  for (const [kind, text, written, toast, remembered] of cases) {
    const page = await pageWithArea({ text });
    assert.equal(await copy(page, kind), true, `${kind} "${text}"`);
    assert.deepEqual(JSON.parse(page.run('JSON.stringify(written)')), written, `${kind} "${text}": the clipboard`);
    assert.deepEqual(page.toasts, [[toast, false]]);
    assert.deepEqual(clip(page), remembered, `${kind} "${text}": state.clip`);
    assert.deepEqual(JSON.parse(page.run('JSON.stringify(asked)')), [AREA], 'the content of the marked area, once');
    assert.equal(page.run('copied'), null, 'no classic copy after a successful write');
  }
});

test('a refused or missing asynchronous clipboard falls back to the copy command with an HTML picture', async () => {
  for (const clipboard of ['refuses', 'null']) {
    const page = await pageWithArea({ clipboard });
    assert.equal(await copy(page, 'both'), true, clipboard);
    const copied = JSON.parse(page.run('JSON.stringify(copied)'));
    assert.equal(copied['text/plain'], 'Name\tValue');
    // One picture element at the area's size in CSS pixels (150 × 60 points).
    const img = new DOMParser().parseFromString(copied['text/html'], 'text/html').querySelectorAll('img');
    assert.equal(img.length, 1);
    assert.deepEqual([img[0].getAttribute('src'), img[0].getAttribute('width'), img[0].getAttribute('height')], [PNG_URL, '200', '80']);
    assert.deepEqual(clip(page), { size: 137, url: PNG_URL.length, w: 150, h: 60 });
    assert.deepEqual(page.toasts, [['Copied as picture and text', false]]);

    const textOnly = await pageWithArea({ clipboard, text: '' });
    assert.equal(await copy(textOnly, 'text'), true);
    assert.deepEqual(JSON.parse(textOnly.run('JSON.stringify(copied)')), { 'text/plain': '' }, 'no picture for a text copy');
    assert.deepEqual(textOnly.toasts, [['No text in the selected area', false]]);
  }
});

test('a blocked copy, a failed render, no area or no permission: nothing is reported as copied', async () => {
  const blocked = await pageWithArea({ clipboard: 'refuses', classic: false });
  assert.equal(await copy(blocked, 'both'), false);
  assert.deepEqual(blocked.toasts, [['Copy was blocked by the browser — try ⌘/Ctrl+C again.', true]]);
  assert.equal(clip(blocked), null);

  for (const clipboard of ['takes', 'refuses']) {
    const failing = await pageWithArea({ clipboard });
    failing.run('services.regionContent = async () => { throw new Error("the page could not be drawn"); }');
    assert.equal(await copy(failing, 'both'), false, clipboard);
    assert.deepEqual(failing.toasts, [['Copy failed: the page could not be drawn', true]], clipboard);
    assert.equal(failing.run('written'), null);
    assert.equal(failing.run('copied'), null);
  }

  const none = await pageWithArea();
  none.run('state.region = null');
  assert.equal(await copy(none, 'both'), false);
  assert.deepEqual(JSON.parse(none.run('JSON.stringify(asked)')), [], 'nothing rendered without an area');

  const refused = await pageWithArea();
  refused.run('services.allowed = (what) => what !== "copy"');
  assert.equal(await copy(refused, 'both'), false);
  assert.deepEqual(JSON.parse(refused.run('JSON.stringify(asked)')), [], 'nothing rendered without the copy permission');
  assert.equal(refused.run('written'), null);
});

test('the area bar copies the text or the picture and the text', async () => {
  const page = await pageWithArea();
  page.run('showRegionBar(1, state.region)');
  const button = (label) => page.run(`[...state.pages[1].frame.querySelectorAll(".regionbar button")].find((b) => b.textContent === ${JSON.stringify(label)})`);
  const settled = () => new Promise((resolve) => setTimeout(resolve, 20));
  button('Text').click();
  await settled();
  assert.deepEqual(JSON.parse(page.run('JSON.stringify(written)')), { 'text/plain': 'Name\tValue' });
  button('Copy').click();
  await settled();
  assert.deepEqual(JSON.parse(page.run('JSON.stringify(written)')), { 'text/plain': 'Name\tValue', 'image/png': 137 });
  assert.deepEqual(page.toasts.map(([m]) => m), ['Text copied', 'Copied as picture and text']);
  button('×').click();
  assert.equal(page.run('state.region'), null);
  assert.equal(page.run('state.pages[1].frame.querySelector(".regionbar")'), null);
});

test('the area copy messages read in Korean', async () => {
  const { translateText } = await import('../../web/src/lang/translate.js');
  const cases = [
    ['Copied as picture and text', '그림과 글자로 복사했습니다'],
    ['Copied as picture', '그림으로 복사했습니다'],
    ['Text copied', '글자를 복사했습니다'],
    ['No text in the selected area', '선택 영역에 글자가 없습니다'],
    ['Copy was blocked by the browser — try ⌘/Ctrl+C again.', '브라우저가 복사를 막았습니다 — ⌘/Ctrl+C를 다시 눌러 보세요.'],
    ['Copy failed: the page could not be drawn', '복사에 실패했습니다: the page could not be drawn'],
  ];
  for (const [en, ko] of cases) assert.equal(translateText(en, 'ko'), ko, en);
});
