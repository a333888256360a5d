// The three decoration dialogs: watermark, page numbers, header & footer with Bates numbers.
// Each one starts from the defaults overlaid with the settings the document carries, and offers
// Remove when the document has that kind on some page.
import { baseName, field, state, targetIndices } from '../document/index.js';
import { HF_MARGIN, HF_SIZE, HF_SLOTS } from '../pdf/deco-draw.js';
import { mmToPt, ptToMm } from '../pdf/pagetransforms.js';
import { closeModal, escHtml, modalBox, showModal, toast } from '../ui/index.js';
import { decoState, setDecoration } from './decorations.js';

export const WM_DEFAULTS = { text: 'CONFIDENTIAL', size: 60, opacity: 0.18, color: '#c5362b' };
export const NUM_DEFAULTS = { fmt: '{n}', pos: 'bottom-center', start: 1, size: 11 };
// The margin offered when the field is left empty, in millimetres.
export const HF_EMPTY_MARGIN_MM = 10;
export const BATES_DIGITS_MIN = 1;
export const BATES_DIGITS_MAX = 12;

export const NUM_FORMATS = [['{n}', '1'], ['Page {n}', 'Page 1'], ['{n} / {N}', '1 / N'], ['- {n} -', '- 1 -']];
export const NUM_POSITIONS = [
  ['bottom-center', 'Bottom center'], ['bottom-right', 'Bottom right'], ['bottom-left', 'Bottom left'],
  ['top-right', 'Top right'], ['top-center', 'Top center'], ['top-left', 'Top left'],
];

/** Today's local date as YYYY-MM-DD. */
export function localDate(d = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return String(d.getFullYear()).padStart(4, '0') + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate());
}

export function hfDefaults() {
  return { slots: {}, size: HF_SIZE, color: '#4d5566', margin: HF_MARGIN, start: 1, date: localDate(), file: baseName(),
    bates: { prefix: '', start: 1, digits: 6, suffix: '' } };
}

/** A typed number, or `fallback` when the field is empty or not a number. */
export function numOr(value, fallback) {
  const s = String(value ?? '').trim();
  const n = Number(s);
  return s && Number.isFinite(n) ? n : fallback;
}

/** A typed size: a positive number, else `fallback`. */
export function sizeOr(value, fallback) {
  const n = numOr(value, fallback);
  return n > 0 ? n : fallback;
}

export function numberField(label, id, value, attrs = '') {
  return '<label class="fld" for="' + id + '">' + escHtml(label) + '</label>'
    + '<input type="number" id="' + id + '" value="' + escHtml(value ?? '') + '"' + (attrs ? ' ' + attrs : '') + '>';
}

export function colorField(label, id, value) {
  return '<label class="fld" for="' + id + '">' + escHtml(label) + '</label>'
    + '<input type="color" id="' + id + '" value="' + escHtml(value) + '">';
}

export function selectField(label, id, options, value) {
  return '<label class="fld" for="' + id + '">' + escHtml(label) + '</label><select id="' + id + '">'
    + options.map(([v, shown]) => '<option value="' + escHtml(v) + '"' + (v === value ? ' selected' : '') + '>' + escHtml(shown) + '</option>').join('')
    + '</select>';
}

/** The buttons: Remove at the left when the kind exists, Cancel, then Update or Apply. */
export function decoActs(exists) {
  return '<div class="acts">'
    + (exists ? '<button type="button" class="danger" data-act="remove" style="margin-right:auto">Remove</button>' : '')
    + '<button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="apply">' + (exists ? 'Update' : 'Apply') + '</button></div>';
}

/** Shows a decoration dialog; `apply()` answers the settings and pages, or null to stay open. */
export function showDecoDialog(dlg, kind, apply) {
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  const remove = dlg.querySelector('[data-act="remove"]');
  if (remove) {
    remove.onclick = () => {
      closeModal();
      setDecoration(kind, null);
    };
  }
  dlg.querySelector('[data-act="apply"]').onclick = () => {
    const chosen = apply();
    if (!chosen) return;
    closeModal();
    setDecoration(kind, chosen.o, chosen.pages);
  };
  showModal(dlg);
  return dlg;
}

const val = (dlg, id) => dlg.querySelector('#' + id).value;

// ---- Watermark ----------------------------------------------------------------------------

