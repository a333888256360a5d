// The text of a shown page as the renderer reads it, in displayed-page points.
import { textBoxesFromItems } from '../comments/index.js';
import { state } from '../document/index.js';
import { logCaught } from '../log.js';
import { combineTransform } from '../pdf/geometry.js';
import { pageOf } from './stage.js';

/** The renderer's text items of a page with their transforms in displayed space at scale 1. */
export async function displayTextItems(page) {
  const vp = page.getViewport({ scale: 1 }).transform;
  const content = await page.getTextContent();
  return content.items.filter((it) => typeof it.str === 'string')
    .map((it) => ({ str: it.str, width: it.width, m: combineTransform(vp, it.transform) }));
}

/** Page i's word boxes for the text marks, {lines, flat}; computed once per page record (the
 *  promise itself is kept, so concurrent callers share one computation). */
export function pageTextBoxes(i) {
  const rec = state.pages[i];
  if (!rec) return Promise.resolve({ lines: [], flat: [] });
  if (!rec.textBoxes) {
    rec.textBoxes = pageOf(rec, i).then(displayTextItems).then(textBoxesFromItems);
    rec.textBoxes.catch((err) => {
      logCaught('text of page ' + (i + 1), err);
      if (state.pages[i] === rec) rec.textBoxes = null;
    });
  }
  return rec.textBoxes;
}
