// A long document in the real program: its far pages are sized placeholders until they are
// reached, and nothing of a page is lost for it: a comment, a find mark and the page itself are
// shown when the view gets there, by a jump or by scrolling to the end.
import test from 'node:test';
import assert from 'node:assert/strict';
import { startTarvo, waitFor } from './harness.mjs';

const PAGES = 1200;
const COMMENTED = 1000; // 0-based: page 1001
const FOUND = 1100; // page 1101 holds the only "zebra"

/** Opens a PDF of PAGES pages made in the page: "Page n" on each, "zebra" on page FOUND + 1 and
 *  a square comment on page COMMENTED + 1. */
function openLong(t) {
  return t.execAsync(async (count, commented, found) => {
    const { PDFDocument, PDFName, PDFString, StandardFonts } = PDFLib;
    const doc = await PDFDocument.create();
    const font = await doc.embedFont(StandardFonts.Helvetica);
    for (let i = 0; i < count; i++) {
      const page = doc.addPage([300, 400]);
      page.drawText('Page ' + (i + 1), { x: 30, y: 340, size: 20, font });
      if (i === found) page.drawText('zebra', { x: 30, y: 200, size: 20, font });
      if (i !== commented) continue;
      const annot = doc.context.obj({ Type: 'Annot', Subtype: 'Square', Rect: [50, 50, 150, 150], C: [1, 0, 0], F: 4 });
      annot.set(PDFName.of('NM'), PDFString.of('tarvo-far'));
      page.node.set(PDFName.of('Annots'), doc.context.obj([doc.context.register(annot)]));
    }
    await loadBytes(await doc.save(), 'long.pdf');
    return state.numPages;
  }, PAGES, COMMENTED, FOUND);
}

/** What page i shows: its label, whether it has a picture and lies in the view, its comments
 *  and find marks. */
function pageShows(t, i) {
  return t.exec((k) => {
    const rec = state.pages[k];
    const wrap = rec.wrap;
    const canvas = wrap.querySelector('canvas.pagecanvas');
    const stage = document.getElementById('stage').getBoundingClientRect();
    const r = wrap.getBoundingClientRect();
    return {
      label: wrap.querySelector('.pagelabel').textContent,
      drawn: rec.rendered && !rec._task && !!canvas && canvas.width > 0,
      inView: r.bottom > stage.top && r.top < stage.bottom,
      comments: wrap.querySelectorAll('.overlay .anno, .overlay svg.ink g > *').length,
      findMarks: wrap.querySelectorAll('.findlayer .fmark').length,
    };
  }, i);
}

/** Waits until page i is in the view and drawn; answers what it shows then. */
async function shownPage(t, i) {
  let last = null;
  try {
    await waitFor(async () => {
      last = await pageShows(t, i);
      return last.drawn && last.inView;
    }, { what: `page ${i + 1} in the view and drawn`, timeout: 30000 });
  } catch {
    return last; // the assertions say what was missing
  }
  return last;
}

test('far pages of a long document are placeholders until reached, then shown with their comment and find marks', async () => {
  const t = await startTarvo();
  try {
    await t.client.setTimeouts(undefined, undefined, 120000);
    await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true && !!state.pages[0] && state.pages[0].rendered),
      { what: 'the sample', timeout: 60000 });
    assert.equal(await openLong(t), PAGES);
    await waitFor(() => t.exec((n) => document.querySelectorAll('#pages > .pagewrap').length === n && !operationRunning(), PAGES),
      { what: 'every page placed', timeout: 60000 });
    const layers = await t.exec(() => document.querySelectorAll('#pages .pageframe > .overlay').length);
    assert.ok(layers < 60, `only pages near the view have their layers: ${layers} of ${PAGES}`);
    assert.equal(await t.exec((k) => (state.annos[k] || []).length, COMMENTED), 1, 'the far page\'s comment was read');

    // A jump to the commented page shows it drawn with its comment.
    await t.exec((k) => goto(k), COMMENTED);
    const commented = await shownPage(t, COMMENTED);
    assert.equal(commented.label, `Page ${COMMENTED + 1}`);
    assert.ok(commented.drawn && commented.inView, JSON.stringify(commented));
    assert.ok(commented.comments > 0, 'the comment is on the page');

    // Find jumps to the only match, on a page not made before, and marks it.
    await t.exec(() => {
      openFind();
      document.getElementById('findQ').value = 'zebra';
      runFind();
      return true;
    });
    await waitFor(() => t.exec(() => document.getElementById('findCnt').textContent === '1 / 1'), { what: 'the match', timeout: 60000 });
    const found = await shownPage(t, FOUND);
    assert.ok(found.drawn && found.inView, JSON.stringify(found));
    assert.ok(found.findMarks > 0, 'the match is marked');
    await t.exec(() => closeFind());

    // Scrolled to the end, the last page is drawn.
    await t.exec(() => {
      const stage = document.getElementById('stage');
      stage.scrollTop = stage.scrollHeight;
    });
    const last = await shownPage(t, PAGES - 1);
    assert.equal(last.label, `Page ${PAGES}`);
    assert.ok(last.drawn && last.inView, JSON.stringify(last));
  } finally {
    await t.close();
  }
});