/** The page choices of the watermark dialog: [value, label, checked]. */
export function watermarkPageChoices(current, n, targets, manySelected) {
  const partial = current.length > 0 && current.length < n;
  const choices = [];
  if (partial) choices.push(['same', 'Same pages as now (' + current.length + ')', true]);
  choices.push(['all', 'All pages', !partial && !manySelected]);
  choices.push(['selected', 'Selected pages (' + targets.length + ')', !partial && manySelected]);
  return choices;
}

export async function openWatermark() {
  if (!state.bytes || state.hwp) return null;
  const ds = await decoState();
  const o = { ...WM_DEFAULTS, ...(ds.meta.wm || {}) };
  const exists = ds.wm.length > 0;
  const targets = targetIndices();
  const choices = watermarkPageChoices(ds.wm, ds.n, targets, state.selected.size > 1);
  const lead = exists
    ? 'This document has a watermark on ' + ds.wm.length + ' of ' + ds.n + ' page(s). Change it or remove it.'
    : 'Draw diagonal text across pages. You can change or remove it later.';
  const opacity = Math.round((Number(o.opacity) || WM_DEFAULTS.opacity) * 100);
  const dlg = modalBox('<h3>Watermark</h3><p class="lead">' + lead + '</p>'
    + field('Text', 'wmText', o.text)
    + numberField('Size', 'wmSize', o.size, 'min="6" step="1"')
    + '<label class="fld" for="wmOpacity">Opacity</label>'
    + '<div class="rangerow"><input type="range" id="wmOpacity" min="5" max="60" step="1" value="' + opacity + '">'
    + '<span class="rangeval notr" id="wmOpacityVal">' + opacity + '</span></div>'
    + colorField('Color', 'wmColor', o.color)
    + '<label class="fld">Pages</label>'
    + choices.map(([v, label, checked]) => '<label class="check"><input type="radio" name="wmPages" value="' + v + '"'
      + (checked ? ' checked' : '') + '> <span>' + escHtml(label) + '</span></label>').join('')
    + decoActs(exists));
  const range = dlg.querySelector('#wmOpacity');
  range.addEventListener('input', () => { dlg.querySelector('#wmOpacityVal').textContent = range.value; });
  return showDecoDialog(dlg, 'wm', () => {
    const choice = (dlg.querySelector('input[name="wmPages"]:checked') || {}).value;
    const pages = choice === 'same' ? ds.wm : choice === 'selected' ? targets : Array.from({ length: state.numPages }, (_, k) => k);
    return {
      o: {
        text: val(dlg, 'wmText') || 'WATERMARK',
        size: sizeOr(val(dlg, 'wmSize'), WM_DEFAULTS.size),
        opacity: numOr(range.value, 18) / 100,
        color: val(dlg, 'wmColor'),
      },
      pages,
    };
  });
}

// ---- Page numbers -------------------------------------------------------------------------

export async function openNumbers() {
  if (!state.bytes || state.hwp) return null;
  const ds = await decoState();
  const o = { ...NUM_DEFAULTS, ...(ds.meta.num || {}) };
  const exists = ds.num.length > 0;
  const lead = exists
    ? 'This document has page numbers. Change them or remove them. They are renumbered automatically when pages are deleted, moved or added.'
    : 'Stamp a number on every page. You can change or remove them later.';
  const dlg = modalBox('<h3>Page numbers</h3><p class="lead">' + lead + '</p>'
    + selectField('Format', 'nmFmt', NUM_FORMATS, o.fmt)
    + selectField('Position', 'nmPos', NUM_POSITIONS, o.pos)
    + numberField('Start at', 'nmStart', o.start, 'step="1"')
    + numberField('Size', 'nmSize', o.size, 'min="4" step="1"')
    + decoActs(exists));
  return showDecoDialog(dlg, 'num', () => ({
    o: {
      fmt: val(dlg, 'nmFmt'),
      pos: val(dlg, 'nmPos'),
      start: numOr(val(dlg, 'nmStart'), NUM_DEFAULTS.start),
      size: sizeOr(val(dlg, 'nmSize'), NUM_DEFAULTS.size),
    },
  }));
}

// ---- Header & footer ----------------------------------------------------------------------

