// The page's side of the hosted HWP editor, with the real editor (its markup, command table,
// request handlers and engine) standing in for the frame: opening and refusing files, the
// header and unsaved state, the menus and ribbon read from the editor, saving, leaving, the
// language reload and the file-drop relay.
import test from 'node:test';
import assert from 'node:assert/strict';
import { HwpDocument } from '../../web/rhwp/src/engine.js';
import { hwpPage, settle, LETTER, NOT_HWP } from './hwp-support.mjs';

const header = (page) => [page.$('docName').textContent, page.$('docSub').textContent];
const menuKeys = (page) => page.json('MODEL.map((m) => m.key)');
const itemsOf = (page, key) => page.json(`MODEL.find((m) => m.key === ${JSON.stringify(key)}).items.map((i) => i === '-' ? '-'
  : i.sub ? { sub: i.sub, items: i.items.map((x) => x === '-' ? x : x.id) } : i.id)`);

test('an HWP file opens in the editor pane: header, HWP mode, no PDF left, its menus', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  assert.deepEqual(page.json('state.hwp'), { name: 'letter.hwp', pages: 1, dirty: false, keepDirty: false });
  assert.deepEqual(header(page), ['letter.hwp', 'HWP · 1 page']);
  assert.ok(page.$('app').classList.contains('hwpmode'));
  assert.equal(page.$('hwpPane').hidden, false);
  assert.equal(page.$('hwpWait').hidden, true, 'the wait text is gone');
  assert.equal(page.run('state.bytes'), null, 'the PDF workbench let go of its document');
  assert.equal(page.editors.length, 1);
  assert.match(page.editors[0].opts.studioUrl, /^http:\/\/localhost:47615\/rhwp\/\?lang=en$/);
  assert.deepEqual([page.editors[0].opts.handshakeTimeoutMs, page.editors[0].opts.requestTimeoutMs], [30000, 120000]);
  // The editor's menus (but its File menu) are the page's, between File and AI; empty ones go.
  assert.deepEqual(menuKeys(page), ['File', 'rh-edit', 'rh-view', 'rh-insert', 'rh-format', 'rh-page', 'rh-table', 'AI', 'Help']);
  assert.equal(page.run("MODEL[1].label"), 'Edit');
  assert.deepEqual(itemsOf(page, 'rh-edit').slice(0, 3), ['rh.edit.0', 'rh.edit.1', '-']);
  // The editor's own menu bar is hidden; the page shows it.
  const doc = page.editors[0].editor.doc;
  assert.ok([...doc.querySelectorAll('style')].some((s) => s.textContent === '#menu-bar{display:none!important}'));
  // A second open reuses the editor.
  await page.open(LETTER, 'again.hwpx');
  assert.equal(page.editors.length, 1);
  assert.deepEqual(header(page), ['again.hwpx', 'HWPX · 1 page']);
});

test('files the engine cannot read are refused with why, and the open document stays', async () => {
  const page = await hwpPage();
  // Over a PDF: the PDF stays and HWP mode is undone.
  await page.open(NOT_HWP, 'page.hwp');
  assert.deepEqual(page.toasts.at(-1), ["Couldn't open page.hwp: This is a web page (HTML) saved under an HWP name, not an HWP document.", true]);
  assert.equal(page.run('state.hwp'), null);
  assert.ok(!page.$('app').classList.contains('hwpmode'));
  assert.ok(page.run('state.bytes') !== null, 'the PDF is still open');
  // Over an HWP document with unsaved changes: it stays, still unsaved, in the editor too.
  await page.open(LETTER, 'letter.hwp');
  page.type('바뀜 ');
  await page.run('hwpRefresh()');
  const second = page.open(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]), 'broken.hwp');
  await settle();
  assert.equal(page.dialogTitle(), 'Unsaved changes', 'leaving unsaved changes is asked first');
  page.answer('yes');
  await second;
  assert.match(page.toasts.at(-1)[0], /^Couldn't open broken\.hwp: /);
  assert.deepEqual(page.json('[state.hwp.name, state.hwp.dirty]'), ['letter.hwp', true]);
  assert.deepEqual(header(page), ['● letter.hwp', 'HWP · 1 page']);
  assert.match(await page.editors[0].editor.getPageText(0), /^바뀜 타르보 편지/);
  // The editor could not be made: nothing else changes.
  const fresh = await hwpPage();
  fresh.faults.create = 'handshake timed out';
  await fresh.open(LETTER, 'letter.hwp');
  assert.deepEqual(fresh.toasts.at(-1), ["Couldn't open letter.hwp: handshake timed out", true]);
  assert.equal(fresh.run('state.hwp'), null);
  fresh.faults.create = null;
  await fresh.open(LETTER, 'letter.hwp');
  assert.equal(fresh.run('state.hwp.name'), 'letter.hwp', 'the next open tries again');
});

