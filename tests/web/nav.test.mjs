// Bookmarks, links and the navigation pane: the address check of the opener, destinations, link
// boxes read in one pass with the form widgets, the bookmark tree (titles as text, groups opened
// by the tree's size), Go to page and the pane's setting; on real files through the renderer.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { isOpenableUrl, refusedUrlMessage, shownUrl } from '../../web/src/nav/url-policy.js';
import { groupStartsOpen, outlineSize } from '../../web/src/nav/outline-tree.js';
import { documentPage, openBytes, textPdf } from './document-context.mjs';
import { root } from './page-context.mjs';

const NAV = path.join(root, 'tests/fixtures/nav');
const json = (page, expr) => JSON.parse(page.run(`JSON.stringify(${expr})`));

/** links.pdf open, with every web address the page opens recorded instead. */
async function linksPage() {
  const page = await openBytes(documentPage(), fs.readFileSync(path.join(NAV, 'links.pdf')), 'links.pdf');
  const opened = [];
  page.ctx.open = (...args) => opened.push(args);
  return { page, opened };
}

const dialog = (page) => page.run('document.querySelector("#scrim .modal")');

test('the opener\'s address check: only http, https and mailto, in any letter case', () => {
  const cases = [
    ['https://example.com/x', true], ['http://a', true], ['HTTPS://A', true], ['mailto:a@b.c', true], ['MailTo:x', true],
    ['file:///etc/passwd', false], ['javascript:alert(1)', false], ['JAVASCRIPT:x', false], ['data:text/html,<b>x</b>', false],
    ['ftp://host/f', false], ['tel:123', false], [' https://a', false], ['https//a', false], ['', false], ['httpsx://a', false],
  ];
  for (const [url, ok] of cases) assert.equal(isOpenableUrl(url), ok, url);
  const long = 'file:' + 'x'.repeat(100);
  assert.equal(refusedUrlMessage(long), 'Blocked a link of an unsupported type: ' + long.slice(0, 60));
  assert.equal(shownUrl('https://a/' + 'b'.repeat(200)), 'https://a/' + 'b'.repeat(110) + '…');
  assert.equal(shownUrl('https://a/'), 'https://a/');
});

test('openUrl: a refused kind is a toast; an allowed one asks first, escaped and cut, and opens without opener', async () => {
  const { page, opened } = await linksPage();
  page.run('openUrl')('javascript:alert(document.cookie)');
  assert.deepEqual(page.toasts.at(-1), ['Blocked a link of an unsupported type: javascript:alert(document.cookie)', true]);
  assert.equal(dialog(page), null);

  const address = 'https://example.com/<img src=x onerror=alert(1)>/' + 'p'.repeat(150);
  page.run('openUrl')(address);
  const dlg = dialog(page);
  assert.equal(dlg.querySelector('h3').textContent, 'Open link?');
  assert.equal(dlg.querySelector('b').textContent, shownUrl(address));
  assert.equal(dlg.querySelector('img'), null, 'the address is text, not markup');
  assert.match(dlg.querySelector('.lead').textContent, /^This PDF links to https:\/\/example\.com.*…\. Open it in your browser\?$/);
  assert.deepEqual(opened, [], 'nothing opens before the user agrees');
  dlg.querySelector('[data-act="yes"]').click();
  assert.deepEqual(opened, [[address, '_blank', 'noopener,noreferrer']]);
  assert.equal(dialog(page), null);
});

test('destinations: explicit kinds, named ones, and the jump', async () => {
  const { page } = await linksPage();
  const resolve = async (dest) => json(page, JSON.stringify(await page.run('resolveDest')(dest)) || 'null');
  // Page 3 is 600 pt high: XYZ top 420 is 180 pt from the top; FitR's top edge 380 is 220.
  const ref = json(page, 'state.pages.length') && await page.run('state.doc.getPage(3)');
  const pageRef = ref.ref;
  assert.deepEqual(await resolve([pageRef, { name: 'XYZ' }, 0, 420, null]), { i: 2, y: 180 });
  assert.deepEqual(await resolve([pageRef, { name: 'XYZ' }, null, null, null]), { i: 2, y: 0 });
  assert.deepEqual(await resolve([pageRef, { name: 'FitR' }, 0, 100, 300, 380]), { i: 2, y: 220 });
  assert.deepEqual(await resolve([pageRef, { name: 'FitH' }, 590]), { i: 2, y: 10 });
  assert.deepEqual(await resolve([pageRef, { name: 'Fit' }]), { i: 2, y: 0 });
  assert.deepEqual(await resolve([1, { name: 'XYZ' }, 0, 600, null]), { i: 1, y: 0 });
  assert.deepEqual(await resolve('chapter2'), { i: 1, y: 0 });
  for (const bad of ['missing', [], [7, { name: 'Fit' }], [-1, { name: 'Fit' }], ['x', { name: 'Fit' }], null, 42]) {
    assert.equal(await page.run('resolveDest')(bad), null, JSON.stringify(bad));
  }
  await page.run('gotoDest')('missing');
  assert.deepEqual(page.toasts.at(-1), ['Link target not found in this document', true]);
  await page.run('gotoDest')('chapter2');
  assert.deepEqual(json(page, '[state.current, [...state.selected], state.anchor]'), [1, [1], 1]);
});

