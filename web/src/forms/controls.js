// Live controls over a page's form widgets: what the user sees is always the current value,
// typed values stay in `state.form` until a file is written.
import { pushHistory, state, updateUI, whenIdle } from '../document/index.js';
import { bus } from '../events.js';
import { services } from '../services.js';
import { toast } from '../ui/index.js';
import {
  choiceOptions, clearedValueOf, controlFontSize, formValueOf, isToggle, listRows, onValueOf,
} from './widgets.js';

const ALIGN = ['left', 'center', 'right'];

/** The value a widget shows: the typed one, else the file's. */
function shownValue(w) {
  return Object.prototype.hasOwnProperty.call(state.form, w.fieldName) ? state.form[w.fieldName] : formValueOf(w);
}

function toggleControl(w, value) {
  const input = document.createElement('input');
  input.type = w.radioButton ? 'radio' : 'checkbox';
  input.name = 'f_' + w.fieldName;
  input.value = onValueOf(w);
  input.checked = value !== 'Off' && value === input.value;
  input.addEventListener('change', () => setFormValue(w.fieldName, input.checked ? input.value : 'Off', input));
  return input;
}

function fillOptions(select, w, value) {
  select.replaceChildren();
  for (const [v, text] of choiceOptions(w, value)) {
    const option = document.createElement('option');
    option.value = v;
    option.textContent = text;
    option.selected = v === value;
    select.appendChild(option);
  }
}

/** The picked option's value (read from the options, which every DOM keeps in step). */
function chosenValue(select) {
  const picked = [...select.options].find((o) => o.selected);
  return picked ? picked.value : '';
}

function choiceControl(w, value) {
  const select = document.createElement('select');
  if (!w.combo) select.size = listRows(w);
  fillOptions(select, w, value);
  select.addEventListener('change', () => setFormValue(w.fieldName, chosenValue(select), select));
  return select;
}

function textControl(w, value) {
  const el = document.createElement(w.multiLine ? 'textarea' : 'input');
  if (!w.multiLine) el.type = w.password ? 'password' : 'text';
  if (w.maxLen > 0) el.maxLength = w.maxLen;
  el.value = value;
  el.spellcheck = false;
  el.style.fontSize = controlFontSize(w) * state.scale + 'px';
  el.style.textAlign = ALIGN[w.textAlignment] || 'left';
  // Committed on change, not per keystroke: one undo step per edit.
  el.addEventListener('change', () => setFormValue(w.fieldName, el.value, el));
  return el;
}

/** One control placed over its widget at the current zoom. */
function controlFor(w) {
  const value = shownValue(w);
  const el = isToggle(w) ? toggleControl(w, value) : w.fieldType === 'Ch' ? choiceControl(w, value) : textControl(w, value);
  el.classList.add('fctl');
  el.dataset.field = w.fieldName;
  el.disabled = !!w.readOnly;
  // The renderer draws read-only text fields itself; their control must not draw the text again.
  if (w.readOnly && w.fieldType === 'Tx') el.classList.add('ro');
  el.title = w.alternativeText || w.fieldName;
  const k = state.scale;
  Object.assign(el.style, { left: w.box.x * k + 'px', top: w.box.y * k + 'px', width: w.box.w * k + 'px', height: w.box.h * k + 'px' });
  // A press on a control is for the control, not for the comment tools underneath.
  for (const type of ['pointerdown', 'mousedown']) el.addEventListener(type, (e) => e.stopPropagation());
  return el;
}

/** Draws page i's controls (nothing while its widgets are not read yet). */
export function renderForm(i) {
  const rec = state.pages[i];
  if (!rec || rec.bare || !rec.formLayer || !rec.fields) return;
  rec.formLayer.replaceChildren();
  rec.formLayer.classList.toggle('hi', !!state.formHi);
  for (const w of rec.fields) rec.formLayer.appendChild(controlFor(w));
}

export function renderAllForms() {
  state.pages.forEach((_, i) => renderForm(i));
}

/** Whether any page read so far has form widgets. */
export function hasForm() {
  return state.pages.some((rec) => rec && rec.fields && rec.fields.length > 0);
}

/** Takes page i's form widgets (read together with its links, in one pass over its
 *  annotations) and draws their controls. */
export function showFormWidgets(i, widgets) {
  const rec = state.pages[i];
  if (!rec) return;
  const hadForm = hasForm();
  rec.fields = widgets;
  renderForm(i);
  if (!hadForm && hasForm()) bus.emit('document');
}

/** Shows a value in every control of the field but `except`, without rebuilding the layers. */
function showValueEverywhere(name, value, except) {
  for (const rec of state.pages) {
    if (!rec || rec.bare || !rec.formLayer) continue;
    for (const el of rec.formLayer.querySelectorAll('.fctl')) {
      if (el === except || el.dataset.field !== name) continue;
      if (el.type === 'checkbox' || el.type === 'radio') el.checked = value !== 'Off' && value === el.value;
      else if (el.tagName === 'SELECT') fillOptions(el, rec.fields.find((w) => w.fieldName === name) || {}, value);
      else el.value = value;
    }
  }
}

/**
 * Records a typed value: one undo step, refused while the document forbids form filling. A
 * value typed while a document operation runs is recorded after it (the operation writes the
 * values it found into the file and empties them), on the document it leaves.
 */
export function setFormValue(name, value, source = null) {
  if (!services.allowed('forms')) {
    renderAllForms();
    return undefined;
  }
  return whenIdle(() => {
    if (Object.prototype.hasOwnProperty.call(state.form, name) && state.form[name] === value) return;
    pushHistory();
    state.form[name] = value;
    showValueEverywhere(name, value, source);
    updateUI();
  });
}

/** Clears every known field: check boxes and radio buttons off, everything else empty. */
export function resetForm() {
  if (!hasForm() || !services.allowed('forms')) return undefined;
  return whenIdle(() => {
    pushHistory();
    state.form = {};
    for (const rec of state.pages) for (const w of (rec && rec.fields) || []) state.form[w.fieldName] = clearedValueOf(w);
    renderAllForms();
    toast('Form cleared');
    updateUI();
  });
}
