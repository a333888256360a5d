// One SVG page as the parts of its PDF content: operators, and text items that are written
// once the run's fonts are embedded. Elements are drawn in document order in the page's pixel
// space (y down); what the page contract leaves out is skipped, and work per page is bounded.
import { popGraphicsState, pushGraphicsState } from 'pdf-lib';
import {
  alphaStateOp, clipToPathOps, fillColorOp, matrixOp, outlineOps, pdfNum, shapePaintOp, strokeStyleOps,
} from './content.js';
import { elementPaint, isHidden, numAttr, urlRef } from './paint.js';
import { decodeDataUrl, parseDataUrl } from '../data-url.js';
import { isSvgMime, parseAspect, placePictureOps } from './pictures.js';
import { SHAPES, shapeSegments } from './shapes.js';
import { textParts } from './text.js';
import { svgNumbers, parseTransform } from './transform.js';
import { SvgRefused, parseXml } from './xml.js';

// Elements that hold definitions or nothing drawable; their subtrees are never walked.
const SKIPPED = new Set(['defs', 'clipPath', 'linearGradient', 'radialGradient', 'stop', 'filter', 'mask',
  'pattern', 'symbol', 'style', 'title', 'desc', 'metadata', 'script']);
const CONTAINERS = new Set(['g', 'a', 'switch']);

// Elements drawn per page, counting every drawing of a shared SVG picture: past this a page is
// refused (pictures nested inside pictures could otherwise multiply the work without end).
const ELEMENT_BUDGET = 2000000;
// SVG pictures inside SVG pictures: deeper ones are not drawn.
const PICTURE_DEPTH = 8;

const NO_PAGE_PICTURE = 'the editor returned no page picture';

/** Page size in CSS pixels: width and height, else the viewBox's, else A4. */
function pageSize(root) {
  const vb = svgNumbers(root.attrs.viewBox);
  const dim = (attr, vbIndex, fallback) => {
    const v = parseFloat(root.attrs[attr]);
    if (v > 0) return v;
    return vb.length === 4 && vb[vbIndex] > 0 ? vb[vbIndex] : fallback;
  };
  return { w: dim('width', 2, 595), h: dim('height', 3, 842) };
}

/** False for a matrix that flattens everything (or holds numbers that are not finite). */
const invertible = (m) => m.every(Number.isFinite) && Math.abs(m[0] * m[3] - m[1] * m[2]) > 0;

/**
 * The clip an element's `clip-path` asks for: null for none (or an unresolvable reference),
 * else the outline of the referenced element's shape children, each through its own
 * transform (an empty outline clips everything away).
 */
function clipSegmentsOf(el, doc) {
  const id = urlRef(el.attrs['clip-path']);
  const target = id ? doc.byId(id) : null;
  if (!target) return null;
  const shapes = target.children.filter((c) => typeof c !== 'string' && SHAPES.has(c.name));
  if (!shapes.length) return null;
  return shapes.map((s) => {
    const m = 'transform' in s.attrs ? parseTransform(s.attrs.transform) : null;
    return { segments: shapeSegments(s), m };
  });
}

function clipOperators(clipShapes) {
  const ops = [];
  for (const { segments, m } of clipShapes) ops.push(...outlineOps(segments, m));
  return ops.length ? [...ops, ...clipToPathOps()] : null;
}

/**
 * The walk of one document (a page or an SVG picture inside it). It runs without waiting:
 * what needs a font or a picture embedding leaves a slot in the output, filled in document
 * order once the walk is done (see `fillSlots`).
 */
class Walk {
  constructor(run, doc, out, budget, pictureDepth, slots) {
    this.run = run;
    this.doc = doc;
    this.byId = doc.byId;
    this.out = out;
    this.budget = budget;
    this.pictureDepth = pictureDepth;
    this.slots = slots;
  }

  later(make) {
    const slot = { slot: true, make, parts: [] };
    this.slots.push(slot);
    this.out.push(slot);
  }

  children(el, opacity) {
    for (const child of el.children) if (typeof child !== 'string') this.element(child, opacity);
  }

  element(el, inheritedOpacity) {
    if (SKIPPED.has(el.name) || el.name.startsWith('fe') || isHidden(el)) return;
    if (--this.budget.left < 0) {
      throw new SvgRefused(`its picture has more than ${ELEMENT_BUDGET} elements to draw`);
    }
    const own = el.attrs.opacity === undefined ? 1 : parseFloat(el.attrs.opacity);
    const opacity = inheritedOpacity * (Number.isFinite(own) ? Math.min(1, Math.max(0, own)) : 1);
    const m = el.attrs.transform === undefined ? null : parseTransform(el.attrs.transform);
    if (m && !invertible(m)) return; // flattened to nothing, as on screen
    const clipShapes = el.attrs['clip-path'] === undefined ? null : clipSegmentsOf(el, this.doc);
    const clip = clipShapes && clipOperators(clipShapes);
    if (clipShapes && !clip) return; // clipped away entirely
    const wrap = !!(m || clip || el.name === 'svg');
    if (wrap) {
      this.out.push(pushGraphicsState());
      if (m) this.out.push(matrixOp(m));
      if (clip) this.out.push(...clip);
    }
    this.draw(el, opacity);
    if (wrap) this.out.push(popGraphicsState());
  }

  draw(el, opacity) {
    if (CONTAINERS.has(el.name)) this.children(el, opacity);
    else if (el.name === 'svg') this.viewport(el, opacity);
    else if (el.name === 'text') this.later(() => textParts(el, this, opacity));
    else if (el.name === 'image') this.image(el, opacity);
    else if (SHAPES.has(el.name)) this.shape(el, opacity);
  }

