// Comment records: the constants, kinds and the geometry of marks and shapes that the overlay
// (drawing on screen) and the PDF writer (appearance streams, flattening) share, so a comment
// looks the same in the workbench and in the saved file. Everything here is in displayed-page
// points (origin top-left, y down) and free of the DOM.

// Highlights and markers let the text beneath show through at this opacity.
export const HL_ALPHA = 0.4;
// A marker stroke is about as wide as a line of body text.
export const MARKER_W = 14;
// A sticky note is a square of this many points.
export const NOTE_SIZE = 20;
// Control-point factor of a quarter ellipse drawn as one cubic Bézier arc.
export const KAPPA = 0.5523;
// A new sticky note's colour, and the size of a new text box.
export const NOTE_COLOR = '#ffd84d';
export const TEXT_BOX_SIZE = 16;
// Drawing width of a shape that carries none.
export const SHAPE_W = 2;

// Labels of the comment kinds, shown in the comments panel.
export const ANNO_LABEL = {
  edit: 'Edited text', redact: 'Redaction mark', highlight: 'Highlight', underline: 'Underline',
  strike: 'Strikeout', stroke: 'Drawing', marker: 'Marker', text: 'Text box', note: 'Note',
  stamp: 'Stamp', image: 'Picture', rect: 'Rectangle', ellipse: 'Ellipse', line: 'Line', arrow: 'Arrow',
  signature: 'Signature',
};

/** The kind of a comment: its mark, shape kind, "marker", "signature" or its type. */
export function annoKind(a) {
  if (a.type === 'highlight') return a.mark || 'highlight';
  if (a.type === 'shape') return a.kind;
  if (a.type === 'stroke' && a.alpha != null) return 'marker';
  if (a.type === 'image' && !a.pasted) return 'signature';
  return a.type;
}

/** The text a comment shows in the panel: its own text, a stamp's label, else its remark. */
export function annoText(a) {
  if (a.type === 'text' || a.type === 'note' || a.type === 'edit') return a.text || '';
  if (a.type === 'stamp') return a.label || '';
  return a.contents || '';
}

/** The topmost point of a comment in display space, used to bring it into view. */
export function annoTop(a) {
  if (a.type === 'highlight') return a.rects && a.rects.length ? a.rects[0].y : 0;
  if (a.type === 'stroke') return a.pts && a.pts.length ? a.pts[0].y : 0;
  if (a.type === 'shape') return Math.min(a.y1, a.y2);
  return a.y || 0;
}

/** Whether a comment is a box element on the overlay (rather than drawn in the ink layer). */
export function isBoxAnno(a) {
  return a.type !== 'stroke' && a.type !== 'highlight' && a.type !== 'shape';
}

/**
 * The quad of a mark's rectangle: its corners as the text sees them, [x1, y1, … x4, y4] for the
 * text's top-left, top-right, bottom-left and bottom-right. A rectangle read from a file keeps
 * the quad it was read from (`q`), so text that runs down or up the displayed page (a rotated
 * page) keeps its direction; a rectangle marked in the workbench is upright text.
 */
export function quadOf(r) {
  return r.q || [r.x, r.y, r.x + r.w, r.y, r.x, r.y + r.h, r.x + r.w, r.y + r.h];
}

/** The rectangle {x, y, w, h} around a quad. */
export function quadExtent(q) {
  const e = extentOf([{ x: q[0], y: q[1] }, { x: q[2], y: q[3] }, { x: q[4], y: q[5] }, { x: q[6], y: q[7] }]);
  return { x: e.x0, y: e.y0, w: e.x1 - e.x0, h: e.y1 - e.y0 };
}

/**
 * The line of an underline or strike-out across rectangle r, along its text: thickness
 * t = max(0.6, text height / 14), from (x1, y1) to (x2, y2); a strike-out at 0.55 of the text
 * height from its top, an underline 1.2 × t above its bottom.
 */
export function markLine(r, mark) {
  const [x1, y1, x2, y2, x3, y3, x4, y4] = quadOf(r);
  const h = Math.hypot(x3 - x1, y3 - y1);
  const t = Math.max(0.6, h / 14);
  // How far from the top edge towards the bottom edge the line runs.
  const f = mark === 'strike' ? 0.55 : h > 0 ? 1 - (1.2 * t) / h : 1;
  return { t, x1: x1 + (x3 - x1) * f, y1: y1 + (y3 - y1) * f, x2: x2 + (x4 - x2) * f, y2: y2 + (y4 - y2) * f };
}

/** The paths of a stroke: its points split where a further path starts (`starts`). */
export function strokePaths(a) {
  const cuts = [0, ...(a.starts || []).filter((k) => k > 0 && k < a.pts.length), a.pts.length];
  const paths = [];
  for (let k = 0; k + 1 < cuts.length; k++) if (cuts[k + 1] > cuts[k]) paths.push(a.pts.slice(cuts[k], cuts[k + 1]));
  return paths;
}

/**
 * Path segments of a shape: ['m', x, y], ['l', x, y], ['c', x1, y1, x2, y2, x3, y3], ['h'].
 * A rectangle and an ellipse fill the box spanned by the two ends; an arrow adds an open head
 * at its second end.
 */
