// The card that follows a dragged tab: a small picture of the document's first page above its
// name, as HTML for the shell's ghost window.
import { $, escHtml, uiLang } from '../ui/index.js';
import { state } from '../document/index.js';
import { hwpScrollContainer } from '../hwp/index.js';
import { CARD_WIDTH, cardRatio, cardSize } from './strip-rules.js';

// JPEG keeps the card small enough to travel as a data URL; 0.82 still reads as the page.
const CARD_JPEG_QUALITY = 0.82;

function pictureSize(el) {
  return el.tagName === 'IMG' ? [el.naturalWidth, el.naturalHeight] : [el.width, el.height];
}

/** The first page as it is drawn now: the HWP editor's first page, else the first thumbnail
 *  once drawn, else the stage's first page. */
function firstPagePicture() {
  if (state.hwp) {
    const scroller = hwpScrollContainer();
    return scroller ? scroller.querySelector('canvas') : null;
  }
  const thumb = $('thumbs') && $('thumbs').querySelector('.thumb canvas, .thumb img');
  if (thumb && cardRatio(...pictureSize(thumb)) != null) return thumb;
  const first = state.pages[0];
  return first && first.canvas ? first.canvas : null;
}

/** The picture drawn on white at twice the card's width, as a JPEG data URL; null on failure. */
function cardPicture(el, ratio) {
  try {
    const canvas = document.createElement('canvas');
    canvas.width = 2 * CARD_WIDTH;
    canvas.height = Math.round(2 * CARD_WIDTH * ratio);
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(el, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL('image/jpeg', CARD_JPEG_QUALITY);
  } catch {
    return null;
  }
}

/** The card of a tab: `html` for the ghost window and its size `w` × `h` in CSS pixels. */
export function tabGhostCard(entry) {
  let url = null;
  let ratio = null;
  if (entry.active) {
    const el = firstPagePicture();
    if (el) {
      const [w, h] = pictureSize(el);
      ratio = cardRatio(w, h);
      if (ratio != null) url = cardPicture(el, ratio);
      if (!url) ratio = null;
    }
  }
  const size = cardSize(ratio);
  const name = escHtml(entry.name || (uiLang() === 'ko' ? '새 탭' : 'New tab'));
  const picture = url
    ? `<img src="${url}" alt="" style="display:block;width:${CARD_WIDTH}px;height:${size.picture}px;border:1px solid #ccd;opacity:.85">`
    : `<div style="width:${CARD_WIDTH}px;height:64px;display:flex;align-items:center;justify-content:center;font-size:30px;background:#eef1f8;border:1px solid #ccd">📄</div>`;
  const html = '<div style="box-sizing:border-box;width:100vw;height:100vh;padding:5px;background:#f4f6fb;'
    + 'border:2px solid #4f6bd8;font:12px system-ui;color:#223">' + picture
    + `<div style="margin-top:4px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis">${name}</div></div>`;
  return { html, w: size.w, h: size.h };
}