test('a second HWP file over unsaved changes asks first; Cancel keeps the first', async () => {
  const page = await hwpPage();
  const hostile = '<img src=x onerror=alert(1)>.hwp';
  await page.open(LETTER, hostile);
  page.type('x');
  const second = page.open(LETTER, 'second.hwp');
  await settle();
  assert.equal(page.$('scrim').textContent.includes(hostile + ' has changes that are not saved. Close it anyway?'), true);
  assert.equal(page.$('scrim').querySelector('img'), null, 'the file name is text');
  page.answer('no');
  await second;
  assert.deepEqual(page.json('[state.hwp.name, state.hwp.dirty]'), [hostile, true]);
  assert.equal(page.$('docName').textContent, '● ' + hostile);
  assert.match(await page.editors[0].editor.getPageText(0), /^x타르보/);
});

test('unsaved changes show as "● " once the editor is polled, and saving as HWPX clears them', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  page.type('한글');
  page.clock.advance(1400);
  await settle();
  assert.deepEqual(header(page), ['letter.hwp', 'HWP · 1 page'], 'not before the poll');
  page.clock.advance(100);
  await settle();
  assert.deepEqual(header(page), ['● letter.hwp', 'HWP · 1 page'], 'the poll 1.5 s after the open');
  page.clock.advance(200);
  assert.equal(page.sent.docStates.length > 0 && page.sent.docStates.at(-1).dirty, true, 'the shell is told');
  // Save as HWPX: the document takes the written name and is clean in the page and the editor.
  page.run('runMenu("save")');
  assert.equal(page.dialogTitle(), 'Save letter.hwp');
  assert.equal(page.run('$("hsFmt").value'), 'hwpx');
  assert.equal(page.run('$("hsName").value'), 'letter.hwpx');
  page.run('$("hsName").value = "final"');
  page.answer('save');
  await settle();
  await settle();
  assert.equal(page.saved.length, 1);
  assert.equal(page.saved[0].name, 'final.hwpx', 'the extension is added');
  const reread = new HwpDocument(page.saved[0].bytes);
  assert.match(JSON.parse(reread.getPageText(0)), /^한글타르보 편지/);
  reread.free();
  assert.deepEqual(header(page), ['final.hwpx', 'HWPX · 1 page']);
  assert.deepEqual(await page.editors[0].editor.getDocumentState(), { dirty: false, pageCount: 1, name: 'final.hwpx' });
});

test('the save dialog: formats, names that follow the format, the fonts row, an empty name', async () => {
  const page = await hwpPage();
  page.ctx.queryLocalFonts = async () => [];
  await page.open(LETTER, 'report.hwp');
  page.run('saveHwpDialog()');
  const fmt = page.$('hsFmt');
  const name = page.$('hsName');
  assert.deepEqual([...fmt.options].map((o) => o.value), ['hwpx', 'pdf', 'hwp']);
  assert.deepEqual([fmt.value, name.value, page.$('hsFontsRow').hidden, page.$('hsNote').textContent], ['hwpx', 'report.hwpx', true, '']);
  const choose = (value) => {
    for (const o of fmt.options) o.toggleAttribute('selected', o.value === value);
    fmt.dispatchEvent(new page.ctx.Event('change'));
  };
  choose('pdf');
  assert.deepEqual([name.value, page.$('hsFontsRow').hidden], ['report.pdf', false]);
  assert.match(page.$('hsNote').textContent, /^Pages are saved as vectors with real text/);
  choose('hwp');
  assert.deepEqual([name.value, page.$('hsFontsRow').hidden], ['report.hwp', true]);
  assert.equal(page.$('hsNote').textContent, "Older binary format — use it only when HWPX can't be opened.");
  name.value = '';
  choose('hwpx');
  assert.equal(name.value, 'report.hwpx', 'an empty name becomes the base name');
  name.value = '   ';
  page.answer('save');
  assert.deepEqual(page.toasts.at(-1), ['Enter a file name.', true]);
  assert.equal(page.dialogTitle(), 'Save report.hwp', 'the dialog stays');
  // Without this computer's font list there is no fonts row.
  const plain = await hwpPage();
  await plain.open(LETTER, 'report.hwp');
  plain.run('saveHwpDialog("pdf")');
  assert.deepEqual([plain.$('hsFmt').value, plain.$('hsName').value, plain.$('hsFontsRow').hidden], ['pdf', 'report.pdf', true]);
});

