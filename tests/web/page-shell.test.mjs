import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { parseHTML } from 'linkedom';
import { pageContext, evalIn, root } from './page-context.mjs';

const template = fs.readFileSync(path.join(root, 'web/index.html'), 'utf8');
const { document } = parseHTML(template);

const REGION_IDS = [
  'app', 'tabbar', 'appIcon', 'qa', 'docTabs', 'docName', 'docSub', 'winCtl',
  'menurow', 'tabs', 'styleToggle', 'ribToggle', 'ribbon', 'body',
  'rail', 'tabPages', 'tabOutline', 'tabComments', 'selAll', 'outline', 'comments',
  'stage', 'findBar', 'diffBar', 'sigBanner', 'sbOpen', 'drop', 'pages',
  'pPrev', 'pgInd', 'pNext', 'zOut', 'zLbl', 'zIn', 'zFit',
  'hwpPane', 'hwpWait', 'aiPanel', 'scrim', 'toast',
  'fileOpen', 'fileMerge', 'fileInsert', 'fileCompare',
  'legacyHost', 'menubar', 'homeLink', 'bUndo', 'bTheme', 'bSave', 'cmdHost',
  'bOpen', 'bMerge', 'bUp', 'bDown', 'bRotate', 'bRange', 'bExtract', 'bDelete', 'bWater', 'bNums',
  'bText', 'bExport', 'bInfo', 'bCertify', 'toolGroup', 'bSign', 'bStamp', 'swatches', 'penW', 'penWv',
  'vCont', 'vSingle', 'zMode',
  'findQ', 'findCnt', 'findCase', 'findPrev', 'findNext', 'findClose',
  'diffPrev', 'diffNext', 'diffRep', 'diffClose',
];

test('every region and control id is in the page, once', () => {
  for (const id of REGION_IDS) {
    assert.equal(document.querySelectorAll(`[id="${id}"]`).length, 1, id);
  }
  const tools = [...document.querySelectorAll('#toolGroup [data-tool]')].map((b) => b.dataset.tool);
  assert.deepEqual(tools, ['select', 'pen', 'text', 'highlight', 'underline', 'strike', 'marker', 'note', 'rect', 'ellipse', 'line', 'arrow']);
  assert.deepEqual([...document.querySelectorAll('#winCtl [data-act]')].map((b) => b.dataset.act), ['min', 'max', 'close']);
  assert.equal(document.getElementById('app').className, 'app');
  for (const id of ['tabbar', 'docName', 'docSub']) assert.ok(document.getElementById(id).hasAttribute('data-drag-region'), id);
});

