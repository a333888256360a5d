// Links and bookmarks in the real program: a click on a link box jumps inside the document, a
// web link asks first and a script link is refused; a click on a bookmark jumps; with the Pen the
// same click draws instead; Go to page from the keyboard; F4 hides and shows the navigation pane.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { root, startTarvo, waitFor, KEY, press } from './harness.mjs';

const LINKS_PDF = path.join(root, 'tests/fixtures/nav/links.pdf');

async function element(t, selector) {
  return Object.values(await t.client.findElement('css selector', selector))[0];
}

/** Whether page i's frame is shown in the stage's visible area. */
function pageInView(t, i) {
  return t.exec((k) => {
    const s = $('stage').getBoundingClientRect();
    const r = state.pages[k].frame.getBoundingClientRect();
    return r.top < s.bottom && r.bottom > s.top;
  }, i);
}

/** Whether the element under `selector` lies wholly in the stage's visible area and the stage has
 *  stopped moving (a jump back scrolls smoothly: a box seen mid-way may be gone when clicked). */
function settledInView(t, selector) {
  return t.execAsync(async (sel) => {
    const stage = $('stage');
    const before = stage.scrollTop;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const el = document.querySelector(sel);
    if (!el || stage.scrollTop !== before) return false;
    const s = stage.getBoundingClientRect();
    const r = el.getBoundingClientRect();
    return r.top >= s.top && r.bottom <= s.bottom && r.left >= s.left && r.right <= s.right;
  }, selector);
}

test('click a link box and a bookmark; web links ask, script links are refused; Go to page; F4', async () => {
  const t = await startTarvo({ args: [LINKS_PDF] });
  try {
    await waitFor(() => t.exec(() => typeof state === 'object' && state.name === 'links.pdf' && !!state.pages[0]
      && !!state.pages[0].links && state.pages[0].linkLayer.children.length === 7), { what: 'the link boxes', timeout: 30000 });

    // The first box jumps to the heading on page 3.
    await t.client.elementClick(await element(t, '.pagewrap[data-i="0"] .lnk:nth-child(1)'));
    await waitFor(() => t.exec(() => state.current === 2), { what: 'page 3 current' });
    assert.ok(await pageInView(t, 2));
    assert.deepEqual(await t.exec(() => [...state.selected]), [2]);

    // A web link asks; Cancel opens nothing. A script link is refused with a toast.
    await t.exec(() => goto(0));
    await waitFor(() => settledInView(t, '.pagewrap[data-i="0"] .lnk:nth-child(2)'), { what: 'page 1 back in view' });
    await t.client.elementClick(await element(t, '.pagewrap[data-i="0"] .lnk:nth-child(2)'));
    await waitFor(() => t.exec(() => !!document.querySelector('#scrim .modal h3')), { what: 'the link question' });
    const asked = await t.exec(() => ({ title: document.querySelector('#scrim h3').textContent, address: document.querySelector('#scrim b').textContent }));
    assert.deepEqual(asked, { title: 'Open link?', address: 'https://example.com/a?b=1&c=%3C2%3E' });
    await t.client.elementClick(await element(t, '#scrim [data-act="no"]'));
    await t.client.elementClick(await element(t, '.pagewrap[data-i="0"] .lnk:nth-child(4)'));
    await waitFor(() => t.exec(() => $('toast').textContent === 'Blocked a link of an unsupported type: javascript:alert(1)'), { what: 'the refusal' });
    assert.equal(await t.exec(() => !!document.querySelector('#scrim .modal')), false);

    // With the Pen, a click on a link is the pen's, not the link's.
    await t.exec(() => setTool('pen'));
    await t.client.elementClick(await element(t, '.pagewrap[data-i="0"] .overlay > .surface'));
    const penPage = await t.exec(() => state.current);
    await t.exec(() => setTool('select'));
    assert.equal(penPage, 0);

    // A bookmark: the Bookmarks tab, then "Chapter two" (page 2).
    await t.client.elementClick(await element(t, '#tabOutline'));
    await waitFor(() => t.exec(() => !$('outline').hidden && $('outline').querySelectorAll('.olitem').length === 5), { what: 'the bookmarks' });
    const chapterTwo = await t.client.findElements('css selector', '#outline .olitem');
    await t.client.elementClick(Object.values(chapterTwo[2])[0]);
    await waitFor(() => t.exec(() => state.current === 1), { what: 'page 2 current' });
    assert.ok(await pageInView(t, 1));

    // Go to page from the keyboard.
    await t.exec(() => document.activeElement && document.activeElement.blur());
    await press(t, 'n', KEY.SHIFT, KEY.CTRL);
    await waitFor(() => t.exec(() => document.activeElement && document.activeElement.id === 'goPageNum'), { what: 'the Go to page field' });
    await t.client.elementSendKeys(await element(t, '#goPageNum'), '\uE003\uE0033' + KEY.ENTER);
    await waitFor(() => t.exec(() => state.current === 2 && !document.querySelector('#scrim .modal')), { what: 'page 3 from Go to page' });

    // F4 hides the navigation pane and brings it back.
    await press(t, '\uE034');
    assert.equal(await t.exec(() => $('app').classList.contains('norail') && localStorage.getItem('tarvo-norail')), '1');
    await press(t, '\uE034');
    assert.equal(await t.exec(() => $('app').classList.contains('norail')), false);
  } finally {
    await t.close();
  }
});