export function shapeSegs(a) {
  const x0 = Math.min(a.x1, a.x2);
  const x1 = Math.max(a.x1, a.x2);
  const y0 = Math.min(a.y1, a.y2);
  const y1 = Math.max(a.y1, a.y2);
  if (a.kind === 'rect') return [['m', x0, y0], ['l', x1, y0], ['l', x1, y1], ['l', x0, y1], ['h']];
  if (a.kind === 'ellipse') return ellipseSegs((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2);
  const segs = [['m', a.x1, a.y1], ['l', a.x2, a.y2]];
  if (a.kind === 'arrow') segs.push(...arrowHead(a));
  return segs;
}

/** Four arcs from the right-hand point through the bottom, left and top points. */
export function ellipseSegs(cx, cy, rx, ry) {
  const kx = rx * KAPPA;
  const ky = ry * KAPPA;
  return [
    ['m', cx + rx, cy],
    ['c', cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry],
    ['c', cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy],
    ['c', cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry],
    ['c', cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy],
    ['h'],
  ];
}

/** An open arrow head: barb – tip – barb, the barbs at ± 0.85 π from the line's direction. */
export function arrowHead(a) {
  const len = Math.max(7, 3.5 * (a.width || SHAPE_W));
  const ang = Math.atan2(a.y2 - a.y1, a.x2 - a.x1);
  const barb = (turn) => [a.x2 + len * Math.cos(ang + turn), a.y2 + len * Math.sin(ang + turn)];
  const [bx1, by1] = barb(0.85 * Math.PI);
  const [bx2, by2] = barb(-0.85 * Math.PI);
  return [['m', bx1, by1], ['l', a.x2, a.y2], ['l', bx2, by2]];
}

/** Every coordinate pair of a path (control points included). */
export function segPoints(segs) {
  const pts = [];
  for (const s of segs) for (let k = 1; k + 1 < s.length; k += 2) pts.push({ x: s[k], y: s[k + 1] });
  return pts;
}

/** The extent {x0, y0, x1, y1} of points, grown by `grow` on every side. */
export function extentOf(pts, grow = 0) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const p of pts) {
    x0 = Math.min(x0, p.x);
    y0 = Math.min(y0, p.y);
    x1 = Math.max(x1, p.x);
    y1 = Math.max(y1, p.y);
  }
  return { x0: x0 - grow, y0: y0 - grow, x1: x1 + grow, y1: y1 + grow };
}

/**
 * The second end of a shape being drawn with Shift held: a square or circle (both offsets take
 * the larger magnitude, each keeping its sign, zero counting as positive), or a line snapped to
 * the nearest multiple of 45° with its length kept.
 */
export function constrainEnd(kind, x1, y1, x2, y2) {
  const dx = x2 - x1;
  const dy = y2 - y1;
  if (kind === 'rect' || kind === 'ellipse') {
    const m = Math.max(Math.abs(dx), Math.abs(dy));
    return { x: x1 + (dx < 0 ? -m : m), y: y1 + (dy < 0 ? -m : m) };
  }
  const len = Math.hypot(dx, dy);
  const ang = Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) * (Math.PI / 4);
  return { x: x1 + len * Math.cos(ang), y: y1 + len * Math.sin(ang) };
}

/** Moves a drawn comment (stroke points or shape ends) by (dx, dy), unclamped. */
export function shiftDrawn(a, dx, dy) {
  if (a.type === 'stroke') {
    for (const p of a.pts) {
      p.x += dx;
      p.y += dy;
    }
  } else if (a.type === 'shape') {
    a.x1 += dx;
    a.y1 += dy;
    a.x2 += dx;
    a.y2 += dy;
  }
}

/**
 * Where a comment lies on the page, independent of how the page is shown: the user-space points
 * that place it (`map` takes a displayed point to user space, as a page mapping does) with what
 * sizes its drawing, rounded to hundredths. Equal keys before and after a reload mean the comment
 * was neither moved nor resized, whatever the page's rotation or crop.
 */
export function placementKey(map, a) {
  const pts = [];
  for (const [x, y] of placingPoints(a)) {
    const p = map(x, y);
    pts.push(Math.round(p.x * 100) / 100, Math.round(p.y * 100) / 100);
  }
  const sized = { text: [a.text, a.size], stroke: [a.width, a.starts], shape: [a.kind, a.width], stamp: [a.w, a.h] }[a.type] || [];
  return JSON.stringify([a.type, a.mark || '', ...sized, pts]);
}

/** The displayed points [x, y] that place a comment: a mark's quads, a stroke's points, a
 *  shape's ends, else its corner. */
export function placingPoints(a) {
  if (a.type === 'highlight') {
    return a.rects.flatMap((r) => {
      const q = quadOf(r);
      return [[q[0], q[1]], [q[2], q[3]], [q[4], q[5]], [q[6], q[7]]];
    });
  }
  if (a.type === 'stroke') return a.pts.map((p) => [p.x, p.y]);
  if (a.type === 'shape') return [[a.x1, a.y1], [a.x2, a.y2]];
  return [[a.x, a.y]];
}
