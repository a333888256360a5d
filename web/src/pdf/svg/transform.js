// SVG transform lists as affine matrices [a, b, c, d, e, f] (x' = a·x + c·y + e,
// y' = b·x + d·y + f), the convention PDF's `cm` uses too.

const IDENTITY = Object.freeze([1, 0, 0, 1, 0, 0]);

/** m · n: n applied first, then m (the order of a transform list read left to right). */
export function multiply(m, n) {
  return [
    m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3], m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

export function applyToPoint(m, x, y) {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

/** Every number in a text (signs, decimals and exponents), non-numbers skipped. */
export function svgNumbers(text) {
  const out = [];
  const re = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g;
  for (let m; (m = re.exec(String(text || '')));) out.push(Number(m[0]));
  return out;
}

const rad = (deg) => (deg * Math.PI) / 180;

function functionMatrix(name, a) {
  switch (name) {
    case 'matrix':
      return a.length >= 6 ? a.slice(0, 6) : null;
    case 'translate':
      return a.length ? [1, 0, 0, 1, a[0], a[1] ?? 0] : null;
    case 'scale':
      return a.length ? [a[0], 0, 0, a[1] ?? a[0], 0, 0] : null;
    case 'rotate': {
      if (!a.length) return null;
      const cos = Math.cos(rad(a[0]));
      const sin = Math.sin(rad(a[0]));
      const turn = [cos, sin, -sin, cos, 0, 0];
      if (a.length < 3) return turn;
      // About a centre: translate(cx, cy) rotate(θ) translate(−cx, −cy).
      return multiply(multiply([1, 0, 0, 1, a[1], a[2]], turn), [1, 0, 0, 1, -a[1], -a[2]]);
    }
    case 'skewX':
      return a.length ? [1, 0, Math.tan(rad(a[0])), 1, 0, 0] : null;
    case 'skewY':
      return a.length ? [1, Math.tan(rad(a[0])), 0, 1, 0, 0] : null;
    default:
      return null; // unknown functions are ignored
  }
}

/** The matrix of a `transform` attribute; functions multiplied left to right. */
export function parseTransform(text) {
  let m = IDENTITY;
  const re = /([A-Za-z]+)\s*\(([^)]*)\)/g;
  for (let f; (f = re.exec(String(text || '')));) {
    const fm = functionMatrix(f[1], svgNumbers(f[2]));
    if (fm) m = multiply(m, fm);
  }
  return m;
}
