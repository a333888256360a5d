// The workbench page in the real program: the start-up sample, views, fit modes, zoom at the
// pointer, lazy rendering of a long document and the colour theme.
import test from 'node:test';
import assert from 'node:assert/strict';
import { startTarvo, waitFor, sleep, sampleShown } from './harness.mjs';

/** Waits until the page shows its start-up sample with the first page drawn. */
/** Loads a PDF of `count` pages (made in the page with pdf-lib) and waits for its first page. */
function loadGenerated(t, count, name) {
  return t.execAsync(async (n, file) => {
    const doc = await PDFLib.PDFDocument.create();
    const font = await doc.embedFont(PDFLib.StandardFonts.Helvetica);
    for (let i = 0; i < n; i++) {
      const page = doc.addPage(PDFLib.PageSizes.A4);
      page.drawText('Page ' + (i + 1), { x: 60, y: 760, size: 40, font });
    }
    await loadBytes(await doc.save(), file);
    return state.numPages;
  }, count, name);
}

/** Waits until `ready` holds for the indices of the pages with a bitmap, with no render running,
 *  and answers them (the last seen list when it never holds). */
async function drawnPages(t, ready) {
  let last = [];
  try {
    await waitFor(async () => {
      last = await t.exec(() => {
        if (state.pages.some((r) => r._task)) return null;
        return state.pages.map((r, i) => (r.rendered && r.canvas.width > 0 ? i : -1)).filter((i) => i >= 0);
      });
      return last && ready(last);
    }, { what: 'the pages near the view to be drawn', timeout: 20000 });
  } catch {
    /* the assertions below say what was drawn */
  }
  await sleep(300); // anything further would show up now
  return t.exec(() => state.pages.map((r, i) => (r.rendered && r.canvas.width > 0 ? i : -1)).filter((i) => i >= 0));
}

test('a start without files shows the sample, named sample.pdf, not reported as a document', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    const shown = await t.exec(() => ({
      name: document.getElementById('docName').textContent,
      sub: document.getElementById('docSub').textContent,
      ind: document.getElementById('pgInd').textContent,
      thumbs: document.getElementById('thumbs').children.length,
      title: document.title,
      canvas: state.pages[0].canvas.width,
      ratio: state.pages[0].canvas.width / parseFloat(state.pages[0].canvas.style.width),
    }));
    assert.equal(shown.name, 'sample.pdf');
    assert.equal(shown.sub, '5 pages');
    assert.equal(shown.ind, '1 / 5');
    assert.equal(shown.thumbs, 5);
    assert.equal(shown.title, 'Tarvo');
    assert.ok(shown.canvas > 0);
    assert.ok(shown.ratio >= 0.99 && shown.ratio <= 2.01, `bitmap ratio ${shown.ratio}`);
  } finally {
    await t.close();
  }
});

test('views: single shows one page and switches custom zoom to fit page; spreads pair pages', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    await t.exec(() => setZoom(1.5));
    await t.exec(() => setView('single'));
    await sleep(300);
    const single = await t.exec(() => ({
      fit: state.fit,
      shown: state.pages.filter((r) => !r.wrap.hidden).length,
      labels: getComputedStyle(state.pages[0].label).display,
    }));
    assert.deepEqual(single, { fit: 'page', shown: 1, labels: 'none' });
    const fitsPage = await t.exec(() => {
      const s = document.getElementById('stage').getBoundingClientRect();
      const f = state.pages[state.current].frame.getBoundingClientRect();
      return f.bottom <= s.bottom && f.right <= s.right && f.top >= s.top;
    });
    assert.ok(fitsPage, 'the whole page is visible');

    await t.exec(() => setView('cont'));
    await sleep(300);
    assert.equal(await t.exec(() => state.fit), 'page', 'back in Continuous the fit mode stays');

    const rows = async (view) => {
      await t.exec((v) => setView(v), view);
      await sleep(300);
      return t.exec(() => {
        const tops = state.pages.map((r) => Math.round(r.frame.getBoundingClientRect().top));
        const out = [];
        tops.forEach((top, i) => {
          if (i && top === tops[i - 1]) out[out.length - 1] += '-' + (i + 1);
          else out.push(String(i + 1));
        });
        return out.join(' ');
      });
    };
    assert.equal(await rows('spread'), '1-2 3-4 5');
    assert.equal(await rows('spreadc'), '1 2-3 4-5');
  } finally {
    await t.close();
  }
});

