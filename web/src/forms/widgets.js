// Form widgets as the renderer reports them, and what a control over each one shows. No DOM here.
import { viewportBox } from '../pdf/geometry.js';

// The renderer's annotation type of widgets, and the field flag of password fields (the
// renderer reports the flags but not this one by name).
const WIDGET = 20;
const PASSWORD_FLAG = 0x2000;

/** The widget's rectangle height in PDF units. */
export function rectHeight(w) {
  return Math.abs((w.rect?.[3] ?? 0) - (w.rect?.[1] ?? 0));
}

/**
 * The form widgets among a page's annotations (not signatures, push buttons or hidden ones),
 * each with its `box` in displayed space at scale 1, from the page's viewport at scale 1.
 */
export function formWidgets(annotations, viewport) {
  const widgets = [];
  for (const a of annotations || []) {
    if (a.annotationType !== WIDGET || !a.fieldName || a.fieldType === 'Sig' || a.pushButton || a.hidden) continue;
    widgets.push({
      ...a,
      password: a.password ?? ((a.fieldFlags & PASSWORD_FLAG) !== 0),
      box: viewportBox(a.rect, viewport),
    });
  }
  return widgets;
}

export const isToggle = (w) => !!(w.checkBox || w.radioButton);

/** The value the file holds for a widget's field. */
export function formValueOf(w) {
  const v = w.fieldValue;
  if (isToggle(w)) return v && v !== 'Off' ? String(v) : 'Off';
  if (Array.isArray(v)) return v.length ? String(v[0]) : '';
  return v == null ? '' : String(v);
}

/** The value a check box or radio button stands for when it is on. */
export function onValueOf(w) {
  return w.radioButton ? String(w.buttonValue) : (w.exportValue || 'Yes');
}

/** The value a cleared field takes. */
export function clearedValueOf(w) {
  return isToggle(w) ? 'Off' : '';
}

/** Font size of a text control at scale 1: the field's own, else one that fits its height. */
export function controlFontSize(w) {
  const size = w.defaultAppearanceData?.fontSize;
  return size > 0 ? size : Math.min(12, rectHeight(w) * 0.62);
}

/** Rows a list box shows. */
export function listRows(w) {
  return Math.max(2, Math.floor(rectHeight(w) / 14));
}

/** The options of a choice field as [value, text], with a stored value that is none of them. */
export function choiceOptions(w, value) {
  const options = (w.options || []).map((o) => [String(o.exportValue), String(o.displayValue || o.exportValue)]);
  if (value && !options.some(([v]) => v === value)) options.push([value, value]);
  return options;
}
