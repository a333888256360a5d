// Decorations in the workbench: added, changed and removed as one undo step each, renumbered by
// structural changes, made permanent in every file that leaves while the open document keeps
// them editable; the three dialogs. Judged by pdftotext, qpdf and pdffonts.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { documentPage, openBytes, qpdfCheck, textPdf, workingBytes } from './document-context.mjs';
import { fontFetch } from './comments-support.mjs';
import { pageTexts, pdffonts, pdftotextRaw, qdf } from './deco-support.mjs';

const require = createRequire(import.meta.url);
const fontkit = require('@pdf-lib/fontkit');

async function opened(count, name = 'report.pdf') {
  const page = documentPage({ globals: { fetch: fontFetch, fontkit, DataView } });
  await openBytes(page, await textPdf(count), name);
  page.toasts.length = 0;
  return page;
}

const NUMBERS = '{ fmt: "{n} / {N}", pos: "bottom-center", start: 1, size: 11 }';
const BATES = '{ slots: { br: "{bates}", tl: "{file}" }, size: 9, color: "#4d5566", margin: 28, start: 1, date: "2024-01-02", file: "report", '
  + 'bates: { prefix: "DOC-", start: 1, digits: 6, suffix: "" } }';

/** "n / N" labels of each page of the bytes, in page order. */
const numberLabels = (bytes) => pageTexts(bytes).map((t) => (/(\d+) \/ (\d+)/.exec(t) || [''])[0]);

/** What the working document carries: {meta, wm, num, hf, n}. */
const stateOf = async (page) => JSON.parse(await page.run('decoState().then((d) => JSON.stringify(d))'));

test('page numbers follow a deleted page; undo brings the old numbers back', async () => {
  const page = await opened(10);
  assert.equal(await page.run(`setDecoration("num", ${NUMBERS})`), true);
  assert.deepEqual(page.toasts.at(-1), ['Page numbers added', false]);
  assert.equal(page.run('state.history.length'), 1, 'one undo step');
  assert.deepEqual(numberLabels(workingBytes(page)), Array.from({ length: 10 }, (_, k) => `${k + 1} / 10`));

  assert.equal(await page.run('structural((doc) => deletePages(doc, [3]), "Deleted")'), true);
  const after = workingBytes(page);
  assert.deepEqual(numberLabels(after), Array.from({ length: 9 }, (_, k) => `${k + 1} / 9`));
  assert.ok(pageTexts(after)[3].includes('Page 5'), 'page 4 is gone');
  const ds = await stateOf(page);
  assert.deepEqual(ds.num, [0, 1, 2, 3, 4, 5, 6, 7, 8], 'still editable: every page holds a number stream');
  assert.equal(ds.meta.num.fmt, '{n} / {N}');

  await page.run('undo()');
  assert.deepEqual(numberLabels(workingBytes(page)), Array.from({ length: 10 }, (_, k) => `${k + 1} / 10`));
});

test('Bates numbers and the header follow moves and inserts', async () => {
  const page = await opened(10);
  await page.run(`setDecoration("hf", ${BATES})`);
  let texts = pageTexts(workingBytes(page));
  assert.ok(texts[0].includes('DOC-000001') && texts[9].includes('DOC-000010'), 'first and tenth page');
  assert.ok(texts.every((t) => t.includes('report')), 'the file name on every page');
  await page.run('structural((doc) => movePage(doc, 0, 9), "Moved")');
  await page.run('structural((doc) => insertBlankPage(doc, 0, 0), "Inserted")');
  texts = pageTexts(workingBytes(page));
  assert.equal(texts.length, 11);
  texts.forEach((t, k) => assert.ok(t.includes('DOC-' + String(k + 1).padStart(6, '0')), `page ${k + 1}: ${t}`));
  assert.ok(texts[10].includes('Page 1'), 'the moved page keeps its body and gets the last number');
  const counts = texts.map((t) => (t.match(/DOC-\d{6}/g) || []).length);
  assert.deepEqual(counts, Array(11).fill(1), 'old numbers are gone');
});