test('fit modes and zoom values', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    await t.exec(() => setFit('2'));
    await sleep(200);
    assert.deepEqual(await t.exec(() => ({ s: state.scale, fit: state.fit, lbl: $('zLbl').textContent })), { s: 2, fit: 'custom', lbl: '200%' });
    await t.exec(() => setFit('width'));
    await sleep(300);
    const width = await t.exec(() => ({
      frame: state.pages[0].frame.getBoundingClientRect().width,
      stage: document.getElementById('stage').clientWidth,
      mode: $('zMode').value,
    }));
    assert.ok(Math.abs(width.frame - (width.stage - 36)) <= 1, JSON.stringify(width));
    assert.equal(width.mode, 'width');
    await t.exec(() => setFit('actual'));
    await sleep(200);
    assert.equal(await t.exec(() => $('zLbl').textContent), '100%');
    await t.exec(() => { setZoom(9); });
    assert.equal(await t.exec(() => state.scale), 3);
    await t.exec(() => { setZoom(0.01); });
    assert.equal(await t.exec(() => state.scale), 0.3);
  } finally {
    await t.close();
  }
});

// Vertically the point always stays. Horizontally a page narrower than the stage stays centred,
// so the point can stay only once the zoomed page is wider than the stage.
test('zooming at the pointer keeps the page point under it, in every view and in live mode', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    const cases = [
      ['cont', 1, 1.6, false],
      ['cont', 1.6, 2.5, true],
      ['cont', 2, 0.7, true],
      ['spread', 1, 1.4, true],
      ['spread', 1, 2.2, false],
      ['single', 1, 1.3, false],
      ['single', 1.2, 2.6, true],
    ];
    for (const [view, from, to, live] of cases) {
      const drift = await t.execAsync(async (v, z0, z1, isLive) => {
        setView(v);
        await new Promise((r) => setTimeout(r, 300));
        setZoom(z0);
        // A page with pages above it, so that zooming out has room to scroll.
        const i = v === 'spread' ? 3 : v === 'single' ? state.current : 2;
        scrollToPage(i, false);
        await new Promise((r) => setTimeout(r, 150));
        const stageEl = document.getElementById('stage');
        const f = state.pages[i].frame.getBoundingClientRect();
        const stage = stageEl.getBoundingClientRect();
        const cx = Math.max(f.left, stage.left + 20) + Math.min(f.width, stage.width - 40) * 0.6;
        const cy = Math.max(f.top, stage.top + 20) + Math.min(f.height, stage.height - 40) * 0.4;
        const before = { x: (cx - f.left) / state.scale, y: (cy - f.top) / state.scale };
        const measure = () => {
          const g = state.pages[i].frame.getBoundingClientRect();
          const wide = g.width > stageEl.clientWidth - 32;
          return {
            dy: Math.abs((cy - g.top) / state.scale - before.y) * state.scale,
            dx: wide ? Math.abs((cx - g.left) / state.scale - before.x) * state.scale : 0,
          };
        };
        zoomAt(z1, cx, cy, isLive);
        const now = measure();
        await new Promise((r) => setTimeout(r, 300)); // the sharp redraw after a live zoom
        return { now, settled: measure() };
      }, view, from, to, live);
      const worst = Math.max(drift.now.dx, drift.now.dy, drift.settled.dx, drift.settled.dy);
      assert.ok(worst <= 1, `${view} ${from} → ${to}${live ? ' live' : ''}: ${JSON.stringify(drift)}`);
    }
  } finally {
    await t.close();
  }
});

test('in a 60-page document only the pages near the view are drawn', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    assert.equal(await loadGenerated(t, 60, 'sixty.pdf'), 60);
    const atStart = await drawnPages(t, (l) => l.includes(0) && l.includes(1));
    assert.ok(atStart.includes(0), `first page drawn: ${atStart}`);
    assert.ok(atStart.length <= 4 && Math.max(...atStart) <= 4, `drawn at start: ${atStart}`);
    const middle = await t.exec(() => {
      const s = document.getElementById('stage');
      s.scrollTop += s.clientHeight;
      const r = s.getBoundingClientRect();
      return pageUnderPoint(shownFrameRects(), r.left + r.width / 2, r.top + r.height / 2);
    });
    const afterScroll = await drawnPages(t, (l) => l.includes(middle));
    assert.ok(afterScroll.length <= 5 && Math.max(...afterScroll) <= 6, `drawn after one screen: ${afterScroll}`);
    await t.exec(() => { const s = document.getElementById('stage'); s.scrollTop = s.scrollHeight; });
    const atEnd = await drawnPages(t, (l) => l.includes(59));
    assert.ok(atEnd.includes(59) && Math.min(...atEnd) >= 54, `drawn at the end: ${atEnd}`);
    assert.equal(await t.exec(() => $('pgInd').textContent), '60 / 60');
  } finally {
    await t.close();
  }
});

