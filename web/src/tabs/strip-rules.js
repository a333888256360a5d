// The rules of the title-bar tab strip that need no page: when a press becomes a drag, when a
// dragged tab has left the strip, where it drops, which tab a key switches to, the size of the
// drag card, how files are spread over tabs and whether a closed tab's message is still news.

// A press that travels less than this (CSS pixels) is a click, not a drag.
export const DRAG_START = 6;
// How far the pointer may stray below and above the strip before the tab counts as dragged out:
// a little slack under the tabs, less above them where the window's edge is near.
export const OUT_BELOW = 40;
export const OUT_ABOVE = 30;
// The drag card: the picture is this wide (CSS pixels), its height follows the page's shape
// within these ratios, and a card without a picture has a placeholder this high.
export const CARD_WIDTH = 120;
export const CARD_RATIO_MIN = 0.5;
export const CARD_RATIO_MAX = 1.6;
export const CARD_PLACEHOLDER_HEIGHT = 64;
// What the card adds around its picture: 2 × 5 padding + 2 × 2 border, and below it the name.
export const CARD_EXTRA_WIDTH = 14;
export const CARD_EXTRA_HEIGHT = 35;
// A message of a tab that closed is shown in the next page only while it is this fresh (ms).
export const TAB_MESSAGE_FRESH = 4000;

/** True once a press has travelled far enough to be a drag. */
export function isDrag(dx, dy) {
  return Math.hypot(dx, dy) >= DRAG_START;
}

/**
 * True when the pointer (page coordinates) has left the strip for a drop elsewhere: outside the
 * page's viewport, or too far below or above the strip.
 */
export function isOutOfStrip(x, y, viewport, strip) {
  if (x < 0 || y < 0 || x > viewport.width || y > viewport.height) return true;
  return y - strip.bottom > OUT_BELOW || strip.top - y > OUT_ABOVE;
}

/** The index a tab dropped at `x` goes before: the first tab whose middle lies right of it. */
export function dropIndex(x, middles) {
  const i = middles.findIndex((m) => m > x);
  return i < 0 ? middles.length : i;
}

/** The strip position a tab at `from` takes when dropped before `index`; null for no move. */
export function reorderTarget(from, index) {
  const to = from < index ? index - 1 : index;
  return to === from ? null : to;
}

/**
 * The tab-switching step of a key: +1 (next), −1 (previous) or 0 (not a switching key).
 * Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp; never with Alt or Meta, and the page
 * keys never with Shift.
 */
export function tabSwitchStep(e) {
  if (!e.ctrlKey || e.altKey || e.metaKey) return 0;
  if (e.key === 'Tab') return e.shiftKey ? -1 : 1;
  if (e.shiftKey) return 0;
  if (e.key === 'PageDown') return 1;
  if (e.key === 'PageUp') return -1;
  return 0;
}

/** The id of the tab `step` places after the active one, wrapping around the ends. */
export function switchTarget(list, step) {
  if (!list || list.length < 2 || !step) return null;
  const at = Math.max(0, list.findIndex((t) => t.active));
  return list[(at + step + list.length) % list.length].id;
}

/** The card's picture height ÷ width for a picture of this size; null when there is none to show. */
export function cardRatio(width, height) {
  if (!(width > 10 && height > 10)) return null;
  return Math.min(CARD_RATIO_MAX, Math.max(CARD_RATIO_MIN, height / width));
}

/** The card's picture height and the ghost window's size for a picture ratio (or none). */
export function cardSize(ratio) {
  const picture = ratio == null ? CARD_PLACEHOLDER_HEIGHT : Math.round(CARD_WIDTH * ratio);
  return { picture, w: CARD_WIDTH + CARD_EXTRA_WIDTH, h: picture + CARD_EXTRA_HEIGHT };
}

/**
 * Files spread over tabs: every document its own group, in the given order, then all pictures
 * together as one group. `kindOf(file)` answers 'document', 'picture' or anything else (left out).
 */
export function tabGroups(files, kindOf) {
  const groups = [];
  const pictures = [];
  for (const file of files) {
    const kind = kindOf(file);
    if (kind === 'document') groups.push([file]);
    else if (kind === 'picture') pictures.push(file);
  }
  if (pictures.length) groups.push(pictures);
  return groups;
}

/** The text of a stored tab message while it is fresh, else null (also for a malformed one). */
export function freshTabMessage(raw, now) {
  let msg;
  try {
    msg = JSON.parse(raw);
  } catch {
    return null;
  }
  if (!msg || typeof msg.m !== 'string' || !msg.m || typeof msg.t !== 'number') return null;
  const age = now - msg.t;
  return age >= 0 && age < TAB_MESSAGE_FRESH ? msg.m : null;
}