test('saved files hold the decorations as artifacts, the open document keeps them editable', async () => {
  const page = await opened(3);
  await page.run(`setDecoration("num", ${NUMBERS})`);
  await page.run(`setDecoration("wm", { text: "DRAFT", size: 60, opacity: 0.18, color: "#c5362b" }, [0, 1, 2])`);
  const before = workingBytes(page);
  assert.equal(await page.run('writeDoc("out.pdf")'), true);
  const saved = page.bridge.saved.at(-1).data;
  qpdfCheck(saved);
  const dump = qdf(saved);
  assert.ok(dump.includes('/Artifact BMC'));
  assert.ok(!dump.includes('TarvoDeco') && !dump.includes('/TarvoNum'), 'no settings and no tags in the saved file');
  assert.deepEqual(numberLabels(saved), ['1 / 3', '2 / 3', '3 / 3']);
  assert.deepEqual([...new Set(pdffonts(saved).map((f) => f.name + (f.emb ? ' embedded' : '')))].sort(), ['Helvetica', 'Helvetica-Bold']);
  assert.deepEqual(workingBytes(page), before, 'saving leaves the working bytes as they were');
  assert.deepEqual((await stateOf(page)).wm, [0, 1, 2]);

  // The saved file opened again carries nothing editable.
  await openBytes(page, saved, 'out.pdf');
  const ds = await stateOf(page);
  assert.deepEqual([ds.meta, ds.wm, ds.num, ds.hf], [{}, [], [], []]);
});

test('a Korean header is drawn in the embedded Korean font, a Latin one in Helvetica', async () => {
  for (const [text, font, embedded] of [['머리말 {n}', 'NanumGothic', true], ['Head {n}', 'Helvetica', false]]) {
    const page = await opened(2);
    await page.run(`setDecoration("hf", { slots: { tc: ${JSON.stringify(text)} }, size: 9, margin: 28 })`);
    const out = await page.run('exportBytes()');
    const fonts = pdffonts(out);
    assert.ok(fonts.some((f) => f.name.includes(font) && f.emb === embedded), `${text}: ${JSON.stringify(fonts)}`);
    assert.ok(pdftotextRaw(out).includes(text.replace('{n}', '2')), text);
  }
});

test('decoration changes: updated, removed, nothing to remove, and a failure that changes nothing', async () => {
  const page = await opened(2);
  await page.run(`setDecoration("num", ${NUMBERS})`);
  await page.run('setDecoration("num", { fmt: "No. {n}", pos: "top-left", start: 3, size: 11 })');
  assert.deepEqual(page.toasts.at(-1), ['Page numbers updated', false]);
  assert.deepEqual(pageTexts(workingBytes(page)).map((t) => (/No\. \d+/.exec(t) || [''])[0]), ['No. 3', 'No. 4']);
  assert.deepEqual(numberLabels(workingBytes(page)), ['', ''], 'the old numbers are gone');
  await page.run('setDecoration("num", null)');
  assert.deepEqual(page.toasts.at(-1), ['Page numbers removed', false]);
  assert.deepEqual((await stateOf(page)).meta, {});

  const steps = page.run('state.history.length');
  const bytes = workingBytes(page);
  assert.equal(await page.run('setDecoration("wm", null)'), false);
  assert.deepEqual(page.toasts.at(-1), ['No watermark to remove', false]);
  assert.equal(page.run('state.history.length'), steps, 'no undo step for nothing');

  // Page numbers are written in Helvetica: other letters can't be, and nothing changes.
  assert.equal(await page.run('setDecoration("num", { fmt: "쪽 {n}", pos: "bottom-center" })'), false);
  assert.deepEqual(page.toasts.at(-1), ['only Latin characters are supported in page numbers for now', true]);
  assert.equal(page.run('state.history.length'), steps);
  assert.deepEqual(workingBytes(page), bytes);
});

test('comments and typed values stay in the overlay; two changes asked at once both land', async () => {
  const page = await opened(3);
  page.run('state.annos = { 1: [{ id: 7, type: "note", x: 10, y: 10, color: "#ffd84d", text: "keep me" }] }; state.form = { f: "x" }');
  const first = page.run(`setDecoration("num", ${NUMBERS})`);
  const second = page.run(`setDecoration("hf", ${BATES})`);
  const third = page.run('structural((doc) => deletePages(doc, [0]), "Deleted")');
  await Promise.all([first, second, third]);
  const texts = pageTexts(workingBytes(page));
  assert.deepEqual(numberLabels(workingBytes(page)), ['1 / 2', '2 / 2']);
  assert.ok(texts[0].includes('DOC-000001') && texts[1].includes('DOC-000002'));
  // The note was written into the bytes by the change and read back as a comment.
  assert.equal(page.run('state.annos[0] && state.annos[0][0].text'), 'keep me');
});

