// Mappings between a page's displayed space (points, origin at the top-left corner of the crop
// box as shown after the page's rotation, y downwards) and PDF user space. Every writer and
// reader of comments, decorations and recognised text goes through these, so that what is placed
// on a cropped or rotated page lands where it was seen.

/** A function from a displayed point (dx, dy) to PDF user space {x, y}. */
export function pdfMapper(rot, W, H, x0 = 0, y0 = 0) {
  switch (rot) {
    case 90:
      return (dx, dy) => ({ x: x0 + dy, y: y0 + dx });
    case 180:
      return (dx, dy) => ({ x: x0 + W - dx, y: y0 + dy });
    case 270:
      return (dx, dy) => ({ x: x0 + W - dy, y: y0 + H - dx });
    default:
      return (dx, dy) => ({ x: x0 + dx, y: y0 + H - dy });
  }
}

/** A rotation in degrees brought into 0 … 359 (−90 is 270, 450 is 90). */
export function normRotation(angle) {
  return ((Math.round(Number(angle) || 0) % 360) + 360) % 360;
}

/** The mapping of a pdf-lib page: its rotation and the box the renderer shows (the crop box). */
export function pageMap(page) {
  const rot = normRotation(page.getRotation().angle);
  const box = page.getCropBox();
  return { rot, W: box.width, H: box.height, x0: box.x, y0: box.y, map: pdfMapper(rot, box.width, box.height, box.x, box.y) };
}

/** `pageMap` plus the displayed width and height. */
export function pageGeom(page) {
  const m = pageMap(page);
  const turned = m.rot === 90 || m.rot === 270;
  return { ...m, DW: turned ? m.H : m.W, DH: turned ? m.W : m.H };
}

/** The affine matrix [a, b, c, d, e, f] (PDF convention) of a mapping. */
export function affineOf(map) {
  const o = map(0, 0);
  const ex = map(1, 0);
  const ey = map(0, 1);
  return [ex.x - o.x, ex.y - o.y, ey.x - o.x, ey.y - o.y, o.x, o.y];
}

/** The inverse of a mapping: PDF user space (u, v) to displayed space {x, y}. */
export function unmapperOf(map) {
  const [a, b, c, d, e, f] = affineOf(map);
  const det = a * d - b * c;
  return (u, v) => {
    const x = u - e;
    const y = v - f;
    return { x: (d * x - c * y) / det, y: (-b * x + a * y) / det };
  };
}

/** A transform `m` followed by the transform `vp` (both PDF affine): a renderer text item's
 *  transform taken into a viewport's space. */
export function combineTransform(vp, m) {
  return [
    vp[0] * m[0] + vp[2] * m[1], vp[1] * m[0] + vp[3] * m[1],
    vp[0] * m[2] + vp[2] * m[3], vp[1] * m[2] + vp[3] * m[3],
    vp[0] * m[4] + vp[2] * m[5] + vp[4], vp[1] * m[4] + vp[3] * m[5] + vp[5],
  ];
}

/** The displayed box {x, y, w, h} of a PDF rectangle [x1, y1, x2, y2], through a renderer
 *  viewport (its rotation and crop applied). */
export function viewportBox(rect, viewport) {
  const [x1, y1, x2, y2] = viewport.convertToViewportRectangle(rect);
  return { x: Math.min(x1, x2), y: Math.min(y1, y2), w: Math.abs(x2 - x1), h: Math.abs(y2 - y1) };
}
