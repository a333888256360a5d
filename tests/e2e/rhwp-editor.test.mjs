// The HWP editor page and its SDK in the real program: the workbench page creates the editor in
// a frame, hands it an HWP file, Korean is typed through input-method composition events and
// Latin text, Backspace, Enter and Ctrl+Z through real key presses, the
// document is saved as HWPX and HWP and read back by the engine, and a file that is no HWP
// document is refused with a clear message while the open one stays.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { sampleShown, startTarvo, waitFor } from './harness.mjs';
import { engineReady } from '../web/rhwp-engine.mjs';
import { HwpDocument } from '../../web/rhwp/src/engine.js';

const FIXTURES = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/hwp');
const b64 = (file) => fs.readFileSync(path.join(FIXTURES, file)).toString('base64');

/** Creates the editor in a host element of the workbench page; resolves to its page count. */
function createAndLoad(t, fileB64, name, lang = 'en') {
  return t.execAsync(async (data, fileName, language) => {
    const host = document.createElement('div');
    host.id = 'rhwpTestHost';
    host.style.cssText = 'position:fixed;inset:40px;z-index:9999;background:#fff';
    document.body.appendChild(host);
    const sdk = await import('/vendor/rhwp-editor/index.js');
    const editor = await sdk.createEditor('#rhwpTestHost', {
      studioUrl: `/rhwp/?lang=${language}`, handshakeTimeoutMs: 30000, requestTimeoutMs: 120000,
    });
    window.rhwpTest = editor;
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const result = await editor.loadFile(bytes, fileName, { skipUnsavedGuard: true });
    return { pageCount: result.pageCount, transferred: bytes.byteLength === 0 };
  }, fileB64, name, lang);
}

