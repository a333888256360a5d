// The translation layer on a real DOM (jsdom, whose MutationObserver follows the standard):
// the whole page, nodes and attributes added or changed later, regions left alone, and
// switching back to English restoring every source exactly.
import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';
import { PageTranslator } from '../../web/src/lang/watcher.js';
import { translateText } from '../../web/src/lang/translate.js';

const PAGE = `<!doctype html><html><body>
<header><div id="docName" class="docname">Undo</div><div id="docSub">HWPX · 3 pages</div></header>
<nav><button id="b1" title="Zoom in">Save</button>
  <input id="q" placeholder="Find in document"><span aria-label="Close (Esc)">x</span></nav>
<div id="pages"><div class="pagewrap"><div class="pageframe"><span>Undo</span></div><div class="pagelabel">Page 1</div></div></div>
<ul id="list"><li class="ctext notr">Cancel</li><li>  Cancel
  </li></ul>
<textarea id="ta">Cancel</textarea><div contenteditable="true">Cancel</div>
<p id="lead">Metadata embedded in the PDF. Edits apply to the working document; save to keep them.</p>
<div id="toast"></div>
<script>var s = "Cancel";</script>
</body></html>`;

/** A page and its translator; `lang.value` is the interface language the translator reads. */
function page(html = PAGE, translate) {
  const dom = new JSDOM(html);
  const { document } = dom.window;
  const lang = { value: 'ko' };
  const t = new PageTranslator(document, translate || ((text) => translateText(text, lang.value)), dom.window.MutationObserver);
  return { dom, document, lang, t, $: (sel) => document.querySelector(sel) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test('the whole page: texts and attributes translated, the regions left alone untouched', () => {
  const { t, $, document } = page();
  t.start();
  assert.equal($('#b1').textContent, '저장');
  assert.equal($('#b1').title, '확대');
  assert.equal($('#q').placeholder, '문서에서 찾기');
  assert.equal($('[aria-label]').getAttribute('aria-label'), '닫기 (Esc)');
  assert.equal($('#docSub').textContent, 'HWPX · 3쪽');
  assert.equal($('.pagelabel').textContent, '1쪽');
  assert.equal($('#lead').textContent, 'PDF에 들어 있는 메타데이터입니다. 고친 내용은 작업 중인 문서에 적용됩니다. 남기려면 저장하세요.');
  assert.equal(document.querySelectorAll('#list li')[1].textContent, '  취소\n  ');
  // A document named "Undo", the page's own text, a comment's text, typed text, scripts.
  assert.equal($('#docName').textContent, 'Undo');
  assert.equal($('.pageframe span').textContent, 'Undo');
  assert.equal($('.ctext').textContent, 'Cancel');
  assert.equal($('#ta').value, 'Cancel');
  assert.equal($('[contenteditable]').textContent, 'Cancel');
  assert.equal($('script').textContent, 'var s = "Cancel";');
});

test('switching back to English restores every source byte for byte, and Korean again after', async () => {
  const { t, lang, document, $ } = page();
  const before = document.body.innerHTML;
  t.start();
  // Texts the code writes while the page is Korean are remembered too.
  $('#toast').textContent = 'Saved  report.pdf ';
  $('#b1').setAttribute('title', 'Zoom out');
  await settle();
  assert.equal($('#toast').textContent, 'report.pdf 저장했습니다 ');
  assert.equal($('#b1').title, '축소');
  const korean = document.body.innerHTML;
  lang.value = 'en';
  t.all();
  $('#toast').textContent = '';
  $('#b1').setAttribute('title', 'Zoom in');
  await settle();
  assert.equal(document.body.innerHTML, before);
  lang.value = 'ko';
  t.all();
  $('#toast').textContent = 'Saved  report.pdf ';
  $('#b1').setAttribute('title', 'Zoom out');
  await settle();
  assert.equal(document.body.innerHTML, korean);
});

test('added nodes, changed texts and changed attributes are translated as the page makes them', async () => {
  const { t, document, $ } = page();
  t.start();
  // A dialog built from HTML, with a document name in a notr element.
  const dlg = document.createElement('div');
  dlg.innerHTML = '<h3>Split document</h3><p>Save a copy of <b class="notr">Undo</b> under a new name.</p><button title="Cancel">OK</button>';
  document.body.append(dlg);
  // A page added to the page container: only its label changes.
  const wrap = document.createElement('div');
  wrap.innerHTML = '<div class="pageframe">Delete</div><div class="pagelabel">Page 2</div>';
  $('#pages').append(wrap);
  // A text node whose text the code replaces.
  const status = $('#docSub').firstChild;
  status.data = 'HWP · 1 page';
  await settle();
  assert.equal(dlg.querySelector('h3').textContent, '문서 나누기');
  assert.equal(dlg.querySelector('p').innerHTML, ' <b class="notr">Undo</b> 의 사본을 새 이름으로 저장합니다.');
  assert.equal(dlg.querySelector('button').textContent, '확인');
  assert.equal(dlg.querySelector('button').title, '취소');
  assert.equal(wrap.querySelector('.pageframe').textContent, 'Delete');
  assert.equal(wrap.querySelector('.pagelabel').textContent, '2쪽');
  assert.equal(status.data, 'HWP · 1쪽');
  // The code writes a new English text into a translated node: it is the new source.
  status.data = 'HWPX · 7 pages';
  await settle();
  assert.equal(status.data, 'HWPX · 7쪽');
  // Texts without an entry stay as written; a text inside a region left alone stays too.
  $('#toast').textContent = 'Nothing like this';
  $('#docName').textContent = 'Save';
  await settle();
  assert.equal($('#toast').textContent, 'Nothing like this');
  assert.equal($('#docName').textContent, 'Save');
});

test('the layer does not react to its own changes', async () => {
  // A translation that is not idempotent shows at once if the layer re-translated its output.
  const { t, $ } = page(undefined, (text) => (text.trim() ? text + '+' : null));
  t.start();
  assert.equal($('#b1').textContent, 'Save+');
  $('#toast').textContent = 'Hi';
  $('#b1').setAttribute('title', 'Tip');
  await settle();
  await settle();
  assert.equal($('#toast').textContent, 'Hi+');
  assert.equal($('#b1').title, 'Tip+');
  assert.equal($('#b1').textContent, 'Save+');
  t.all();
  assert.equal($('#b1').textContent, 'Save+');
});

test('a stopped layer leaves later changes alone but keeps the sources it knows', async () => {
  const { t, lang, $ } = page();
  t.start();
  t.stop();
  $('#toast').textContent = 'Cancel';
  await settle();
  assert.equal($('#toast').textContent, 'Cancel');
  lang.value = 'en';
  t.all();
  assert.equal($('#b1').textContent, 'Save');
});
