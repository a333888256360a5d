// Form filling on the page: live controls over the widgets, typed values with undo and
// permissions, and the values written into the saved file, judged by qpdf --json and pdftotext.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { PDFDict, PDFDocument, PDFName, decodePDFRawStream } from 'pdf-lib';
import { fontFetch } from './comments-support.mjs';
import { documentPage, workingBytes } from './document-context.mjs';
import { root } from './page-context.mjs';
import { dialogTitled, fixtureBytes, press, qpdf, textOf, tmpFile, typePassword } from './security-support.mjs';

const require = createRequire(import.meta.url);
const fontkit = require('@pdf-lib/fontkit');
const FORMS = path.join(root, 'tests/fixtures/forms');

/** A page with a fillable PDF open and the widgets of every page read. */
async function formPage(bytes = fs.readFileSync(path.join(FORMS, 'form.pdf')), { fetch = fontFetch } = {}) {
  const page = documentPage({ globals: { fetch, fontkit } });
  await page.run('openFiles')([new File([bytes], 'form.pdf')]);
  for (let i = 0; i < page.run('state.numPages'); i++) await page.run('loadLinks')(i);
  return page;
}

/** The controls of page i as the user meets them. */
function controlsOf(page, i) {
  return JSON.parse(page.run(`JSON.stringify([...state.pages[${i}].formLayer.children].map((el) => ({
    field: el.dataset.field, tag: el.tagName.toLowerCase(), type: el.tagName === 'TEXTAREA' ? 'textarea' : el.type, value: el.value, checked: !!el.checked,
    disabled: !!el.disabled, ro: el.classList.contains('ro'), title: el.title, left: el.style.left, top: el.style.top,
    size: el.size || 0, options: el.tagName === 'SELECT' ? el.options.length : 0, maxLength: el.maxLength > 0 ? el.maxLength : 0,
    fontSize: el.style.fontSize })))`));
}

/** Sets a control's value as typing or picking would, and commits it. */
function fill(page, i, field, value, { nth = 0 } = {}) {
  page.run(`(() => {
    const el = [...state.pages[${i}].formLayer.children].filter((c) => c.dataset.field === ${JSON.stringify(field)})[${nth}];
    const value = ${JSON.stringify(value)};
    if (el.type === 'checkbox' || el.type === 'radio') el.checked = value === true;
    else if (el.tagName === 'SELECT') {
      for (const o of el.options) o.selected = false;
      [...el.options].find((o) => o.value === value).selected = true;
    }
    else el.value = value;
    el.dispatchEvent(new Event('change'));
  })()`);
}

/** The form fields of bytes as qpdf reads them: full name → value. */
function qpdfFields(bytes, password = '') {
  const { out } = qpdf(bytes, password, '--json');
  const json = JSON.parse(out.slice(out.indexOf('{')));
  return { fields: Object.fromEntries(json.acroform.fields.map((f) => [f.fullname, f.value])), json };
}

/** The TrueType fonts embedded in bytes, parsed. */
async function embeddedFonts(bytes) {
  const doc = await PDFDocument.load(bytes);
  const fonts = [];
  for (const [, obj] of doc.context.enumerateIndirectObjects()) {
    const file = obj instanceof PDFDict && obj.lookup(PDFName.of('FontFile2'));
    if (file) fonts.push(fontkit.create(Buffer.from(decodePDFRawStream(file).decode())));
  }
  return fonts;
}

async function saveWith(page, { flattenForm = false } = {}) {
  page.run(`state.flattenFormOnSave = ${flattenForm}`);
  const count = page.bridge.saved.length;
  await page.run('writeDoc("filled.pdf")');
  assert.equal(page.bridge.saved.length, count + 1, 'a file was written');
  return page.bridge.saved.at(-1).data;
}

test('controls over every widget: kinds, values, read-only, options, place and size at the zoom', async () => {
  const page = await formPage();
  const k = page.run('state.scale');
  const first = controlsOf(page, 0);
  assert.deepEqual(first.map((c) => [c.field, c.tag, c.type]), [
    ['applicant.name', 'input', 'text'], ['notes', 'textarea', 'textarea'], ['pin', 'input', 'password'],
    ['office', 'input', 'text'], ['agree', 'input', 'checkbox'], ['plan', 'input', 'radio'],
  ]);
  const byField = Object.fromEntries(first.map((c) => [c.field, c]));
  assert.equal(byField.pin.maxLength, 6);
  assert.deepEqual([byField.office.value, byField.office.disabled, byField.office.ro], ['Seoul branch', true, true]);
  assert.deepEqual([byField['applicant.name'].disabled, byField['applicant.name'].ro], [false, false]);
  assert.equal(byField.agree.value, 'Yes', 'a check box without an export value is checked as "Yes"');
  assert.equal(byField['applicant.name'].title, 'applicant.name');
  assert.equal(byField['applicant.name'].fontSize, 12 * k + 'px');
  // The widget at x 29.5, y 442.5 (PDF) on a 500-point page is at 29.5, 57.5 displayed.
  assert.deepEqual([byField['applicant.name'].left, byField['applicant.name'].top], [29.5 * k + 'px', 57.5 * k + 'px']);
  const second = Object.fromEntries(controlsOf(page, 1).map((c) => [c.field, c]));
  assert.deepEqual([second.city.tag, second.city.size, second.city.options], ['select', 0, 3]);
  assert.deepEqual([second.topics.size, second.topics.options], [6, 4], 'a list box shows floor(85 / 14) rows');
  assert.equal(page.run('hasForm()'), true);
  // "Highlight form fields" marks every page's layer; again, it takes the mark off.
  const highlighted = () => page.run('state.pages.map((r) => r.formLayer.classList.contains("hi")).join()');
  page.run('toggleFormHighlight()');
  assert.equal(highlighted(), 'true,true');
  page.run('toggleFormHighlight()');
  assert.equal(highlighted(), 'false,false');
});