test('the editor opens an HWP file, takes Korean composition once and real keys, saves HWPX and HWP, refuses a web page', async () => {
  const t = await startTarvo();
  try {
    // The page's start-up ends with its sample open, and the end of an open moves the keyboard
    // to the stage: the editor put over the page must not have it taken mid-typing.
    await sampleShown(t);
    await waitFor(() => t.exec(() => document.activeElement?.id === 'stage'), { what: 'the start-up open to end' });
    const opened = await createAndLoad(t, b64('letter.hwp'), 'letter.hwp');
    assert.deepEqual(opened, { pageCount: 1, transferred: true });

    // The first page is drawn on a canvas inside the scroll container; the menus are built.
    const shown = await waitFor(() => t.exec(() => {
      const doc = window.rhwpTest.element.contentDocument;
      const canvas = doc.querySelector('#scroll-container .page canvas');
      return canvas && canvas.width > 100 ? {
        menus: [...doc.querySelectorAll('#menu-bar > .menu-item[data-menu]')].map((m) => m.dataset.menu),
        undoItem: !!doc.querySelector('.md-item[data-cmd="edit:undo"] .md-label'),
        toolbar: !!doc.querySelector('#icon-toolbar [data-cmd] .tb-sprite.icon-copy'),
      } : null;
    }), { what: 'the first page drawn', timeout: 30000 });
    assert.ok(shown.menus.includes('edit') && shown.menus.includes('tool'));
    assert.ok(shown.undoItem && shown.toolbar);

    // Korean through composition: the intermediate states must not be inserted.
    await t.exec(() => {
      const w = window.rhwpTest.element.contentWindow;
      const doc = w.document;
      const sink = doc.getElementById('input-sink');
      sink.focus();
      const fire = (type, init) => sink.dispatchEvent(type.startsWith('composition')
        ? new w.CompositionEvent(type, { bubbles: true, ...init })
        : new w.InputEvent(type, { bubbles: true, ...init }));
      fire('compositionstart', { data: '' });
      for (const step of ['ㅎ', '하', '한', '한ㄱ', '한그', '한글']) {
        sink.value = step;
        fire('compositionupdate', { data: step });
        fire('input', { data: step, isComposing: true, inputType: 'insertCompositionText' });
      }
      fire('compositionend', { data: '한글' });
      fire('input', { data: '한글', isComposing: false, inputType: 'insertFromComposition' });
    });
    const text = await t.execAsync(() => window.rhwpTest.getPageText(0));
    assert.ok(text.startsWith('한글타르보 편지'), `composed once at the caret: ${JSON.stringify(text.slice(0, 20))}`);
    assert.deepEqual(await t.execAsync(() => window.rhwpTest.getDocumentState()),
      { dirty: true, pageCount: 1, name: 'letter.hwp' });

    // Saved as HWPX and HWP: the engine reads the edit back from both.
    await engineReady();
    for (const method of ['exportHwpx', 'exportHwp']) {
      const out = await t.execAsync(async (m) => {
        const { bytes, contentLoss } = await window.rhwpTest[m]({ withReport: true });
        let s = '';
        for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return { data: btoa(s), losses: contentLoss.count };
      }, method);
      assert.equal(out.losses, 0, `${method}: nothing lost`);
      const reopened = new HwpDocument(Buffer.from(out.data, 'base64'));
      assert.match(JSON.parse(reopened.getPageText(0)), /^한글타르보 편지 Tarvo letter/);
      assert.equal(reopened.getTextInCell(0, 2, 0, 0, 0, 0, 4), '칸 하나');
    }
    await t.execAsync(() => window.rhwpTest.notifySaved('letter.hwpx'));
    assert.deepEqual(await t.execAsync(() => window.rhwpTest.getDocumentState()),
      { dirty: false, pageCount: 1, name: 'letter.hwpx' });

    // A web page named .hwp is refused by name, and the open document stays.
    const refused = await t.execAsync(async (data) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      try {
        await window.rhwpTest.loadFile(bytes, 'not-hwp.hwp', { skipUnsavedGuard: true });
        return null;
      } catch (err) {
        return { code: err.code, message: err.message };
      }
    }, b64('not-hwp.hwp'));
    assert.equal(refused.code, 'HTML_FILE');
    assert.match(refused.message, /web page \(HTML\)/);
    assert.match(await t.execAsync(() => window.rhwpTest.getPageText(0)), /^한글타르보/);

    // Real key presses in the frame: typing, Backspace, Enter, and Ctrl+Z undoing the typing run.
    const frame = await t.client.findElement('css selector', '#rhwpTestHost iframe');
    await t.client.switchToFrame(frame);
    // A W3C element reference holds the element's id as its only field.
    const sinkId = Object.values(await t.client.findElement('css selector', '#input-sink'))[0];
    await t.exec(() => {
      const ed = window.__rhwpEditor;
      ed.session.place({ sec: 0, para: 1, off: 0, cell: null });
      ed.moved();
      ed.focus();
    });
    await t.client.elementSendKeys(sinkId, 'Okx\uE003\uE007');
    await t.client.switchToParentFrame();
    const typed = await t.execAsync(() => window.rhwpTest.getPageText(0));
    assert.match(typed, /^한글타르보 편지 Tarvo letter\r?\nOk\r?\n두 번째 문단/, JSON.stringify(typed.slice(0, 40)));
    await t.client.switchToFrame(frame);
    await t.client.elementSendKeys(sinkId, '\uE009z\uE000');
    await t.client.switchToParentFrame();
    assert.match(await t.execAsync(() => window.rhwpTest.getPageText(0)), /^한글타르보 편지 Tarvo letter\r?\nOk두 번째 문단/,
      'Ctrl+Z undid the line break, one step');

    // The SVG of a page is a standalone document of the page's size.
    const svg = await t.execAsync(() => window.rhwpTest.getPageSvg(0));
    assert.match(svg, /^<svg[^>]+width="793\.\d+"[^>]+height="1122\.\d+"/);

    await t.exec(() => window.rhwpTest.destroy());
    assert.equal(await t.exec(() => document.querySelector('#rhwpTestHost iframe')), null);
  } finally {
    await t.close();
  }
});