test('link boxes: read once with the widgets, drawn at the zoom, each kind followed', async () => {
  const { page, opened } = await linksPage();
  await page.run('loadLinks')(0);
  const links = json(page, 'state.pages[0].links');
  assert.equal(links.length, 7);
  assert.deepEqual(links.map((l) => [!!l.dest, l.url, l.act]), [
    [true, null, null], [false, 'https://example.com/a?b=1&c=%3C2%3E', null], [false, 'file:///etc/passwd', null],
    [false, 'javascript:alert(1)', null], [false, null, 'NextPage'], [true, null, null], [true, null, null],
  ]);
  // The first box: PDF [30, 500, 230, 520] on a 600 pt page is displayed at (30, 80), 200 × 20.
  assert.deepEqual(links[0], { ...links[0], x: 30, y: 80, w: 200, h: 20 });
  const k = page.run('state.scale');
  const boxes = () => Array.from(page.run('[...state.pages[0].linkLayer.children]'));
  assert.equal(boxes().length, 7);
  assert.deepEqual([boxes()[0].style.left, boxes()[0].style.width], [30 * k + 'px', 200 * k + 'px']);
  assert.deepEqual(boxes().map((b) => b.title), ['Go to target', 'https://example.com/a?b=1&c=%3C2%3E', 'file:///etc/passwd',
    'javascript:alert(1)', 'NextPage', 'Go to target', 'Go to target']);
  assert.deepEqual(json(page, 'state.pages[0].fields'), [], 'the widgets were read in the same pass');

  const click = (n) => boxes()[n].dispatchEvent(new page.ctx.Event('click'));
  click(2);
  assert.deepEqual(page.toasts.at(-1), ['Blocked a link of an unsupported type: file:///etc/passwd', true]);
  click(3);
  assert.deepEqual(page.toasts.at(-1), ['Blocked a link of an unsupported type: javascript:alert(1)', true]);
  assert.equal(dialog(page), null);
  click(1);
  dialog(page).querySelector('[data-act="yes"]').click();
  assert.deepEqual(opened.map((o) => o[0]), ['https://example.com/a?b=1&c=%3C2%3E']);
  click(4);
  assert.equal(page.run('state.current'), 1, 'NextPage');
  click(0);
  await new Promise((r) => setTimeout(r, 50));
  assert.equal(page.run('state.current'), 2, 'the jump to page 3');

  // A zoom change redraws the boxes at the new scale.
  page.run('setZoom(2)');
  assert.equal(boxes()[0].style.left, '60px');
});

test('form widgets and links come from one reading of the annotations', async () => {
  const page = await openBytes(documentPage(), fs.readFileSync(path.join(root, 'tests/fixtures/forms/form.pdf')), 'form.pdf');
  let reads = 0;
  const pageObj = await page.run('pageOf(state.pages[0], 0)');
  const real = pageObj.getAnnotations.bind(pageObj);
  pageObj.getAnnotations = (...args) => { reads += 1; return real(...args); };
  await page.run('loadLinks')(0);
  await page.run('loadLinks')(0);
  assert.equal(reads, 1);
  assert.ok(page.run('state.pages[0].fields.length') > 3);
  assert.ok(page.run('state.pages[0].formLayer.children.length') > 3, 'the controls are drawn');
  assert.deepEqual(json(page, 'state.pages[0].links'), []);
});

test('the bookmark tree: titles as text, bold and italic, untitled items, groups, jumps and addresses', async () => {
  const { page, opened } = await linksPage();
  await page.run('buildOutline')();
  assert.ok(page.run('$("tabOutline").classList.contains("has")'));
  const rows = () => Array.from(page.run('[...$("outline").querySelectorAll(".olitem")]'));
  assert.deepEqual(rows().map((b) => b.textContent),
    ['Chapter one', 'Section <b>1.1</b> & "more"', 'Chapter two', '(untitled)', 'Home page']);
  assert.equal(page.run('$("outline").querySelector("b")'), null, 'a title is never markup');
  assert.deepEqual(rows().map((b) => [b.style.fontWeight || '', b.style.fontStyle || '']),
    [['600', ''], ['', ''], ['', 'italic'], ['', ''], ['', '']]);
  assert.equal(rows()[1].style.paddingLeft, '18px', 'a child is indented by one level');
  const toggle = page.run('$("outline").querySelector(".oltog")');
  const group = page.run('$("outline").querySelector(".olgroup")');
  assert.deepEqual([toggle.textContent, group.hidden], ['▾', false], 'a small tree starts open');
  toggle.click();
  assert.deepEqual([toggle.textContent, group.hidden], ['▸', true]);

  rows()[2].click();
  await new Promise((r) => setTimeout(r, 50));
  assert.equal(page.run('state.current'), 1);
  assert.ok(rows()[2].classList.contains('on'));
  rows()[4].click();
  dialog(page).querySelector('[data-act="yes"]').click();
  assert.deepEqual(opened.map((o) => o[0]), ['https://example.org/']);
  assert.deepEqual(rows().map((b) => b.classList.contains('on')), [false, false, false, false, true]);

  // A document without bookmarks says so and loses the tab's mark.
  await openBytes(page, await textPdf(2), 'plain.pdf');
  await page.run('buildOutline')();
  assert.equal(page.run('$("outline").textContent'), 'This PDF has no bookmarks.');
  assert.equal(page.run('state.outline'), null);
  assert.equal(page.run('$("tabOutline").classList.contains("has")'), false);
});

