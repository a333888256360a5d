// Styling of SVG page elements: presentation attributes only (a `style` attribute is not read),
// inherited ones looked up the ancestor chain, colours as RGB in 0…1, and the paint of an
// element (fill, stroke, their alphas, line settings).

import { CSS_COLORS } from './css-colors.js';

// The names page producers use, with the exact values they rely on; other CSS keywords come
// from the CSS table.
const NAMED = {
  black: [0, 0, 0], white: [1, 1, 1], red: [1, 0, 0], green: [0, 0.5, 0], blue: [0, 0, 1],
  gray: [0.5, 0.5, 0.5], grey: [0.5, 0.5, 0.5], yellow: [1, 1, 0], silver: [0.75, 0.75, 0.75],
  navy: [0, 0, 0.5],
};

/** The element's own attribute, "inherit" counting as absent. */
function ownAttr(el, name) {
  const v = el.attrs[name];
  return v === undefined || v.trim() === 'inherit' ? undefined : v;
}

/** An inheritable attribute: the element's, else the nearest ancestor's. */
export function inherited(el, name) {
  for (let e = el; e; e = e.parent) {
    const v = ownAttr(e, name);
    if (v !== undefined) return v;
  }
  return undefined;
}

/** A number attribute of the element itself; missing or unreadable values give `fallback`. */
export function numAttr(el, name, fallback = 0) {
  const v = parseFloat(el.attrs[name]);
  return Number.isFinite(v) ? v : fallback;
}

function channel(text) {
  const t = text.trim();
  const v = parseFloat(t);
  if (!Number.isFinite(v)) return 0;
  const byte = t.endsWith('%') ? v * 2.55 : v;
  return Math.min(1, Math.max(0, byte / 255));
}

/**
 * A plain colour value as [r, g, b], or null for "none", "transparent" and empty. Values that
 * cannot be read are black.
 */
function parseColor(value) {
  const v = String(value ?? '').trim().toLowerCase();
  if (!v || v === 'none' || v === 'transparent') return null;
  if (v[0] === '#') {
    const hex = v.slice(1);
    if (/^[0-9a-f]{3}$/.test(hex)) return [...hex].map((h) => parseInt(h + h, 16) / 255);
    if (/^[0-9a-f]{6}/.test(hex)) return [0, 2, 4].map((k) => parseInt(hex.slice(k, k + 2), 16) / 255);
    return [0, 0, 0];
  }
  const fn = /^rgba?\(([^)]*)\)/.exec(v);
  if (fn) {
    const parts = fn[1].split(/[\s,/]+/).filter(Boolean);
    return [0, 1, 2].map((k) => (parts[k] === undefined ? 0 : channel(parts[k])));
  }
  if (NAMED[v]) return NAMED[v];
  const css = CSS_COLORS[v];
  return css ? css.map((c) => c / 255) : [0, 0, 0];
}

/** A stop's colour: its attribute, else `stop-color:` from its style. */
function stopColor(stop) {
  const attr = stop.attrs['stop-color'];
  if (attr !== undefined) return attr;
  const m = /(?:^|;)\s*stop-color\s*:\s*([^;]+)/i.exec(stop.attrs.style || '');
  return m ? m[1] : undefined;
}

/**
 * A gradient painted as the plain average of its stops (a stop that cannot be read counts as
 * black); null without stops.
 */
function gradientAverage(gradient) {
  const stops = gradient.children.filter((c) => typeof c !== 'string' && c.name === 'stop');
  if (!stops.length) return null;
  const sum = [0, 0, 0];
  for (const stop of stops) {
    const rgb = parseColor(stopColor(stop)) || [0, 0, 0];
    for (let k = 0; k < 3; k++) sum[k] += rgb[k];
  }
  return sum.map((s) => s / stops.length);
}

const URL_REF = /^url\(\s*['"]?#([^'")]+)['"]?\s*\)\s*(.*)$/;

/** The id an attribute value references with url(#id), or null. */
export function urlRef(value) {
  const m = URL_REF.exec(String(value ?? '').trim());
  return m ? m[1] : null;
}

/**
 * A paint value as [r, g, b] or null (nothing painted). url(#id) of a gradient paints its
 * average; a reference to anything else (a pattern, a missing id) paints its fallback colour
 * when one follows, else nothing, as a screen shows it.
 */
function resolvePaint(value, byId) {
  const m = URL_REF.exec(String(value ?? '').trim());
  if (!m) return parseColor(value);
  const target = byId(m[1]);
  if (target && (target.name === 'linearGradient' || target.name === 'radialGradient')) return gradientAverage(target);
  return m[2] ? parseColor(m[2]) : null;
}

const clamp01 = (v) => Math.min(1, Math.max(0, v));

function opacityOf(el, name) {
  const v = parseFloat(inherited(el, name));
  return Number.isFinite(v) ? clamp01(v) : 1;
}

/** The paint of an element under the walked `opacity`. */
export function elementPaint(el, opacity, byId) {
  const fillValue = inherited(el, 'fill');
  const fill = fillValue === undefined ? [0, 0, 0] : resolvePaint(fillValue, byId);
  const stroke = resolvePaint(inherited(el, 'stroke'), byId);
  const width = parseFloat(inherited(el, 'stroke-width'));
  const dash = String(inherited(el, 'stroke-dasharray') ?? 'none').trim();
  const entries = dash === 'none' ? [] : dash.split(/[\s,]+/).map(Number).filter((v) => Number.isFinite(v) && v >= 0);
  return {
    fill,
    stroke,
    fillAlpha: clamp01(opacityOf(el, 'fill-opacity') * opacity),
    strokeAlpha: clamp01(opacityOf(el, 'stroke-opacity') * opacity),
    width: Number.isFinite(width) ? width : 1,
    // A pattern of nothing but gaps is no pattern: PDF readers reject an all-zero array.
    dash: entries.some((v) => v > 0) ? entries : [],
    cap: { round: 1, square: 2 }[String(inherited(el, 'stroke-linecap')).trim()] ?? 0,
    join: { round: 1, bevel: 2 }[String(inherited(el, 'stroke-linejoin')).trim()] ?? 0,
    evenOdd: String(inherited(el, 'fill-rule')).trim() === 'evenodd',
  };
}

/** True when the element's own display or visibility hides it and its subtree. */
export function isHidden(el) {
  const { display, visibility } = el.attrs;
  return (display !== undefined && display.trim() === 'none') || (visibility !== undefined && visibility.trim() === 'hidden');
}