// The preset buttons: [id, label, what they fill in].
export const HF_PRESETS = [
  ['pageOf', 'Page {n} of {N}', { bc: 'Page {n} of {N}' }],
  ['bates', 'Bates bottom right', { br: '{bates}' }],
  ['dateFile', 'Date & file top', { tl: '{file}', tr: '{date}' }],
];

/** The header/footer settings typed in the dialog, or null when no position has text. */
export function readHeaderFooter(dlg) {
  const slots = {};
  for (const [key] of HF_SLOTS) {
    const text = val(dlg, 'hf_' + key);
    if (text.trim()) slots[key] = text;
  }
  if (!Object.keys(slots).length) return null;
  const digits = Math.round(numOr(val(dlg, 'hfDigits'), 6));
  return {
    slots,
    size: sizeOr(val(dlg, 'hfSize'), HF_SIZE),
    color: val(dlg, 'hfColor'),
    margin: mmToPt(numOr(val(dlg, 'hfMargin'), HF_EMPTY_MARGIN_MM)),
    start: numOr(val(dlg, 'hfStart'), 1),
    date: val(dlg, 'hfDate'),
    file: val(dlg, 'hfFile'),
    bates: {
      prefix: val(dlg, 'hfPrefix'),
      start: numOr(val(dlg, 'hfBatesStart'), 1),
      digits: Math.min(BATES_DIGITS_MAX, Math.max(BATES_DIGITS_MIN, digits)),
      suffix: '',
    },
  };
}

export async function openHeaderFooter() {
  if (!state.bytes || state.hwp) return null;
  const ds = await decoState();
  const base = hfDefaults();
  const o = { ...base, ...(ds.meta.hf || {}) };
  o.bates = { ...base.bates, ...(o.bates || {}) };
  const exists = ds.hf.length > 0;
  const lead = (exists ? 'Change or remove the header and footer.' : 'Text at the top and bottom of every page.')
    + ' Use <b>{n}</b> page, <b>{N}</b> pages, <b>{date}</b>, <b>{file}</b>, <b>{bates}</b>. Korean works.';
  const slotField = ([key, label]) => '<div>' + field(label, 'hf_' + key, (o.slots || {})[key] || '') + '</div>';
  const dlg = modalBox('<h3>Header & footer / Bates</h3><p class="lead">' + lead + '</p>'
    + '<div class="grid3">' + HF_SLOTS.map(slotField).join('') + '</div>'
    + '<div class="presets">' + HF_PRESETS.map(([id, label]) => '<button type="button" class="btn" data-preset="' + id + '">'
      + escHtml(label) + '</button>').join('') + '</div>'
    + '<div class="grid3">'
    + '<div>' + numberField('Size', 'hfSize', o.size, 'min="4" step="0.5"') + '</div>'
    + '<div>' + colorField('Color', 'hfColor', o.color || base.color) + '</div>'
    + '<div>' + numberField('Margin (mm)', 'hfMargin', ptToMm(Number(o.margin) || HF_MARGIN), 'min="0" step="0.5"') + '</div>'
    + '<div>' + numberField('{n} starts at', 'hfStart', o.start, 'step="1"') + '</div>'
    + '<div>' + field('{date}', 'hfDate', o.date) + '</div>'
    + '<div>' + field('{file}', 'hfFile', o.file) + '</div>'
    + '<div>' + field('Bates prefix', 'hfPrefix', o.bates.prefix) + '</div>'
    + '<div>' + numberField('Bates start', 'hfBatesStart', o.bates.start, 'step="1"') + '</div>'
    + '<div>' + numberField('Digits', 'hfDigits', o.bates.digits, 'min="1" max="12" step="1"') + '</div>'
    + '</div>'
    + decoActs(exists), 'hfdlg');
  dlg.querySelector('#hfPrefix').placeholder = 'ABC';
  for (const [id, , fills] of HF_PRESETS) {
    dlg.querySelector(`[data-preset="${id}"]`).onclick = () => {
      for (const [key, text] of Object.entries(fills)) dlg.querySelector('#hf_' + key).value = text;
      if (id === 'bates' && !val(dlg, 'hfPrefix')) dlg.querySelector('#hfPrefix').value = 'DOC-';
    };
  }
  return showDecoDialog(dlg, 'hf', () => {
    const o2 = readHeaderFooter(dlg);
    if (!o2) toast('Type text into at least one position.', true);
    return o2 && { o: o2 };
  });
}
