// Typed form values written into the PDF's fields with pdf-lib, which redraws the appearances of
// the fields it changed; Korean (or any text the standard fonts lack) through the embedded
// Korean font. Optionally flattened into the page content.
import {
  PDFArray, PDFBool, PDFCheckBox, PDFDict, PDFDropdown, PDFName, PDFOptionList, PDFRadioGroup, PDFRef,
  PDFTextField, drawObject, popGraphicsState, pushGraphicsState, translate,
} from 'pdf-lib';
import { state } from '../document/index.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { logCaught } from '../log.js';
import { embedCjk, needsCjk, toast } from '../ui/index.js';

const NO_FONT_NO_FLATTEN = "The Korean font couldn't be loaded, so the form fields were saved editable, not flattened.";

/** A radio value as pdf-lib selects it: the renderer reports a button's on-state name, which
 *  differs from the option text when the field has an /Opt list. */
function radioOption(field, value) {
  const options = field.getOptions();
  if (options.includes(value)) return value;
  const onNames = field.acroField.getOnValues().map((n) => n.decodeText());
  const k = onNames.indexOf(value);
  return k >= 0 && k < options.length ? options[k] : value;
}

function writeValue(field, value) {
  if (field instanceof PDFTextField) field.setText(value === '' ? undefined : value);
  else if (field instanceof PDFCheckBox) {
    if (value === 'Off') field.uncheck();
    else field.check();
  } else if (field instanceof PDFRadioGroup) {
    if (value === 'Off') field.clear();
    else field.select(radioOption(field, value));
  } else if (field instanceof PDFDropdown || field instanceof PDFOptionList) {
    if (value === '') field.clear();
    else field.select(value);
  }
}

/** Every text the fields' appearances show after the values were written. */
function shownTexts(form) {
  const texts = [];
  for (const field of form.getFields()) {
    try {
      if (field instanceof PDFTextField) texts.push(field.getText() || '');
      else if (field instanceof PDFDropdown) texts.push(...field.getSelected());
      else if (field instanceof PDFOptionList) texts.push(...field.getOptions());
    } catch (err) {
      logCaught('reading form field ' + field.getName(), err);
    }
  }
  return texts;
}

/** Keeps only /Annots entries that still lead somewhere: the writer deletes flattened widgets
 *  it could not trace to a page but leaves their references behind. */
function dropDanglingAnnots(doc) {
  for (const page of doc.getPages()) {
    const annots = page.node.lookup(PDFName.of('Annots'));
    if (!(annots instanceof PDFArray)) continue;
    const kept = annots.asArray().filter((entry) => !(entry instanceof PDFRef) || doc.context.lookup(entry) !== undefined);
    if (!kept.length) page.node.delete(PDFName.of('Annots'));
    else if (kept.length !== annots.size()) page.node.set(PDFName.of('Annots'), doc.context.obj(kept));
  }
}

/** New appearances for the fields that need them (changed, or without any); a field whose
 *  appearance can't be made keeps its old one. */
function redrawAppearances(form, font) {
  for (const field of form.getFields()) {
    try {
      if (field.needsAppearancesUpdate()) field.defaultUpdateAppearances(font);
    } catch (err) {
      logCaught('drawing form field ' + field.getName(), err);
    }
  }
}

/**
 * Each field's widgets drawn into their pages' content and the field removed. A field whose
 * page or appearance can't be found is left as a live field rather than failing the whole file;
 * everything about a field is looked up before anything of it is drawn.
 */
function flattenFields(form) {
  for (const field of form.getFields()) {
    try {
      const placed = field.acroField.getWidgets().map((widget) => ({
        page: form.findWidgetPage(widget), ref: form.findWidgetAppearanceRef(field, widget), rect: widget.getRectangle(),
      }));
      for (const { page, ref, rect } of placed) {
        const key = page.node.newXObject('FlatWidget', ref);
        page.pushOperators(pushGraphicsState(), translate(rect.x, rect.y), drawObject(key), popGraphicsState());
      }
      form.removeField(field);
    } catch (err) {
      logCaught('flattening form field ' + field.getName(), err);
    }
  }
}

async function koreanFont(doc, texts) {
  try {
    return await embedCjk(doc, 'reg', texts);
  } catch (err) {
    logCaught('the Korean font for form fields', err);
    return null;
  }
}

/**
 * The bytes with the typed values written into their fields (flattened when asked). Without
 * values and without flattening, or without a form, the bytes come back unchanged.
 */
export async function applyForm(bytes, flatten) {
  const values = state.form || {};
  const names = Object.keys(values);
  if (!names.length && !flatten) return bytes;
  const doc = await parsePdf(bytes);
  if (!(doc.catalog.lookup(PDFName.of('AcroForm')) instanceof PDFDict)) return bytes;
  let form;
  try {
    form = doc.getForm();
  } catch (err) {
    logCaught('reading the form', err);
    return bytes;
  }
  for (const name of names) {
    const field = form.getFieldMaybe(name);
    if (!field) continue;
    try {
      writeValue(field, values[name]);
    } catch (err) {
      logCaught('writing form field ' + name, err);
    }
  }
  const texts = shownTexts(form);
  if (needsCjk(texts)) {
    const font = await koreanFont(doc, texts);
    if (!font) {
      // Viewers draw the fields themselves; the form can't be flattened without the font.
      form.acroForm.dict.set(PDFName.of('NeedAppearances'), PDFBool.True);
      if (flatten) toast(NO_FONT_NO_FLATTEN, true);
      return writePdf(doc, { updateFieldAppearances: false });
    }
    redrawAppearances(form, font);
  } else {
    redrawAppearances(form, form.getDefaultFont());
  }
  if (flatten) {
    flattenFields(form);
    dropDanglingAnnots(doc);
  }
  return writePdf(doc, { updateFieldAppearances: false });
}
