// SVG pages to PDF in the real program: fonts of this computer reach the PDF through the shell's
// font list, a picture type PDF cannot carry is re-encoded by the web engine, and the editor's
// web fonts are fetched and decoded in the page (or, without them, the text is counted missing).
import test from 'node:test';
import assert from 'node:assert/strict';
import { qpdfCheck } from '../web/document-context.mjs';
import { inkShare, pdfFonts, pdfText, pixelAt, renderPdfBytes } from '../web/svg-support.mjs';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { hollowFont } from '../../web/src/pdf/font-hollow.js';
import { woff2ToSfnt } from '../../web/src/pdf/woff2.js';
import { startTarvo, waitFor } from './harness.mjs';

const require = createRequire(import.meta.url);

// A 1×1 GIF whose one pixel is red.
const RED_GIF = 'data:image/gif;base64,R0lGODlhAQABAIAAAP8AAP///yH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==';

const PAGES = [
  `<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">
    <text x="20" y="40" font-family="DejaVu Sans" font-size="20">Vector text</text>
    <text x="20" y="80" font-family="나눔고딕" font-size="20">한글 본문</text>
    <text x="20" y="120" font-family="Nowhere Sans" font-size="20">stand-in</text>
    <image x="200" y="150" width="100" height="100" preserveAspectRatio="none" href="${RED_GIF}"/>
  </svg>`,
];

test('a page becomes a PDF with this computer\'s fonts, engine-decoded pictures and the editor fonts', async () => {
  const t = await startTarvo();
  try {
    await waitFor(() => t.exec(() => !!window.tarvo && typeof svgPagesPdf === 'function'), { what: 'the page' });
    const run = await t.execAsync(async (pages) => {
      const bytes = await svgPagesPdf(pages.length, (p) => pages[p], null, { host: svgPdfHost() }, { title: 'e2e' });
      let bin = '';
      for (const b of bytes) bin += String.fromCharCode(b);
      const probe = await fetch('/rhwp/fonts/NanumGothic-Regular.woff2');
      const head = new Uint8Array(await probe.arrayBuffer()).slice(0, 4);
      return {
        pdf: bin && btoa(bin),
        report: svgPagesPdf.last,
        note: svgFontNote(svgPagesPdf.last, 'en'),
        editorFonts: String.fromCharCode(...head) === 'wOF2',
      };
    }, PAGES);
    const bytes = Buffer.from(run.pdf, 'base64');
    qpdfCheck(bytes);
    assert.equal(run.report.localFonts, true);
    assert.deepEqual(run.report.embedded, ['DejaVu Sans', '나눔고딕']);
    const fonts = pdfFonts(bytes).map((f) => f.name.replace(/-\d+$/, ''));
    for (const name of ['DejaVuSans', 'NanumGothic']) assert.ok(fonts.includes(name), `${name} in ${fonts}`);
    assert.ok(pdfFonts(bytes).every((f) => f.embedded && f.unicode));
    const text = pdfText(bytes);
    assert.match(text, /Vector text/);
    assert.match(text, /한글 본문/);
    if (run.editorFonts) {
      assert.deepEqual(run.report.substituted, ['Nowhere Sans → 나눔고딕']);
      assert.match(text, /stand-in/);
    } else {
      assert.equal(run.report.missing, 'stand-in'.length);
      assert.match(run.note, /characters no font has: 8$/);
    }
    const page = renderPdfBytes(bytes);
    assert.ok(inkShare(page) > 0.05);
    assert.deepEqual(pixelAt(page, 250, 200), [255, 0, 0], 'the GIF is drawn, stretched over its box');

    // The page decodes WOFF2 web fonts under its own security policy (no code made from strings).
    const woff2 = await require('wawoff2/compress')(hollowFont(fs.readFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'), [36, 37, 38]));
    const decoded = await t.execAsync(async (b64) => {
      await fontParser();
      const bin = atob(b64);
      const out = woff2ToSfnt(Uint8Array.from(bin, (c) => c.charCodeAt(0)));
      return Array.from(out.subarray(0, 64000));
    }, Buffer.from(woff2).toString('base64'));
    assert.deepEqual(Buffer.from(decoded), Buffer.from(woff2ToSfnt(woff2)).subarray(0, 64000));
  } finally {
    await t.close();
  }
});