test('saving as HWP keeps the format; a cancelled save changes nothing; a failed export says so', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwpx');
  page.type('A');
  await page.run('hwpRefresh()');
  assert.equal(await page.run('saveHwp("hwp", "old.hwp")'), true);
  assert.equal(page.saved.at(-1).name, 'old.hwp');
  assert.equal(String.fromCharCode(...page.saved.at(-1).bytes.subarray(0, 4)), '\u00d0\u00cf\u0011\u00e0', 'a compound file');
  assert.deepEqual(header(page), ['old.hwp', 'HWP · 1 page']);
  page.type('B');
  await page.run('hwpRefresh()');
  page.run('window.tarvo.save = async () => ({ canceled: true })');
  assert.equal(await page.run('saveHwp("hwpx", "x.hwpx")'), false);
  assert.deepEqual(header(page), ['● old.hwp', 'HWP · 1 page']);
  page.run('state._hwpEd.exportHwpx = async () => { throw new Error("engine busy"); }');
  assert.equal(await page.run('saveHwp("hwpx", "x.hwpx")'), false);
  assert.deepEqual(page.toasts.at(-1), ['Save failed: engine busy', true]);
});

test('leaving asks about unsaved changes; closing shows the sample and keeps the editor for the next document', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  page.type('z');
  let left = page.run('leaveHwp()');
  await settle();
  page.answer('no');
  assert.equal(await left, false);
  assert.equal(page.run('state.hwp.name'), 'letter.hwp');
  left = page.run('closeHwp()');
  await settle();
  page.answer('yes');
  await left;
  assert.equal(page.run('state.hwp'), null);
  assert.ok(!page.$('app').classList.contains('hwpmode'));
  assert.equal(page.run('state.sample'), true, 'the sample is shown');
  assert.equal(page.editors[0].editor.destroyed, false, 'the editor stays loaded');
  assert.deepEqual(await page.editors[0].editor.getDocumentState(), { dirty: false, pageCount: 1, name: 'letter.hwp' },
    'the editor was told the changes are given up');
  assert.deepEqual(menuKeys(page), ['File', 'Edit', 'View', 'Page', 'Comment', 'Sign', 'AI', 'Help']);
});

