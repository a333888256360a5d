// Pasting onto the current page: a picture becomes a movable picture comment, text a text box.
// Pasted HTML is only searched for PNG and JPEG data addresses (parsed inertly, nothing fetched);
// a picture this page copied itself comes back at the size of the area it was copied from.
import { isTypingTarget } from '../commands/index.js';
import { permitted, state } from '../document/index.js';
import { dialogShown } from '../stage/index.js';
import { toast } from '../ui/index.js';
import { pageSize, pictureAsPng, putOnPage } from './place.js';
import {
  PASTE_TEXT_AT, PASTE_TEXT_SIZE, PX_TO_PT, TAB_AS, centredOn, fitOnPage, pastedImageSources,
} from './stamp-rules.js';

/** The first picture file of the clipboard data, or null. */
export function clipboardPicture(cd) {
  const files = [...(cd.files || [])];
  for (const item of cd.items || []) {
    if (item.kind === 'file') {
      const file = item.getAsFile();
      if (file && !files.includes(file)) files.push(file);
    }
  }
  return files.find((f) => f && /^image\//.test(f.type)) || null;
}

/** What a paste brings: {file} | {url} | {text} | null (nothing the page takes). */
export function pastedContent(cd) {
  if (!cd) return null;
  const file = clipboardPicture(cd);
  if (file) return { file };
  const [url] = pastedImageSources(cd.getData('text/html'), new DOMParser());
  if (url) return { url };
  const text = cd.getData('text/plain');
  if (text) return { text };
  return null;
}

/** The size in points of a pasted picture: the copied area's when it is what this page copied
 *  last, else its pixels as CSS pixels. */
export function pastedPictureSize(content, img) {
  const clip = state.clip;
  const same = clip && (content.file ? clip.size === content.file.size : clip.url === content.url.length);
  if (same) return { w: clip.w, h: clip.h };
  return { w: img.w * PX_TO_PT, h: img.h * PX_TO_PT };
}

/** A file read as an object address for decoding, released afterwards. */
async function fileAsPng(file) {
  const address = URL.createObjectURL(file);
  try {
    return await pictureAsPng(address);
  } finally {
    URL.revokeObjectURL(address);
  }
}

async function pastePicture(content) {
  let png;
  try {
    png = content.file ? await fileAsPng(content.file) : await pictureAsPng(content.url);
  } catch {
    return; // a picture the web view can't decode is not pasted
  }
  const i = state.current;
  const page = await pageSize(i);
  const natural = pastedPictureSize(content, png);
  const size = fitOnPage(natural.w, natural.h, page.w, page.h);
  const at = centredOn(size.w, size.h, page.w, page.h);
  const a = await putOnPage(i, { type: 'image', pasted: true, x: at.x, y: at.y, w: size.w, h: size.h, dataUrl: png.url });
  if (a) toast('Picture pasted on page ' + (i + 1) + ' — drag to place');
}

async function pasteText(text) {
  const i = state.current;
  const page = await pageSize(i);
  const a = await putOnPage(i, {
    type: 'text', x: PASTE_TEXT_AT.x * page.w, y: PASTE_TEXT_AT.y * page.h, size: PASTE_TEXT_SIZE, color: state.color,
    text: String(text).replace(/\t/g, TAB_AS),
  });
  if (a) toast('Text pasted on page ' + (i + 1) + ' — drag to place, double-click to edit');
}

/**
 * A paste (the page's paste event, or Edit ▸ Paste with what it read): the clipboard's picture,
 * else a picture in its HTML, else its text goes on the current page. With none of them the
 * paste goes on as usual. Needs the "modify" permission.
 */
export async function pasteFromClipboard(e) {
  if (!state.bytes || state.hwp || !state.pages[state.current]) return;
  const content = pastedContent(e && e.clipboardData);
  if (!content) return;
  e.preventDefault();
  if (!permitted('modify')) return;
  if (content.text !== undefined) await pasteText(content.text);
  else await pastePicture(content);
}

/** The page's own paste event: taken only while no field is typed in and no dialog is open. */
export function onPagePaste(e) {
  if (isTypingTarget(document.activeElement) || dialogShown()) return;
  return pasteFromClipboard(e);
}
