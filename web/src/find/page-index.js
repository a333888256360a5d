// Each page's text index, built once per stage build and kept in its page record. The pending
// build itself is kept, so concurrent requests (search, redaction marks, compare) share it.
import { state } from '../document/index.js';
import { logCaught } from '../log.js';
import { pageOf } from '../stage/index.js';
import { EMPTY_INDEX, textIndexFromItems } from './text-index.js';

/** The text index of a renderer page. */
export async function buildTextIndexFrom(page) {
  const vp = page.getViewport({ scale: 1 });
  const content = await page.getTextContent();
  return textIndexFromItems(content.items, vp.transform);
}

/** Page i's text index; an empty one for a page that does not exist or whose text cannot be
 *  read (a failed build is tried again at the next request). */
export function pageTextIndex(i) {
  const rec = state.pages[i];
  if (!rec) return Promise.resolve(EMPTY_INDEX);
  if (!rec.findIdx) {
    const pending = pageOf(rec, i).then(buildTextIndexFrom).catch((err) => {
      logCaught('text index of page ' + (i + 1), err);
      if (rec.findIdx === pending) rec.findIdx = null;
      return EMPTY_INDEX;
    });
    rec.findIdx = pending;
  }
  return rec.findIdx;
}
