// Stage rules that need no document or display: zoom limits, fit results, spread rows and the
// choice of page under a point. The stage reads the geometry and passes it in.

export const ZOOM_MIN = 0.3;
export const ZOOM_MAX = 3;
export const ZOOM_STEP = 0.15; // buttons and keys
// Stage geometry, kept in step with stage.css.
export const STAGE_PAD_TOP = 22;
export const STAGE_PAD_SIDE = 16;
export const STAGE_PAD_BOTTOM = 0;
export const PAGE_GAP = 18;
export const SPREAD_GAP = 10;

export const VIEWS = ['cont', 'single', 'spread', 'spreadc'];

export function clampZoom(s) {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Number(s) || 1));
}

export function isSpreadView(view) {
  return view === 'spread' || view === 'spreadc';
}

/**
 * The zoom a fit mode gives, or null when it cannot be computed (no page measured).
 * geo: {stageW, stageH} (inner size of the stage), barH (floating bar height), view, w1, h1.
 */
export function fitZoom(mode, { stageW, stageH, barH, view, w1, h1 }) {
  if (mode === 'actual') return 1;
  if (!(w1 > 0) || !(h1 > 0)) return null;
  let W = stageW - 2 * STAGE_PAD_SIDE - 4;
  if (isSpreadView(view)) W = (W - SPREAD_GAP) / 2;
  if (mode === 'width') return W / w1;
  if (mode === 'page') {
    const below = view === 'single' ? STAGE_PAD_BOTTOM + PAGE_GAP + barH : 24 + barH;
    const H = stageH - STAGE_PAD_TOP - below - 4;
    return Math.min(W / w1, H / h1);
  }
  return null;
}

/** Indices of the pages after which a spread row ends (none after the last page). */
export function spreadBreaks(count, view) {
  const out = [];
  if (!isSpreadView(view)) return out;
  const parity = view === 'spread' ? 1 : 0;
  for (let i = 0; i < count - 1; i++) if (i % 2 === parity) out.push(i);
  return out;
}

/**
 * The page under a point: among shown frames (rects {i, left, top, right, bottom}), the one
 * vertically nearest to y (0 inside). Several at distance 0 (a spread row): the one that also
 * holds x, else the first. -1 when there is none.
 */
export function pageUnderPoint(rects, x, y) {
  let best = -1;
  let bestDist = Infinity;
  let bestHoldsX = false;
  for (const r of rects) {
    const dist = y < r.top ? r.top - y : y > r.bottom ? y - r.bottom : 0;
    const holdsX = dist === 0 && x >= r.left && x <= r.right;
    if (dist < bestDist || (dist === 0 && holdsX && !bestHoldsX)) {
      best = r.i;
      bestDist = dist;
      bestHoldsX = holdsX;
    }
  }
  return best;
}

/** The page whose frame centre is nearest to `mid` (ties: the lower index); -1 when none. */
export function pageNearestMiddle(rects, mid) {
  let best = -1;
  let bestDist = Infinity;
  for (const r of rects) {
    const dist = Math.abs((r.top + r.bottom) / 2 - mid);
    if (dist < bestDist || (dist === bestDist && r.i < best)) {
      best = r.i;
      bestDist = dist;
    }
  }
  return best;
}

/** The wheel's vertical distance in pixels. */
export function wheelPixels(e) {
  if (e.deltaMode === 1) return e.deltaY * 33;
  if (e.deltaMode === 2) return e.deltaY * 400;
  return e.deltaY;
}

/** The zoom factor of a Ctrl+wheel step. */
export function wheelZoomFactor(deltaPx) {
  return Math.min(1.25, Math.max(0.8, Math.exp(-deltaPx * 0.002)));
}
