// Copying the marked area: a picture of the page as it looks now (comments, form values and
// decorations drawn in) together with the text that lies inside the area, onto the clipboard.
import { errText, exportBytes, permitted, queueOperation, state } from '../document/index.js';
import { cutPng, pageLayout, renderCanvas } from '../layout/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { releaseCanvas } from '../stage/index.js';
import { toast } from '../ui/index.js';
import { readAsDataUrl } from './signature-dialog.js';
import { regionText } from './stamp-rules.js';

// The area's picture has this many pixels per point: sharp when pasted at its size.
export const AREA_SCALE = 2;
// Points to CSS pixels, for the size of the picture in copied HTML.
const PT_TO_PX = 4 / 3;

/** The output bytes once every queued change has run, comments drawn into the pages. */
function currentLookBytes() {
  return queueOperation(() => exportBytes(false, false));
}

/**
 * The content of area r ({i, x, y, w, h}, displayed-page points): {png, text}, the picture a PNG
 * blob of the area at AREA_SCALE pixels per point (at least 1 × 1), the text the area's cells by
 * line. The renderer's copy of the document is released also on failure.
 */
export async function regionContent(r) {
  const bytes = await currentLookBytes();
  const doc = await services.pdfjsOpen(bytes.slice());
  try {
    const page = await doc.getPage(r.i + 1);
    const render = await renderCanvas(page, AREA_SCALE, false, pdfjsLib.AnnotationMode.ENABLE);
    let png;
    try {
      png = await cutPng(render, r, AREA_SCALE);
    } finally {
      releaseCanvas(render);
    }
    const layout = await pageLayout(page);
    return { png: new Blob([png], { type: 'image/png' }), text: regionText(layout.lines, r) };
  } finally {
    Promise.resolve(doc.destroy()).catch((err) => logCaught('closing the area copy', err));
  }
}

/** What a finished copy says. */
export function copiedText(kind, text) {
  if (kind === 'text') return text ? 'Text copied' : 'No text in the selected area';
  return text ? 'Copied as picture and text' : 'Copied as picture';
}

/** The copied HTML of the classic copy: the picture at the area's size in CSS pixels. */
export function copiedHtml(url, r) {
  const img = document.createElement('img');
  img.src = url;
  img.width = Math.round(r.w * PT_TO_PX);
  img.height = Math.round(r.h * PT_TO_PX);
  return img.outerHTML;
}

/** The asynchronous clipboard interface, when the web view has it. */
function asyncClipboard() {
  const clip = typeof navigator !== 'undefined' ? navigator.clipboard : null;
  return clip && typeof clip.write === 'function' && typeof ClipboardItem === 'function' ? clip : null;
}

/** One clipboard item whose parts wait for the content. A failed content is reported once by
 *  the caller, whether or not the clipboard came to read every part. */
async function writeItem(clip, content, kind) {
  const parts = { 'text/plain': content.then((c) => new Blob([c.text], { type: 'text/plain' })) };
  if (kind === 'both') parts['image/png'] = content.then((c) => c.png);
  for (const part of Object.values(parts)) part.catch(() => {});
  await clip.write([new ClipboardItem(parts)]);
}

/** The classic copy command, with a handler that puts the content on the clipboard. */
function classicCopy(content, kind, url, r) {
  let ran = false;
  const onCopy = (e) => {
    e.clipboardData.setData('text/plain', content.text);
    if (kind === 'both') e.clipboardData.setData('text/html', copiedHtml(url, r));
    e.preventDefault();
    ran = true;
  };
  document.addEventListener('copy', onCopy, true);
  try {
    return document.execCommand('copy') && ran;
  } finally {
    document.removeEventListener('copy', onCopy, true);
  }
}

/**
 * Copies the marked area ("both": picture and text; "text": the text alone). The content starts
 * at once, so that the clipboard write still counts as the user's gesture; where the web view
 * has no asynchronous clipboard or refuses it, the classic copy command takes over. Needs a marked
 * area and the "copy" permission. Answers whether the clipboard took it.
 */
export async function copyRegion(kind) {
  const r = state.region;
  if (!r || !permitted('copy')) return false;
  const area = { ...r };
  const content = Promise.resolve(services.regionContent(area));
  content.catch(() => {}); // reported below, once
  const clip = asyncClipboard();
  if (clip) {
    try {
      await writeItem(clip, content, kind);
      const c = await content;
      if (kind === 'both') state.clip = { size: c.png.size, w: area.w, h: area.h };
      toast(copiedText(kind, c.text));
      return true;
    } catch (err) {
      logCaught('writing the clipboard', err);
    }
  }
  let c;
  let url = '';
  try {
    c = await content;
    if (kind === 'both') url = await readAsDataUrl(c.png);
  } catch (err) {
    toast('Copy failed: ' + errText(err), true);
    return false;
  }
  if (!classicCopy(c, kind, url, area)) {
    toast('Copy was blocked by the browser — try ⌘/Ctrl+C again.', true);
    return false;
  }
  if (kind === 'both') state.clip = { size: c.png.size, url: url.length, w: area.w, h: area.h };
  toast(copiedText(kind, c.text));
  return true;
}