test('which groups start open by the size of the tree', () => {
  const tree = (n, depth) => Array.from({ length: n }, () => (depth > 1 ? { items: tree(1, depth - 1) } : {}));
  assert.equal(outlineSize(tree(10, 3)), 30);
  const cases = [
    // [items in the tree, level, open]
    [30, 0, true], [30, 1, true], [30, 2, true],
    [100, 0, true], [100, 1, false],
    [200, 0, false], [200, 1, false],
  ];
  for (const [n, level, open] of cases) assert.equal(groupStartsOpen(n, level), open, `${n} items, level ${level}`);
  // A deep chain is counted without running out of stack.
  let deep = [];
  for (let k = 0; k < 50000; k++) deep = [{ items: deep }];
  assert.equal(outlineSize(deep), 50000);
});

test('Go to page: typed numbers, refusals that keep the dialog, and the jump', async () => {
  const page = await openBytes(documentPage(), await textPdf(3), 'three.pdf');
  const cases = [['2', 1], ['2.9', 1], [' 3 ', 2], ['1', 0], ['0', null], ['4', null], ['abc', null], ['', null], ['-1', null]];
  for (const [text, index] of cases) assert.equal(page.run('typedPageIndex')(text, 3), index, text);
  page.run('openGoPage()');
  const dlg = dialog(page);
  assert.equal(dlg.querySelector('h3').textContent, 'Go to page');
  assert.equal(dlg.querySelector('label').textContent, 'Page (1–3)');
  const input = dlg.querySelector('#goPageNum');
  assert.equal(input.value, '1');
  for (const bad of ['0', 'abc', '9']) {
    input.value = bad;
    dlg.querySelector('[data-act="go"]').click();
    assert.deepEqual(page.toasts.at(-1), ['Enter a page number from 1 to 3.', true]);
    assert.equal(dialog(page), dlg, 'the dialog stays');
  }
  input.value = '2.9';
  dlg.querySelector('[data-act="go"]').click();
  assert.equal(dialog(page), null);
  assert.equal(page.run('state.current'), 1);
});

test('the navigation pane hides and shows, and the choice is kept', async () => {
  const page = await openBytes(documentPage(), await textPdf(1), 'one.pdf');
  page.run('toggleNavPane()');
  assert.deepEqual([page.run('$("app").classList.contains("norail")'), page.run('localStorage.getItem("tarvo-norail")')], [true, '1']);
  page.run('toggleNavPane()');
  assert.deepEqual([page.run('$("app").classList.contains("norail")'), page.run('localStorage.getItem("tarvo-norail")')], [false, '']);
});

const CORPUS = path.resolve(root, '../shared/corpus/pdf');
// Real files with bookmarks, links or named destinations, some of them damaged.
const NAV_CORPUS = ['outline_goto_action.pdf', 'outlines_for_editor.pdf', 'outlines_se.pdf', 'page_with_number_and_link.pdf',
  'extract_link.pdf', 'named_dest_collision_for_editor.pdf', 'bug1997343.pdf'];

test('real and damaged files: bookmarks, links and a search are read without failing, and every jump resolves or says so',
  { skip: !fs.existsSync(CORPUS) }, async () => {
    for (const name of NAV_CORPUS) {
      const page = await openBytes(documentPage(), fs.readFileSync(path.join(CORPUS, name)), name);
      await page.run('buildOutline')();
      const rows = page.run('$("outline").querySelectorAll(".olitem").length');
      assert.equal(page.run('state.outline === null'), rows === 0, name);
      const count = page.run('state.numPages');
      for (let i = 0; i < count; i++) await page.run('loadLinks')(i);
      const links = json(page, 'state.pages.flatMap((p) => p.links || [])');
      for (const link of links) {
        if (!link.dest) continue;
        const target = json(page, JSON.stringify(await page.run('resolveDest')(link.dest)) || 'null');
        if (target) assert.ok(target.i >= 0 && target.i < count && target.y >= 0, `${name}: ${JSON.stringify(target)}`);
      }
      await searched(page, 'e');
      assert.ok(/^(\d+ \/ \d+|No results)$/.test(page.run('$("findCnt").textContent')), name);
    }
  });

/** Searches `query` with the find bar's field. */
async function searched(page, query) {
  page.run('$("findBar").hidden = false');
  page.run('$("findQ")').value = query;
  await page.run('runFind')();
}