test('the editor\'s menus: ids by position, the workbench\'s additions, extra items, states, running', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  const edit = itemsOf(page, 'rh-edit');
  assert.deepEqual(edit.slice(0, 4), ['rh.edit.0', 'rh.edit.1', '-', 'rh.edit.3']);
  assert.equal(page.run('MENU_BY_ID.get("rh.edit.3").label'), 'Cut');
  assert.equal(page.run('MENU_BY_ID.get("rh.edit.0").o.keys'), 'Ctrl+Z');
  assert.deepEqual(itemsOf(page, 'rh-view').slice(-6), ['-', 'syncScroll', 'theme', '-',
    { sub: 'Menu style', items: ['styleRibbon', 'styleClassic'] }, { sub: 'Language (언어)', items: ['langKo', 'langEn'] }]);
  // Format: the two added submenus hold the editor's hidden commands; numbering and bullets,
  // which this editor lacks, are gone and split alignment is left.
  const format = itemsOf(page, 'rh-format');
  const subs = format.filter((i) => typeof i === 'object');
  assert.deepEqual(subs, [
    { sub: 'Character effects', items: ['rx:format:strikethrough', 'rx:format:superscript', 'rx:format:subscript', '-', 'rx:format:outline',
      'rx:format:emboss', 'rx:format:engrave', '-', 'rx:format:char-spacing-increase', 'rx:format:char-spacing-decrease',
      'rx:format:char-ratio-increase', 'rx:format:char-ratio-decrease'] },
    { sub: 'Numbering/bullets', items: ['rx:format:align-split'] },
  ]);
  assert.deepEqual(itemsOf(page, 'rh-table').filter((i) => typeof i === 'object').map((s) => s.sub), ['Rows/columns', 'Split/join']);
  const doc = page.editors[0].editor.doc;
  const extras = [...doc.querySelectorAll('.tarvo-extra .md-item')].map((el) => el.dataset.cmd);
  assert.ok(extras.includes('format:strikethrough') && extras.includes('table:split'));
  assert.ok(!extras.includes('format:toggle-numbering'), 'commands the editor lacks do not stay');
  assert.equal(doc.querySelector('.tarvo-extra .md-item[data-cmd="format:emboss"] .md-label').textContent, 'Emboss');
  // Help ends with the editor's About; the File menu holds the editor's commands it has.
  assert.deepEqual(itemsOf(page, 'Help').slice(-2), ['about', 'rhAbout']);
  assert.equal(page.run('MENU_BY_ID.get("rhAbout").label'), 'About the HWP editor (rhwp)');
  // States come from the editor: Undo is off until there is something to undo; a run clicks the
  // editor's item, so the editor does the work.
  assert.equal(page.run('itemUsable(MENU_BY_ID.get("rh.edit.0"))'), false);
  page.run('runMenu("rh.edit.0")');
  assert.deepEqual(page.editors[0].editor.ran, []);
  page.type('q');
  page.run('rebuildModel()');
  assert.equal(page.run('itemUsable(MENU_BY_ID.get("rh.edit.0"))'), true);
  page.run('runMenu("rh.edit.0")');
  assert.deepEqual(page.editors[0].editor.ran, ['edit:undo']);
  assert.doesNotMatch(await page.editors[0].editor.getPageText(0), /^q/);
  // Unreachable editor document: the page's own View menu stands in.
  page.run('state._hwpEd.element.remove(); rebuildModel()');
  assert.deepEqual(menuKeys(page), ['File', 'View', 'AI', 'Help']);
});

test('Korean interface: the editor opens in Korean and the extra items are labelled in Korean', async () => {
  const page = await hwpPage({ lang: 'ko' });
  await page.open(LETTER, 'letter.hwp');
  assert.match(page.editors[0].opts.studioUrl, /\?lang=ko$/);
  assert.equal(page.run('MODEL[1].label'), '편집');
  const doc = page.editors[0].editor.doc;
  assert.equal(doc.querySelector('.tarvo-extra .md-item[data-cmd="table:split"] .md-label').textContent, '표 나누기');
  assert.deepEqual(itemsOf(page, 'rh-format').filter((i) => typeof i === 'object').map((s) => s.sub), ['글자 효과', '문단 번호/글머리표']);
});