test('after a fling the page where it stops is drawn and the renderer keeps nothing for the pages passed', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    assert.equal(await loadGenerated(t, 60, 'sixty.pdf'), 60);
    await drawnPages(t, (l) => l.includes(0));
    const flight = await t.execAsync(async () => {
      const stage = document.getElementById('stage');
      // One screen per frame, as fast as the view can move: the pages passed are on screen for
      // a frame each.
      for (let k = 0; k < 45; k++) {
        stage.scrollTop += stage.clientHeight;
        await new Promise((r) => requestAnimationFrame(r));
      }
      const sr = stage.getBoundingClientRect();
      const target = pageUnderPoint(shownFrameRects(), sr.left + sr.width / 2, sr.top + sr.height / 2);
      for (let waited = 0; !state.pages[target].rendered && waited < 1000; waited++) await new Promise((r) => setTimeout(r, 20));
      return { target };
    });
    assert.ok(flight.target >= 30, `stopped at page ${flight.target + 1}`);
    assert.ok(await t.exec((i) => state.pages[i].rendered, flight.target), 'the page where the fling stopped is drawn');
    // The renderer keeps nothing for the pages the fling passed, once the drawings that were
    // running as they left have ended. (A page's drawing instructions and pictures hang off its
    // intent states.)
    const kept = () => t.exec((upTo) => state.pages.slice(5, upTo)
      .filter((r) => r.page && r.page._intentStates.size > 0).length, flight.target - 5);
    let left = -1;
    await waitFor(async () => (left = await kept()) === 0, { what: 'the renderer to let go of the pages passed', timeout: 5000 })
      .catch(() => {});
    assert.equal(left, 0, 'pages passed keep drawing data in the renderer');
  } finally {
    await t.close();
  }
});

test('the rail shows the pictures of the thumbnails near its view only, and shows them again on coming back', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    assert.equal(await loadGenerated(t, 60, 'sixty.pdf'), 60);
    // Pages whose thumbnail shows a loaded picture, and pages whose picture is set aside.
    const pictures = () => t.exec(() => {
      const shown = [];
      const aside = [];
      for (const el of document.getElementById('thumbs').children) {
        const img = el.querySelector('.tpic img');
        if (!img) continue;
        if (img.hasAttribute('src')) {
          if (img.complete && img.naturalWidth > 0) shown.push(Number(el.dataset.i));
        } else {
          aside.push(Number(el.dataset.i));
        }
      }
      return { shown, aside };
    });
    const railTo = (where) => t.exec((w) => {
      const rail = document.getElementById('thumbs');
      rail.scrollTop = w === 'end' ? rail.scrollHeight : 0;
    }, where);
    let now = null;
    await waitFor(async () => (now = await pictures()).shown.includes(0), { what: 'the first thumbnail', timeout: 20000 });
    await railTo('end');
    await waitFor(async () => (now = await pictures()).shown.includes(59) && now.aside.includes(0),
      { what: 'the last thumbnail drawn and the first set aside', timeout: 20000 }).catch(() => {});
    assert.ok(now.shown.includes(59), `the last page's picture is shown: ${JSON.stringify(now)}`);
    assert.ok(now.aside.includes(0), `the first page's picture is set aside: ${JSON.stringify(now)}`);
    assert.ok(Math.min(...now.shown) >= 40, `only pictures near the rail's view are shown: ${now.shown}`);
    await railTo('start');
    await waitFor(async () => (now = await pictures()).shown.includes(0) && now.aside.includes(59),
      { what: 'the first picture back', timeout: 20000 }).catch(() => {});
    assert.ok(now.shown.includes(0), `the first page's picture is shown again: ${JSON.stringify(now)}`);
    assert.ok(now.aside.includes(59), `the last page's picture is set aside: ${JSON.stringify(now)}`);
    // What comes back is the picture drawn for the page, at the size it was drawn.
    const size = await t.exec(() => {
      const img = document.getElementById('thumbs').children[0].querySelector('.tpic img');
      return { natural: [img.naturalWidth, img.naturalHeight], drawn: [Number(img.getAttribute('width')), Number(img.getAttribute('height'))] };
    });
    assert.deepEqual(size.natural, size.drawn);
  } finally {
    await t.close();
  }
});

test('the theme toggle switches the palette and is stored under pelmo-theme', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    const read = () => t.exec(() => ({
      theme: document.documentElement.getAttribute('data-theme'),
      stored: localStorage.getItem('pelmo-theme'),
      bg: getComputedStyle(document.documentElement).getPropertyValue('--bg').trim(),
    }));
    const before = await t.exec(() => currentTheme());
    await t.exec(() => $('bTheme').click());
    const first = await read();
    assert.notEqual(first.theme, before);
    assert.equal(first.stored, first.theme);
    assert.equal(first.bg, first.theme === 'dark' ? '#13151a' : '#f6f7f9');
    await t.exec(() => $('bTheme').click());
    const second = await read();
    assert.equal(second.theme, before);
    assert.equal(second.stored, before);
  } finally {
    await t.close();
  }
});