/** Clicks a button of the open dialog. */
function click(page, selector) {
  const el = page.run(`$("scrim").querySelector(${JSON.stringify(selector)})`);
  assert.ok(el, selector);
  el.onclick();
}

const dialogText = (page) => page.run('$("scrim").textContent');

/** Chooses a radio button of the open dialog (the test DOM keeps the choice as an attribute). */
function choose(page, name, value) {
  page.run(`for (const r of $("scrim").querySelectorAll('input[name=${name}]')) r.toggleAttribute('checked', r.value === ${JSON.stringify(value)})`);
}

/** Picks an option of a list in the open dialog. */
function pick(page, id, value) {
  page.run(`for (const o of $(${JSON.stringify(id)}).options) o.toggleAttribute('selected', o.value === ${JSON.stringify(value)})`);
}

const chosen = (page, name) => page.run(`[...$("scrim").querySelectorAll('input[name=${name}]')].map((r) => r.value + ":" + r.hasAttribute("checked")).join(" ")`);

test('the watermark dialog offers the pages it is on now, and updating keeps exactly those', async () => {
  const page = await opened(5);
  page.run('state.selected = new Set([1, 2])');
  await page.run('openWatermark()');
  assert.match(dialogText(page), /Draw diagonal text across pages\./);
  assert.equal(chosen(page, 'wmPages'), 'all:false selected:true', 'several selected pages are offered first');
  assert.equal(page.run('$("scrim").querySelector("[data-act=remove]")'), null);
  page.run('closeModal(); state.selected = new Set()');
  await page.run('setDecoration("wm", { text: "OLD", size: 60, opacity: 0.18, color: "#c5362b" }, [0, 1, 2])');
  await page.run('openWatermark()');
  assert.match(dialogText(page), /This document has a watermark on 3 of 5 page\(s\)/);
  assert.equal(chosen(page, 'wmPages'), 'same:true all:false selected:false');
  assert.match(dialogText(page), /Same pages as now \(3\)/);
  page.run('$("wmText").value = "NEW"; $("wmOpacity").value = "30"');
  click(page, '[data-act="apply"]');
  await page.run('whenIdle(() => 0)');
  const ds = await stateOf(page);
  assert.deepEqual(ds.wm, [0, 1, 2]);
  assert.deepEqual([ds.meta.wm.text, ds.meta.wm.opacity], ['NEW', 0.3]);
  assert.deepEqual(page.toasts.at(-1), ['Watermark updated', false]);

  // An empty text becomes WATERMARK; "Selected pages" follows the selection.
  page.run('state.selected = new Set([3, 4])');
  await page.run('openWatermark()');
  assert.equal(page.run('$("scrim").querySelector("input[value=selected]").nextElementSibling.textContent'), 'Selected pages (2)');
  assert.equal(chosen(page, 'wmPages'), 'same:true all:false selected:false', 'a partial watermark keeps its pages first');
  page.run('$("wmText").value = ""');
  choose(page, 'wmPages', 'selected');
  click(page, '[data-act="apply"]');
  await page.run('whenIdle(() => 0)');
  const again = await stateOf(page);
  assert.deepEqual([again.wm, again.meta.wm.text], [[3, 4], 'WATERMARK']);

  await page.run('openWatermark()');
  click(page, '[data-act="remove"]');
  await page.run('whenIdle(() => 0)');
  assert.deepEqual((await stateOf(page)).wm, []);
  assert.deepEqual(page.toasts.at(-1), ['Watermark removed', false]);
});