test('the HWP ribbon: buttons only for commands the editor has, states from its marks, check boxes', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  const rc = () => [...page.$('ribbon').querySelectorAll('[data-rc]')].map((b) => b.dataset.rc);
  assert.equal(page.run('RIB.sel.hwp'), 'rh-edit');
  assert.deepEqual(rc(), ['edit:undo', 'edit:redo', 'edit:paste', 'edit:cut', 'edit:copy', 'edit:delete', 'edit:select-all']);
  const btn = (cmd) => page.$('ribbon').querySelector(`[data-rc="${cmd}"]`);
  assert.equal(btn('edit:undo').disabled, true);
  assert.equal(btn('edit:undo').querySelector('.rlabel').textContent, 'Undo');
  assert.equal(btn('edit:undo').title, 'Undo (Ctrl+Z)');
  // The find drop-down lists what the editor has.
  const find = [...page.$('ribbon').querySelectorAll('.rbmore')].find((b) => b.textContent.startsWith('Find'));
  assert.deepEqual(find._items.map((i) => i.id).join(), 'rc:edit:find,rc:edit:find-again');
  page.type('w');
  page.run('hwpRibRefresh()');
  assert.equal(btn('edit:undo').disabled, false);
  btn('edit:undo').click();
  assert.deepEqual(page.editors[0].editor.ran, ['edit:undo']);
  // View: check boxes follow the editor's marks.
  page.run('selectRibTab("rh-view", true); renderRibbon()');
  const para = btn('view:para-mark');
  assert.ok(para.classList.contains('rcheck'));
  assert.equal(para.querySelector('input').checked, false);
  para.click();
  page.run('hwpRibRefresh()');
  assert.equal(para.querySelector('input').checked, true);
  assert.equal(page.ctx.localStorage.getItem('tarvo-ribtab-hwp'), 'rh-view', 'the HWP tab is stored apart');
  // Ribbon style hides the editor's icon tool bar; classic style shows it.
  const root = page.editors[0].editor.doc.documentElement;
  assert.ok(root.classList.contains('tarvo-rib'));
  assert.ok(page.editors[0].editor.doc.getElementById('tarvo-rib-css'));
  page.run('setMenuStyle("classic")');
  assert.ok(!root.classList.contains('tarvo-rib'));
});

test('a language switch reloads the editor with the document: created and loaded first, swapped on success', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  page.type('변경 ');
  await page.run('hwpRefresh()');
  page.run("localStorage.setItem('tarvo-lang', 'ko'); initLang()");
  await page.run('hwpReloadEditor()');
  assert.equal(page.editors.length, 2);
  const [old, fresh] = page.editors.map((e) => e.editor);
  assert.ok(old.destroyed && !fresh.destroyed);
  assert.match(page.editors[1].opts.studioUrl, /\?lang=ko$/);
  assert.match(await fresh.getPageText(0), /^변경 타르보 편지/, 'the document as it was, changes included');
  assert.equal(fresh.ed.session.name, 'letter.hwpx');
  assert.deepEqual(page.json('state.hwp'), { name: 'letter.hwp', pages: 1, dirty: true, keepDirty: true });
  // The new editor reports the document clean; the page keeps it unsaved until it is saved.
  await page.run('hwpRefresh()');
  assert.deepEqual(header(page), ['● letter.hwp', 'HWP · 1 page']);
  assert.equal(page.run('MODEL[1].label'), '편집', 'the menus are the new editor\'s');
  assert.equal(page.$('hwpWait').hidden, true);
  // The same language again: nothing to do.
  await page.run('hwpReloadEditor()');
  assert.equal(page.editors.length, 2);
});

test('a reload that fails keeps the old editor and its document; a lossy export asks first', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  page.type('keep ');
  page.faults.load = 'the new editor failed';
  page.run("localStorage.setItem('tarvo-lang', 'ko'); initLang()");
  await page.run('hwpReloadEditor()');
  const [old, fresh] = page.editors.map((e) => e.editor);
  assert.ok(fresh.destroyed, 'the new editor is gone');
  assert.equal(old.destroyed, false);
  assert.equal(page.run('state._hwpEd.element.isConnected'), true);
  assert.match(await old.getPageText(0), /^keep 타르보/);
  assert.deepEqual(page.toasts.at(-1), ['한글 편집기를 다시 열지 못했습니다: the new editor failed', true]);
  assert.equal(page.$('hwpWait').hidden, true);
  // An export whose report names losses: the user is asked; keeping the editor makes nothing new.
  page.faults.load = null;
  page.faults.contentLoss = { count: 2, losses: [{ kind: 'memo' }, { kind: 'field' }] };
  const reload = page.run('hwpReloadEditor()');
  await settle();
  await settle();
  assert.equal(page.dialogTitle(), '한글 편집기를 다시 열까요?');
  assert.match(page.$('scrim').textContent, /부분 2개가 빠집니다 \(memo, field\)/);
  page.answer('no');
  await reload;
  assert.equal(page.editors.length, 2, 'no editor was made');
  assert.equal(page.run('state._hwpEd.element.isConnected'), true);
  // The user goes ahead: the reload happens.
  const again = page.run('hwpReloadEditor()');
  await settle();
  await settle();
  page.answer('yes');
  await again;
  assert.equal(page.editors.length, 3);
  assert.equal(page.editors[2].editor.destroyed, false);
  assert.ok(old.destroyed);
});