test('the head: policy with the IPC schemes, library scripts in order before the page script', () => {
  const csp = document.querySelector('meta[http-equiv="Content-Security-Policy"]').getAttribute('content');
  const directives = Object.fromEntries(csp.split(';').map((d) => d.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  assert.deepEqual(directives['default-src'], ["'self'"]);
  for (const src of ["'self'", 'data:', 'blob:', 'tarvo-ipc:', 'tarvo:', 'https://api.anthropic.com']) {
    assert.ok(directives['connect-src'].includes(src), `connect-src ${src}`);
  }
  assert.ok(directives['script-src'].includes("'wasm-unsafe-eval'"));
  assert.ok(!directives['script-src'].includes("'unsafe-eval'"), 'no eval of strings');
  assert.deepEqual(directives['script-src'].filter((s) => /^https?:/.test(s)), [], 'scripts come only from the program itself');
  assert.deepEqual(directives['font-src'], ["'self'"]);
  assert.deepEqual(directives['worker-src'], ["'self'", 'blob:']);
  const scripts = [...document.querySelectorAll('script[src]')].map((s) => s.getAttribute('src'));
  assert.deepEqual(scripts, ['vendor/pdf.min.js', 'vendor/pdf-lib.min.js', 'vendor/forge.min.js', 'vendor/jszip.min.js']);
  assert.ok(template.indexOf('vendor/jszip.min.js') < template.indexOf('<!--@SCRIPT-->'));
  assert.equal(document.querySelector('meta[name="viewport"]').getAttribute('content'), 'width=device-width,initial-scale=1');
  assert.equal(document.title, 'Tarvo');
});

test('file inputs: which accept several files and what they accept', () => {
  const cases = [
    ['fileOpen', true, 'application/pdf,.pdf,image/*,.heic,.heif,.svg,.hwp,.hwpx,.docx,.docm,.dotx,.xlsx,.xlsm,.xltx,.xltm,.pptx,.pptm,.ppsx,.potx,.doc,.dot,.xls,.xlt,.ppt,.pps,.pot,.ppdf,.pfile'],
    ['fileMerge', true, 'application/pdf,.pdf,image/*,.heic,.heif,.svg'],
    ['fileInsert', true, 'application/pdf,.pdf,image/*,.heic,.heif,.svg'],
    ['fileCompare', false, 'application/pdf,.pdf'],
  ];
  for (const [id, multiple, accept] of cases) {
    const el = document.getElementById(id);
    assert.equal(el.hasAttribute('multiple'), multiple, id);
    assert.equal(el.getAttribute('accept'), accept, id);
  }
});

// A page with its controls, drop handling and tips wired, and recorders for the hooks it calls.
function wiredPage() {
  const ctx = pageContext();
  const calls = [];
  for (const hook of ['openFiles', 'mergeFiles', 'insertFiles', 'compareWith', 'setTool']) {
    ctx.services[hook] = (...args) => calls.push([hook, ...args]);
  }
  evalIn(ctx, 'wireControls(); wireDrop(); wireTips()');
  return { ctx, calls, run: (e) => evalIn(ctx, e) };
}

test('a picked file goes on after the input is emptied; the same file picked again goes on again', () => {
  const { ctx, calls, run } = wiredPage();
  const pick = (id, files) => {
    const input = run(`$('${id}')`);
    Object.defineProperty(input, 'files', { value: files, configurable: true });
    input.value = 'C:\\fakepath\\x';
    input.dispatchEvent(new ctx.Event('change'));
    return input.value;
  };
  run('state.current = 4');
  assert.equal(pick('fileOpen', ['a.pdf']), '');
  assert.equal(pick('fileOpen', ['a.pdf']), '');
  pick('fileOpen', []);
  pick('fileMerge', ['m.pdf']);
  pick('fileInsert', ['i.png']);
  pick('fileCompare', ['c.pdf', 'd.pdf']);
  assert.equal(JSON.stringify(calls), JSON.stringify([
    ['openFiles', ['a.pdf']],
    ['openFiles', ['a.pdf']],
    ['mergeFiles', ['m.pdf']],
    ['insertFiles', ['i.png'], 5],
    ['compareWith', 'c.pdf'],
  ]));
});

test('the drop overlay: only for file drags, hidden when the last entry has left or on drop', () => {
  const { ctx, calls, run } = wiredPage();
  const fire = (type, types, files = []) => {
    const e = new ctx.Event(type, { bubbles: true, cancelable: true });
    e.dataTransfer = { types, files, dropEffect: 'none' };
    run('document').dispatchEvent(e);
    return e.defaultPrevented;
  };
  const shown = () => run(`$('drop').classList.contains('show')`);
  fire('dragenter', ['text/plain']);
  assert.equal(shown(), false, 'a text drag shows nothing');
  assert.equal(fire('dragenter', ['Files']), true);
  fire('dragenter', ['Files']); // into a child element
  fire('dragleave', ['Files']);
  assert.equal(shown(), true, 'still inside the page');
  fire('dragleave', ['Files']);
  assert.equal(shown(), false);
  fire('dragenter', ['Files']);
  assert.equal(fire('dragover', ['Files']), true, 'the drag is accepted');
  assert.equal(fire('drop', ['Files'], ['x.pdf', 'y.png']), true);
  assert.equal(shown(), false);
  assert.equal(JSON.stringify(calls), JSON.stringify([['openFiles', ['x.pdf', 'y.png']]]));
});

test('drags without files are taken and ignored, except by text fields and the own drop targets of the page', () => {
  const { ctx, calls, run } = wiredPage();
  run(`(() => { const i = document.createElement('input'); i.id = 'dropField'; document.body.appendChild(i); })()`);
  // [what is dragged, where, the source's allowed effects] → [taken, drop effect]
  const cases = [
    [['text/uri-list', 'text/plain'], 'stage', 'all', true, 'copy'],
    [['text/uri-list'], 'pages', 'copyLink', true, 'copy'],
    [['text/uri-list'], 'stage', 'link', true, 'link'],
    [['text/plain'], 'docName', 'move', true, 'move'],
    [['text/html'], 'stage', undefined, true, 'copy'],
    [['text/plain'], 'dropField', 'all', false, 'none'],
  ];
  for (const [types, where, allowed, taken, effect] of cases) {
    for (const type of ['dragenter', 'dragover', 'drop']) {
      const e = new ctx.Event(type, { bubbles: true, cancelable: true });
      e.dataTransfer = { types, files: [], dropEffect: 'none', effectAllowed: allowed };
      run(`$('${where}')`).dispatchEvent(e);
      assert.equal(e.defaultPrevented, taken, `${type} of ${types} over ${where}`);
      if (type === 'dragover') assert.equal(e.dataTransfer.dropEffect, effect, `${types} over ${where}`);
    }
  }
  // A drag a target of the page took already (a thumbnail being moved) keeps its own effect.
  const moved = new ctx.Event('dragover', { bubbles: true, cancelable: true });
  moved.dataTransfer = { types: ['text/plain'], files: [], dropEffect: 'none', effectAllowed: 'move' };
  run(`$('stage')`).addEventListener('dragover', (e) => { e.preventDefault(); e.dataTransfer.dropEffect = 'move'; }, { once: true });
  moved.dataTransfer.effectAllowed = 'all';
  run(`$('stage')`).dispatchEvent(moved);
  assert.equal(moved.dataTransfer.dropEffect, 'move');
  assert.equal(run(`$('drop').classList.contains('show')`), false);
  assert.deepEqual(calls, []);
});

test('hover tips replace the titles of the listed controls; each language sees its own', () => {
  const { run } = wiredPage();
  const cases = [
    // [control, tip as written, its Korean]
    ['zMode', 'Zoom — fit page / fit width / actual size (100%) / scale', '확대 — 페이지 맞춤 / 너비 맞춤 / 실제 크기(100%) / 배율'],
    ['zFit', 'Fit width', '너비 맞춤'],
    ['zLbl', 'Back to actual size (100%)', '실제 크기(100%)로'],
    ['bUndo', 'Undo', '되돌리기'],
  ];
  for (const [id, tip, korean] of cases) {
    assert.equal(run(`$('${id}').dataset.tip`), tip, id);
    assert.equal(run(`$('${id}').hasAttribute('title')`), false, id);
    assert.equal(run(`translateText($('${id}').dataset.tip, 'ko')`), korean, id);
  }
  assert.equal(run(`[...document.querySelectorAll('#toolGroup [data-tool]')].every((b) => b.dataset.tip && !b.title)`), true);
  // Every tip has its Korean form; none is written in Korean.
  const tips = JSON.parse(run('JSON.stringify([...Object.values(TIPS), ...Object.values(TOOL_TIPS)])'));
  for (const tip of tips) {
    assert.doesNotMatch(tip, /[가-힣]/, tip);
    assert.notEqual(run(`translateText(${JSON.stringify(tip)}, 'ko')`), null, tip);
  }
});

test('swatches: the pen palette, or the highlight palette for highlighter and marker, current one marked', () => {
  const ctx = pageContext();
  const run = (e) => evalIn(ctx, e);
  const shown = () => run(`JSON.stringify([...$('swatches').children].map((b) => b.dataset.color + (b.classList.contains('on') ? '*' : '')))`);
  run('buildSwatches()');
  assert.equal(shown(), JSON.stringify(['#2b50e0*', '#171a21', '#c5362b', '#1c824f', '#e0a000', '#ffffff']));
  run(`state.tool = 'marker'; state.hlColor = '#80c8ff'; buildSwatches()`);
  assert.equal(shown(), JSON.stringify(['#ffe14d', '#8be38f', '#ff9bd2', '#80c8ff*', '#ffb347']));
});

test('picking a colour recolours the selected comment as one undo step, never a picture', () => {
  const cases = [
    ['note', 1, '#c5362b'],
    ['image', 0, '#000000'],
  ];
  for (const [type, steps, colour] of cases) {
    const ctx = pageContext();
    const run = (e) => evalIn(ctx, e);
    run(`state.bytes = new Uint8Array(1); state.annos = { 2: [{ id: 9, type: '${type}', color: '#000000' }] }; state.selAnno = 9; buildSwatches()`);
    run(`$('swatches').children[2].dispatchEvent(new Event('click'))`);
    assert.equal(run('state.color'), '#c5362b');
    assert.equal(run('state.history.length'), steps, type);
    assert.equal(run('state.annos[2][0].color'), colour, type);
  }
});