test('the header & footer dialog: presets, no text keeps it open, typed settings are stored', async () => {
  const page = await opened(2, 'Q3 <b>plan</b>.pdf');
  await page.run('openHeaderFooter()');
  assert.equal(page.run('$("hfFile").value'), 'Q3 <b>plan</b>', 'the file name is a field value, not markup');
  assert.equal(page.run('$("scrim").querySelectorAll("b").length'), 5, 'only the token names are bold');
  assert.equal(page.run('$("scrim").querySelector("[data-act=remove]")'), null, 'nothing to remove yet');
  click(page, '[data-act="apply"]');
  assert.deepEqual(page.toasts.at(-1), ['Type text into at least one position.', true]);
  assert.ok(page.run('$("scrim").firstElementChild'), 'the dialog stays');
  click(page, '[data-preset="bates"]');
  click(page, '[data-preset="pageOf"]');
  assert.deepEqual([page.run('$("hf_br").value'), page.run('$("hfPrefix").value'), page.run('$("hf_bc").value')], ['{bates}', 'DOC-', 'Page {n} of {N}']);
  page.run('$("hfMargin").value = ""; $("hfDigits").value = "40"; $("hfSize").value = ""');
  click(page, '[data-act="apply"]');
  await page.run('whenIdle(() => 0)');
  const { meta } = await stateOf(page);
  assert.deepEqual(meta.hf.slots, { bc: 'Page {n} of {N}', br: '{bates}' });
  assert.equal(meta.hf.size, 9);
  assert.equal(meta.hf.bates.digits, 12, 'digits clamped to 12');
  assert.ok(Math.abs(meta.hf.margin - 28.3465) < 1e-3, 'an empty margin is 10 mm');
  assert.ok(pageTexts(workingBytes(page))[1].includes('Page 2 of 2'));
  assert.ok(pageTexts(workingBytes(page))[0].includes('DOC-000000000001'));

  await page.run('openHeaderFooter()');
  assert.equal(page.run('$("hfMargin").value'), '10', 'the margin shown in millimetres');
  assert.match(dialogText(page), /Change or remove the header and footer\./);
  assert.equal(page.run('$("scrim").querySelector("[data-act=apply]").textContent'), 'Update');
});

test('the page numbers dialog starts from the stored settings', async () => {
  const page = await opened(2);
  await page.run('openNumbers()');
  assert.match(dialogText(page), /Stamp a number on every page\./);
  pick(page, 'nmFmt', '- {n} -');
  pick(page, 'nmPos', 'top-right');
  page.run('$("nmStart").value = ""; $("nmSize").value = "0"');
  click(page, '[data-act="apply"]');
  await page.run('whenIdle(() => 0)');
  assert.deepEqual((await stateOf(page)).meta.num, { fmt: '- {n} -', pos: 'top-right', start: 1, size: 11 });
  await page.run('openNumbers()');
  assert.equal(page.run('$("nmPos").value'), 'top-right');
  assert.match(dialogText(page), /This document has page numbers\./);
});

test('the Save dialog says that decorations become permanent, also once a change was made after them', async () => {
  const NOTE = /Watermarks, page numbers and headers\/footers become a permanent part of the pages/;
  const page = await opened(3);
  page.run('saveDoc(true)');
  assert.doesNotMatch(dialogText(page), NOTE, 'no decorations, no note');
  page.run('closeModal()');
  await page.run(`setDecoration("num", ${NUMBERS})`);
  page.run('saveDoc(true)');
  assert.match(dialogText(page), NOTE, 'shown with the dialog');
  page.run('closeModal()');
  await page.run('structural((doc) => deletePages(doc, [0]), "Deleted")');
  page.run('saveDoc(true)');
  assert.match(page.run('$("scrim").querySelector("h3").textContent'), /Save changes/, 'the dialog shows at once');
  await page.run('decoState()');
  assert.match(dialogText(page), NOTE, 'the note joins once the decorations are read');
});

test('the decoration messages read in Korean', async () => {
  const { translateText } = await import('../../web/src/lang/translate.js');
  const cases = [
    ['Watermark added', '워터마크를 넣었습니다'],
    ['Page numbers updated', '쪽 번호를 바꿨습니다'],
    ['Header & footer removed', '머리말·꼬리말를 없앴습니다'],
    ['No watermark to remove', '없앨 워터마크가 없습니다'],
    ['Page numbers failed: boom', '쪽 번호에 실패했습니다: boom'],
    ['Same pages as now (3)', '지금과 같은 쪽 (3)'],
    ['Selected pages (2)', '선택한 쪽 (2)'],
    ['This document has a watermark on 3 of 5 page(s). Change it or remove it.', '이 문서는 5쪽 가운데 3쪽에 워터마크가 있습니다. 바꾸거나 없애세요.'],
  ];
  for (const [en, ko] of cases) assert.equal(translateText(en, 'ko'), ko, en);
});