test('typing records one undo step per change, and a radio group follows on every page', async () => {
  const page = await formPage();
  fill(page, 0, 'applicant.name', 'Jane');
  assert.deepEqual([page.run('state.form["applicant.name"]'), page.run('state.history.length'), page.run('isDirty()')], ['Jane', 1, true]);
  fill(page, 0, 'applicant.name', 'Jane');
  assert.equal(page.run('state.history.length'), 1, 'the same value again is no change');
  fill(page, 0, 'plan', true);
  assert.equal(page.run('state.form.plan'), '0');
  fill(page, 1, 'plan', true);
  assert.equal(page.run('state.form.plan'), '1');
  assert.equal(controlsOf(page, 0).find((c) => c.field === 'plan').checked, false, 'the button on page 1 was unchecked in place');
  // A stored value that is no option shows as an extra one.
  page.run('state.form.city = "Incheon"; renderForm(1)');
  assert.equal(controlsOf(page, 1).find((c) => c.field === 'city').options, 4);
  assert.equal(controlsOf(page, 1).find((c) => c.field === 'city').value, 'Incheon');
});

test('a value typed while a page operation runs is kept and saved after it', async () => {
  const page = await formPage();
  fill(page, 0, 'applicant.name', 'Before');
  const rotating = page.run('services.rotate(90)');
  fill(page, 0, 'notes', 'Typed during the rotation');
  await rotating;
  await page.run('whenIdle')(() => null);
  assert.deepEqual(JSON.parse(page.run('JSON.stringify(state.form)')), { notes: 'Typed during the rotation' });
  const { fields } = qpdfFields(await saveWith(page));
  assert.equal(fields['applicant.name'], 'u:Before', 'written into the file by the rotation');
  assert.equal(fields.notes, 'u:Typed during the rotation');
});

test('Clear form empties every field; Undo brings the values back', async () => {
  const page = await formPage();
  fill(page, 0, 'applicant.name', 'Jane');
  fill(page, 0, 'agree', true);
  page.run('resetForm()');
  assert.deepEqual(JSON.parse(page.run('JSON.stringify(state.form)')), {
    'applicant.name': '', notes: '', pin: '', office: '', agree: 'Off', plan: 'Off', city: '', topics: '',
  });
  assert.deepEqual(page.toasts.at(-1), ['Form cleared', false]);
  await page.run('undo()');
  assert.deepEqual(JSON.parse(page.run('JSON.stringify(state.form)')), { 'applicant.name': 'Jane', agree: 'Yes' });
});

test('a document that forbids form filling keeps its values and offers the owner unlock', async () => {
  const page = documentPage();
  const opening = page.run('openFiles')([new File([fixtureBytes('r4-aes.pdf')], 'r4-aes.pdf')]);
  await dialogTitled(page, 'Password required');
  typePassword(page, 'user4a');
  await opening;
  await page.run('loadLinks')(0);
  fill(page, 0, 'applicant', 'Someone else');
  assert.equal((await dialogTitled(page, 'Restricted by the author')).html,
    "This PDF doesn't allow filling in forms. Enter the owner password to unlock it.");
  press(page, 'cancel');
  assert.equal(page.run('JSON.stringify(state.form)'), '{}');
  assert.equal(controlsOf(page, 0).find((c) => c.field === 'applicant').value, 'Jane Q. Public', 'the control shows the stored value again');
  page.run('resetForm()');
  await dialogTitled(page, 'Restricted by the author');
  press(page, 'cancel');
  assert.equal(page.run('JSON.stringify(state.form)'), '{}');
});

test('saved values: text, Korean, check box, radio, drop-down and list, read back by qpdf and pdftotext', async () => {
  const page = await formPage();
  fill(page, 0, 'applicant.name', '김민수');
  fill(page, 0, 'notes', 'Line one\nLine two – €5…');
  fill(page, 0, 'agree', true);
  fill(page, 1, 'plan', true);
  fill(page, 1, 'city', 'Seoul');
  fill(page, 1, 'topics', 'Legal');
  const saved = await saveWith(page);
  assert.ok(qpdf(saved, '', '--check').ok);
  const { fields } = qpdfFields(saved);
  assert.deepEqual(fields, {
    'applicant.name': 'u:김민수', notes: 'u:Line one\nLine two – €5…', pin: null, office: 'u:Seoul branch',
    agree: '/Yes', plan: '/1', city: 'u:Seoul', topics: 'u:Legal',
  });
  const text = textOf(saved);
  assert.match(text, /김민수/);
  assert.match(text, /Line two – €5…/);
});