test('without an HWP document a language switch drops the idle editor; the next one loads in the new language', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  await page.run('closeHwp()');
  page.run("localStorage.setItem('tarvo-lang', 'ko'); initLang(); hwpDiscardIdleEditor()");
  assert.ok(page.editors[0].editor.destroyed);
  await page.open(LETTER, 'letter.hwp');
  assert.match(page.editors[1].opts.studioUrl, /\?lang=ko$/);
});

test('a language switch while the editor is being made: the document opens, then the editor follows', async () => {
  const page = await hwpPage();
  page.faults.created = () => {
    page.faults.created = null;
    page.run("localStorage.setItem('tarvo-lang', 'ko'); initLang()");
  };
  await page.open(LETTER, 'letter.hwp');
  for (let i = 0; i < 20 && page.editors.length < 2; i++) await settle();
  await page.run('reloadChain');
  assert.equal(page.editors.length, 2);
  assert.match(page.editors[1].opts.studioUrl, /\?lang=ko$/);
  assert.ok(page.editors[0].editor.destroyed);
  assert.equal(page.run('MODEL[1].label'), '편집');
  assert.deepEqual(page.json('state.hwp'), { name: 'letter.hwp', pages: 1, dirty: false, keepDirty: false });
});

test('files dropped on the editor go to the page\'s open dispatcher; the editor never sees them', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  const opened = [];
  page.ctx.services.openFiles = (files) => opened.push(files.map((f) => f.name).join());
  const win = page.editors[0].editor.doc.defaultView;
  assert.equal(win._tarvoDrop, true);
  const drag = (type, types, files = []) => {
    const e = new win.Event(type, { bubbles: true, cancelable: true });
    e.dataTransfer = { types, files, dropEffect: 'none' };
    e.relatedTarget = null;
    const stop = e.stopPropagation;
    e.stopPropagation = function stopped() {
      this.stopped = true;
      stop.call(this);
    };
    win.document.body.dispatchEvent(e);
    return e;
  };
  const over = drag('dragover', ['Files']);
  assert.deepEqual([over.defaultPrevented, over.stopped, over.dataTransfer.dropEffect], [true, true, 'copy']);
  assert.ok(page.$('drop').classList.contains('show'), 'the page\'s drop overlay shows');
  const drop = drag('drop', ['Files'], [new File(['%PDF'], 'other.pdf')]);
  assert.deepEqual([drop.defaultPrevented, drop.stopped], [true, true], 'the editor never handles the drop');
  assert.deepEqual(opened, ['other.pdf']);
  assert.ok(!page.$('drop').classList.contains('show'));
  // A drag of text is the editor's own.
  assert.equal(drag('dragover', ['text/plain']).defaultPrevented, false);
  assert.equal(page.run('state.hwp.name'), 'letter.hwp');
});

test('a workbench shortcut pressed in the editor runs there: Ctrl+S opens the HWP save dialog', async () => {
  const page = await hwpPage();
  await page.open(LETTER, 'letter.hwp');
  const doc = page.editors[0].editor.doc;
  const key = (code, init) => {
    const e = new doc.defaultView.Event('keydown', { bubbles: true, cancelable: true });
    Object.assign(e, { code, key: code.replace('Key', '').toLowerCase(), ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...init });
    doc.getElementById('input-sink').dispatchEvent(e);
    return e;
  };
  assert.equal(key('KeyS', { ctrlKey: true }).defaultPrevented, true);
  assert.equal(page.dialogTitle(), 'Save letter.hwp');
  page.answer('cancel');
  assert.equal(key('KeyB', { ctrlKey: true }).defaultPrevented, false, 'the editor\'s own shortcuts stay its own');
  assert.equal(key('KeyA').defaultPrevented, false, 'typing stays typing');
});
