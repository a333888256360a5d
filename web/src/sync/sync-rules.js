// The arithmetic of synchronized scrolling, free of the page: scroll distances travel between
// windows in pages, so documents shown at different zooms move by the same part of a page.

// A page element shorter than this (pixels) is not laid out yet: the visible height stands in.
export const MIN_PAGE_HEIGHT = 40;
// A scroll that lands within this many pixels of the offset this page set itself is its own
// answer to another window and is not sent back.
export const OWN_SCROLL_TOLERANCE = 2;
// How long this page waits for its own scroll to arrive before it stops expecting it (ms).
export const OWN_SCROLL_EXPIRY = 300;

/** One page in pixels: the page element's height plus the gap after it, or the visible height. */
export function pageUnit(pageHeight, gap, visibleHeight) {
  return pageHeight > MIN_PAGE_HEIGHT ? pageHeight + gap : visibleHeight;
}

/**
 * A scroll of the followed element: answers the new `last`, the new `expect` and the message to
 * send (`{dy}` in pages) or null.
 */
export function outgoingScroll({ top, last, expect, on, unit }) {
  const dy = top - last;
  if (expect != null && Math.abs(top - expect) <= OWN_SCROLL_TOLERANCE) return { last: top, expect: null, send: null };
  if (!on || dy === 0 || !(unit > 0)) return { last: top, expect: null, send: null };
  return { last: top, expect: null, send: { dy: dy / unit } };
}

/**
 * A message from another window: answers the new remainder `acc` and the offset to scroll to,
 * or null when nothing moves. Sub-pixel remainders add up from message to message.
 */
export function incomingScroll({ acc, dy, unit, top, max }) {
  const total = acc + dy * unit;
  const want = Math.round(total); // the nearest whole pixel, halves upwards
  if (want === 0) return { acc: total, target: null };
  const target = Math.min(Math.max(top + want, 0), Math.max(0, max));
  return { acc: total - want, target: Math.abs(target - top) < 1 ? null : target };
}