  shape(el, opacity) {
    const paint = elementPaint(el, opacity, this.byId);
    const filling = !!paint.fill && el.name !== 'line';
    const stroking = !!paint.stroke && paint.width > 0;
    if (!filling && !stroking) return;
    const segments = shapeSegments(el);
    if (!segments.length) return;
    this.out.push(pushGraphicsState());
    if (filling) this.out.push(fillColorOp(paint.fill));
    if (stroking) this.out.push(...strokeStyleOps(paint));
    if ((filling && paint.fillAlpha < 1) || (stroking && paint.strokeAlpha < 1)) {
      this.out.push(alphaStateOp(this.run.alphaState(filling ? paint.fillAlpha : 1, stroking ? paint.strokeAlpha : 1)));
    }
    this.out.push(...outlineOps(segments), shapePaintOp(filling, stroking, paint.evenOdd), popGraphicsState());
  }

  /**
   * A nested viewport (an `svg` element, or the root of an SVG picture given the picture's box):
   * clipped to its box, its viewBox mapped into the box, then its children.
   */
  viewport(el, opacity, box = null) {
    const { x, y, w, h } = box || {
      x: numAttr(el, 'x'), y: numAttr(el, 'y'), w: numAttr(el, 'width'), h: numAttr(el, 'height'),
    };
    if (w > 0 && h > 0) this.out.push(...outlineOps([['R', x, y, w, h]]), ...clipToPathOps());
    const vb = svgNumbers(el.attrs.viewBox);
    if (vb.length === 4 && vb[2] > 0 && vb[3] > 0) {
      if (!(w > 0 && h > 0)) return; // a viewBox mapped into no box shows nothing
      const aspect = parseAspect(el.attrs.preserveAspectRatio ?? box?.aspect);
      let [sx, sy, tx, ty] = [w / vb[2], h / vb[3], x, y];
      if (!aspect.none) {
        sx = sy = aspect.slice ? Math.max(sx, sy) : Math.min(sx, sy);
        tx = x + (w - vb[2] * sx) * aspect.ax;
        ty = y + (h - vb[3] * sy) * aspect.ay;
      }
      this.out.push(matrixOp([sx, 0, 0, sy, tx - vb[0] * sx, ty - vb[1] * sy]));
    } else if (x || y) {
      this.out.push(matrixOp([1, 0, 0, 1, x, y]));
    }
    this.children(el, opacity);
  }

  image(el, opacity) {
    const href = el.attrs.href ?? el.attrs['xlink:href'];
    const box = { x: numAttr(el, 'x'), y: numAttr(el, 'y'), w: numAttr(el, 'width'), h: numAttr(el, 'height') };
    const parsed = parseDataUrl(href);
    if (!parsed || !(box.w > 0 && box.h > 0)) return; // only data URLs: nothing is fetched
    if (isSvgMime(parsed.mime)) {
      this.svgPicture(href, parsed, { ...box, aspect: el.attrs.preserveAspectRatio }, opacity);
      return;
    }
    const aspect = parseAspect(el.attrs.preserveAspectRatio);
    this.later(async () => {
      const picture = await this.run.pictures.get(href, parsed);
      if (!picture) return [];
      const alpha = opacity < 1 ? this.run.alphaState(opacity, opacity) : null;
      return placePictureOps(picture, box, aspect, alpha);
    });
  }

  /** An SVG picture drawn as vectors; one that cannot be read or is refused is left out. */
  svgPicture(href, parsed, box, opacity) {
    if (this.pictureDepth >= PICTURE_DEPTH) return;
    const doc = this.run.svgPicture(href, parsed);
    if (!doc || doc.root.name !== 'svg') return;
    this.out.push(pushGraphicsState());
    new Walk(this.run, doc, this.out, this.budget, this.pictureDepth + 1, this.slots).viewport(doc.root, opacity, box);
    this.out.push(popGraphicsState());
  }
}

/** Fills the walk's slots one after another, in document order, and flattens the output. */
async function fillSlots(out, slots) {
  for (const slot of slots) slot.parts = await slot.make();
  return slots.length ? out.flatMap((part) => (part.slot ? part.parts : [part])) : out;
}

/** Parsed SVG pictures of a run, once per data URL; null for one that cannot be read. */
export function svgPictureCache() {
  const cache = new Map();
  return (href, parsed) => {
    if (!cache.has(href)) {
      let doc = null;
      try {
        doc = parseXml(new TextDecoder().decode(decodeDataUrl(parsed)));
      } catch {
        doc = null; // not well-formed, refused, or bad base64: the picture is left out
      }
      cache.set(href, doc);
    }
    return cache.get(href);
  };
}

/**
 * Converts one page's SVG text: {w, h, parts}. Throws "the editor returned no page picture"
 * when the text is not an SVG document, and SvgRefused for a page it will not draw.
 */
export async function convertPage(svgText, run) {
  let doc;
  try {
    doc = parseXml(svgText);
  } catch (err) {
    if (err instanceof SvgRefused && !/not well-formed/.test(err.message)) throw err;
    throw new Error(NO_PAGE_PICTURE);
  }
  if (doc.root.name !== 'svg') throw new Error(NO_PAGE_PICTURE);
  const { w, h } = pageSize(doc.root);
  // From here on the content is written in pixels with y pointing down.
  const out = [matrixOp([0.75, 0, 0, -0.75, 0, pdfNum(h * 0.75)])];
  const slots = [];
  new Walk(run, doc, out, { left: ELEMENT_BUDGET }, 0, slots).children(doc.root, 1);
  return { w, h, parts: await fillSlots(out, slots) };
}
