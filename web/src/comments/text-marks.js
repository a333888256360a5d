// Text marks that follow the text like a selection: the page's text as word boxes grouped into
// reading lines, the position in that text under a point, and the rectangles that cover the
// text between two positions. Pure functions of displayed-page points.

/**
 * Word boxes of a page from the renderer's text items, each item given with its transform
 * already combined with the page's viewport at scale 1 (`m`), its advance `width` and `str`.
 * Only left-to-right horizontal text is kept. Returns {lines, flat}.
 */
export function textBoxesFromItems(items) {
  const flat = [];
  const lines = [];
  let line = null;
  for (const item of items) {
    const box = itemBox(item);
    if (!box) continue;
    const h = box.em;
    const joins = line && Math.abs(box.base - line.base) < 0.45 * h
      && box.x >= line.right - 0.5 * h && box.x - line.right < 1.2 * h;
    if (!joins) {
      line = { base: box.base, right: box.x + box.w, top: box.y, bottom: box.y + box.h, left: box.x, boxes: [] };
      lines.push(line);
    }
    line.right = Math.max(line.right, box.x + box.w);
    line.left = Math.min(line.left, box.x);
    line.top = Math.min(line.top, box.y);
    line.bottom = Math.max(line.bottom, box.y + box.h);
    box.line = lines.length - 1;
    line.boxes.push(flat.length);
    flat.push(box);
  }
  return { lines, flat };
}

/** One item as a box without its leading and trailing spaces, or null when it is not kept. */
export function itemBox(item) {
  const str = String(item.str || '');
  const width = Number(item.width) || 0;
  if (!str.trim() || width <= 0) return null;
  const m = item.m;
  const h = Math.hypot(m[2], m[3]);
  if (!h || m[0] <= 0 || Math.abs(m[1]) > 0.05 * h) return null;
  const chars = [...str];
  const cw = width / chars.length;
  const lead = chars.length - [...str.replace(/^\s+/, '')].length;
  const trail = chars.length - [...str.replace(/\s+$/, '')].length;
  const base = m[5];
  return {
    x: m[4] + lead * cw, y: base - 0.86 * h, w: width - (lead + trail) * cw, h: 1.1 * h,
    base, n: chars.length - lead - trail, em: h, str: str.trim(),
  };
}

/** How far p lies outside [lo, hi] (0 inside). */
export function outside(v, lo, hi) {
  return v < lo ? lo - v : v > hi ? v - hi : 0;
}

/**
 * The text position under p: {k (index of the box in `flat`), off (characters into it)}, or
 * null. Exact: p must lie on a box (2 points of slack). Otherwise the nearest line is taken,
 * vertical distance weighing three times the horizontal.
 */
export function hlPos(boxes, p, exact) {
  const { lines, flat } = boxes;
  let li = -1;
  if (exact) {
    const hit = flat.find((b) => p.x >= b.x - 2 && p.x <= b.x + b.w + 2 && p.y >= b.y - 2 && p.y <= b.y + b.h + 2);
    if (!hit) return null;
    li = hit.line;
  } else {
    let best = Infinity;
    lines.forEach((ln, k) => {
      const d = 3 * outside(p.y, ln.top, ln.bottom) + outside(p.x, ln.left, ln.right);
      if (d < best) {
        best = d;
        li = k;
      }
    });
    if (li < 0) return null;
  }
  const ids = lines[li].boxes;
  const k = ids.find((id) => flat[id].x + flat[id].w >= p.x) ?? ids[ids.length - 1];
  const b = flat[k];
  const off = Math.min(b.n, Math.max(0, Math.round(((p.x - b.x) / b.w) * b.n)));
  return { k, off };
}

/**
 * Rectangles {x, y, w, h} covering the text from position a to position b (either order).
 * Parts on one line separated by no more than a word space join one rectangle; wider gaps
 * (table cells, columns) start another.
 */
export function hlRects(boxes, a, b) {
  const { flat } = boxes;
  if (a.k > b.k || (a.k === b.k && a.off > b.off)) [a, b] = [b, a];
  const segs = [];
  let seg = null;
  for (let k = a.k; k <= b.k; k++) {
    const box = flat[k];
    const from = k === a.k ? box.x + (a.off / box.n) * box.w : box.x;
    const to = k === b.k ? box.x + (b.off / box.n) * box.w : box.x + box.w;
    if (to - from < 0.5) continue;
    if (seg && seg.line === box.line && from - seg.right <= 0.6 * box.h) {
      seg.right = Math.max(seg.right, to);
      seg.top = Math.min(seg.top, box.y);
      seg.bottom = Math.max(seg.bottom, box.y + box.h);
    } else {
      seg = { line: box.line, left: from, right: to, top: box.y, bottom: box.y + box.h };
      segs.push(seg);
    }
  }
  return segs.map((s) => ({ x: s.left, y: s.top, w: s.right - s.left, h: s.bottom - s.top }));
}

/** The rectangle spanned by two points (for marks drawn where there is no text). */
export function spanRect(p, q) {
  return { x: Math.min(p.x, q.x), y: Math.min(p.y, q.y), w: Math.abs(q.x - p.x), h: Math.abs(q.y - p.y) };
}

/** Rectangles big enough to keep: at least 2 points wide and high. */
export function keptRects(rects) {
  return rects.filter((r) => r.w >= 2 && r.h >= 2);
}