test('text outside WinAnsi that is not Korean is written with the embedded font instead of failing', async () => {
  const page = await formPage();
  fill(page, 0, 'applicant.name', 'A‥B―C');
  const saved = await saveWith(page);
  assert.equal(qpdfFields(saved).fields['applicant.name'], 'u:A‥B―C');
  assert.match(textOf(saved), /A‥B―C/);
});

test('the Korean font carries every field\'s text, not only the typed ones', async () => {
  // A field holding Korean without an appearance of its own gets one drawn with the font.
  const doc = await PDFDocument.load(fs.readFileSync(path.join(FORMS, 'form.pdf')));
  const notes = doc.getForm().getTextField('notes');
  notes.setText('라마바 사아자');
  for (const widget of notes.acroField.getWidgets()) widget.dict.delete(PDFName.of('AP'));
  const page = await formPage(await doc.save({ updateFieldAppearances: false }));
  fill(page, 0, 'applicant.name', '가나다');
  const saved = await saveWith(page);
  const text = textOf(saved);
  assert.match(text, /가나다/);
  assert.match(text, /라마바 사아자/);
  // Text extraction reads the character map, which stays whole: the outlines must be there too.
  const fonts = await embeddedFonts(saved);
  assert.equal(fonts.length, 1);
  for (const ch of '가나다라마바사아자') assert.ok(fonts[0].glyphForCodePoint(ch.codePointAt(0)).path.commands.length > 0, ch + ' has an outline');
});

test('flattening leaves no fields and no widgets, keeps the values as page text, and no dangling /Annots', async () => {
  const page = await formPage();
  fill(page, 0, 'applicant.name', 'Flat Name');
  fill(page, 1, 'city', 'Daegu');
  const saved = await saveWith(page, { flattenForm: true });
  const { json } = qpdfFields(saved);
  assert.deepEqual(json.acroform.fields, []);
  const widgets = Object.values(json.objects || json.qpdf?.[1] || {}).filter((o) => JSON.stringify(o).includes('"/Subtype":"/Widget"'));
  assert.deepEqual(widgets, []);
  assert.ok(qpdf(saved, '', '--check').ok);
  const text = textOf(saved);
  assert.match(text, /Flat Name/);
  assert.match(text, /Daegu/);
  // Radio buttons without a page reference: every /Annots entry left must lead to an object.
  const orphans = await formPage(fs.readFileSync(path.join(FORMS, 'orphan-radios.pdf')));
  fill(orphans, 0, 'remark', 'kept');
  const flat = await saveWith(orphans, { flattenForm: true });
  const out = await PDFDocument.load(flat);
  for (const p of out.getPages()) {
    const annots = p.node.Annots();
    for (const ref of annots ? annots.asArray() : []) assert.ok(out.context.lookup(ref), 'no /Annots entry points nowhere');
  }
  assert.ok(qpdf(flat, '', '--check').ok);
  assert.match(textOf(flat), /kept/);
});

test('without the Korean font the fields stay editable with NeedAppearances, and the user is told', async () => {
  const failing = async () => ({ ok: false, status: 404 });
  const page = await formPage(undefined, { fetch: failing });
  fill(page, 0, 'applicant.name', '홍길동');
  const saved = await saveWith(page, { flattenForm: true });
  assert.deepEqual(page.toasts.filter(([, e]) => e).map(([m]) => m).at(-1),
    "The Korean font couldn't be loaded, so the form fields were saved editable, not flattened.");
  const { fields, json } = qpdfFields(saved);
  assert.equal(fields['applicant.name'], 'u:홍길동');
  assert.equal(JSON.stringify(json).includes('"/NeedAppearances":true'), true);
});

test('real-world forms: flattening them keeps every file that qpdf passed passing', { skip: !fs.existsSync(path.join(root, '../shared/corpus/pdf')) && 'shared corpus not present' }, async () => {
  const corpus = path.join(root, '../shared/corpus/pdf');
  const files = ['acroform_calculation_order.pdf', 'annotation-button-widget.pdf', 'annotation-choice-widget.pdf',
    'annotation-text-widget.pdf', 'checkbox-bad-appearance.pdf', 'textfields.pdf', 'text_field_own_canvas_calc.pdf'];
  for (const name of files) {
    const bytes = fs.readFileSync(path.join(corpus, name));
    const page = await formPage(bytes);
    const first = page.run('state.pages[0].fields && state.pages[0].fields.find((w) => w.fieldType === "Tx" && !w.readOnly)?.fieldName');
    if (first) page.run(`state.form[${JSON.stringify(first)}] = "Filled 가"`);
    const saved = await saveWith(page, { flattenForm: true });
    if (qpdf(bytes, '', '--check').ok) assert.ok(qpdf(saved, '', '--check').ok, name);
    if (first) assert.match(textOf(saved), /Filled 가/, name);
  }
});
