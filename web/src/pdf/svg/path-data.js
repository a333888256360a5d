// SVG path data and shapes as outlines of absolute segments:
// ['M', x, y], ['L', x, y], ['C', x1, y1, x2, y2, x, y], ['Z'] and ['R', x, y, w, h] (a plain
// rectangle, which PDF draws with one `re`).

/** A cursor over path data: single-letter commands, numbers, and arc flags read as one digit. */
function pathReader(d) {
  const s = String(d || '');
  let i = 0;
  const number = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/y;
  const skipSeparators = () => {
    while (i < s.length && (s[i] === ',' || s[i] === ' ' || s[i] === '\t' || s[i] === '\n' || s[i] === '\r')) i++;
  };
  return {
    done: () => { skipSeparators(); return i >= s.length; },
    /** The next letter, or '' when a number comes next. */
    letter() {
      skipSeparators();
      const c = s[i];
      return c && /[A-Za-z]/.test(c) ? (i++, c) : '';
    },
    peekNumber() {
      skipSeparators();
      number.lastIndex = i;
      return number.test(s);
    },
    number() {
      skipSeparators();
      number.lastIndex = i;
      const m = number.exec(s);
      if (!m) return null;
      i = number.lastIndex;
      return Number(m[0]);
    },
    flag() {
      skipSeparators();
      const c = s[i];
      if (c !== '0' && c !== '1') return null;
      i++;
      return c === '1';
    },
    /** Skips one character that is neither a command nor a number. */
    skip() { i++; },
  };
}

const ARGS = { M: 2, L: 2, H: 1, V: 1, C: 6, S: 4, Q: 4, T: 2, A: 7, Z: 0 };

/**
 * An elliptical arc from (x1, y1) to (x2, y2) as cubic segments, by the endpoint-to-centre
 * conversion: radii made positive and scaled up when too small, the sweep cut into pieces of at
 * most a quarter turn, each a cubic with control distance 4/3·tan(piece / 4).
 */
function arcToCubics(x1, y1, rxIn, ryIn, angleDeg, largeArc, sweep, x2, y2) {
  if (x1 === x2 && y1 === y2) return [];
  let rx = Math.abs(rxIn);
  let ry = Math.abs(ryIn);
  if (!rx || !ry) return [['C', x1, y1, x2, y2, x2, y2]];
  const phi = (angleDeg * Math.PI) / 180;
  const cos = Math.cos(phi);
  const sin = Math.sin(phi);
  const dx = (x1 - x2) / 2;
  const dy = (y1 - y2) / 2;
  const x1p = cos * dx + sin * dy;
  const y1p = -sin * dx + cos * dy;
  const lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    rx *= Math.sqrt(lambda);
    ry *= Math.sqrt(lambda);
  }
  const pdfNum = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  let coef = Math.sqrt(Math.max(0, pdfNum / den));
  if (largeArc === sweep) coef = -coef;
  const cxp = (coef * rx * y1p) / ry;
  const cyp = (-coef * ry * x1p) / rx;
  const cx = cos * cxp - sin * cyp + (x1 + x2) / 2;
  const cy = sin * cxp + cos * cyp + (y1 + y2) / 2;
  const angle = (ux, uy, vx, vy) => {
    const a = Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    return a;
  };
  const theta1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  let delta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  if (!sweep && delta > 0) delta -= 2 * Math.PI;
  else if (sweep && delta < 0) delta += 2 * Math.PI;
  const pieces = Math.max(1, Math.ceil(Math.abs(delta) / (Math.PI / 2) - 1e-9));
  const step = delta / pieces;
  const k = (4 / 3) * Math.tan(step / 4);
  // A point and its tangent on the ellipse, rotated into place.
  const at = (t) => {
    const ct = Math.cos(t);
    const st = Math.sin(t);
    return {
      x: cx + rx * ct * cos - ry * st * sin, y: cy + rx * ct * sin + ry * st * cos,
      dx: -rx * st * cos - ry * ct * sin, dy: -rx * st * sin + ry * ct * cos,
    };
  };
  const out = [];
  let p = at(theta1);
  for (let n = 1; n <= pieces; n++) {
    const q = at(theta1 + step * n);
    const end = n === pieces ? { x: x2, y: y2 } : q;
    out.push(['C', p.x + k * p.dx, p.y + k * p.dy, q.x - k * q.dx, q.y - k * q.dy, end.x, end.y]);
    p = q;
  }
  return out;
}

/** Path data (`d`) as absolute segments. Malformed data draws what came before the fault. */
export function parsePathData(d) {
  const r = pathReader(d);
  const out = [];
  let cmd = '';
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  let lastCubic = null; // absolute second control point of the previous C or S
  let lastQuad = null; // absolute control point of the previous Q or T
  let closed = false;

  const moveTo = (nx, ny) => {
    out.push(['M', nx, ny]);
    x = startX = nx;
    y = startY = ny;
    closed = false;
  };
  // After a close, a drawing command starts a new subpath at the old start point.
  const ensureStart = () => {
    if (closed) { out.push(['M', x, y]); closed = false; }
  };
  const cubic = (x1, y1, x2, y2, nx, ny) => {
    ensureStart();
    out.push(['C', x1, y1, x2, y2, nx, ny]);
    x = nx;
    y = ny;
  };
  const quad = (qx, qy, nx, ny) => {
    cubic(x + (2 / 3) * (qx - x), y + (2 / 3) * (qy - y), nx + (2 / 3) * (qx - nx), ny + (2 / 3) * (qy - ny), nx, ny);
    lastQuad = [qx, qy];
  };

  while (!r.done()) {
    const letter = r.letter();
    if (letter) {
      const upper = letter.toUpperCase();
      if (!(upper in ARGS)) { cmd = ''; continue; }
      cmd = letter;
      if (upper === 'Z') {
        if (out.length) out.push(['Z']);
        x = startX;
        y = startY;
        closed = true;
        lastCubic = lastQuad = null;
        cmd = '';
        continue;
      }
    } else if (!cmd) {
      if (r.number() === null) r.skip(); // numbers before the first command are ignored
      continue;
    }
    const upper = cmd.toUpperCase();
    const rel = cmd !== upper;
    const ox = rel ? x : 0;
    const oy = rel ? y : 0;
    const args = [];
    for (let k = 0; k < ARGS[upper]; k++) {
      const v = upper === 'A' && (k === 3 || k === 4) ? r.flag() : r.number();
      if (v === null) return out;
      args.push(v);
    }
    const prevCubic = lastCubic;
    const prevQuad = lastQuad;
    lastCubic = lastQuad = null;
    switch (upper) {
      case 'M':
        moveTo(ox + args[0], oy + args[1]);
        cmd = rel ? 'l' : 'L'; // pairs after a move are line-tos
        break;
      case 'L':
        ensureStart();
        x = ox + args[0];
        y = oy + args[1];
        out.push(['L', x, y]);
        break;
      case 'H':
        ensureStart();
        x = ox + args[0];
        out.push(['L', x, y]);
        break;
      case 'V':
        ensureStart();
        y = oy + args[0];
        out.push(['L', x, y]);
        break;
      case 'C':
        cubic(ox + args[0], oy + args[1], ox + args[2], oy + args[3], ox + args[4], oy + args[5]);
        lastCubic = [ox + args[2], oy + args[3]];
        break;
      case 'S': {
        const [x1, y1] = prevCubic ? [2 * x - prevCubic[0], 2 * y - prevCubic[1]] : [x, y];
        cubic(x1, y1, ox + args[0], oy + args[1], ox + args[2], oy + args[3]);
        lastCubic = [ox + args[0], oy + args[1]];
        break;
      }
      case 'Q':
        quad(ox + args[0], oy + args[1], ox + args[2], oy + args[3]);
        break;
      case 'T': {
        const [qx, qy] = prevQuad ? [2 * x - prevQuad[0], 2 * y - prevQuad[1]] : [x, y];
        quad(qx, qy, ox + args[0], oy + args[1]);
        break;
      }
      case 'A': {
        ensureStart();
        const nx = ox + args[5];
        const ny = oy + args[6];
        out.push(...arcToCubics(x, y, args[0], args[1], args[2], args[3], args[4], nx, ny));
        x = nx;
        y = ny;
        break;
      }
      default:
        break;
    }
  }
  return out;
}

/** A closed ellipse outline: two half arcs from (cx − rx, cy) through (cx + rx, cy) and back. */
export function ellipseSegments(cx, cy, rx, ry) {
  return [
    ['M', cx - rx, cy],
    ...arcToCubics(cx - rx, cy, rx, ry, 0, false, true, cx + rx, cy),
    ...arcToCubics(cx + rx, cy, rx, ry, 0, false, true, cx - rx, cy),
    ['Z'],
  ];
}

/** A rectangle with rounded corners, clockwise from (x + rx, y). */
export function roundRectSegments(x, y, w, h, rx, ry) {
  const arc = (x1, y1, x2, y2) => arcToCubics(x1, y1, rx, ry, 0, false, true, x2, y2);
  return [
    ['M', x + rx, y],
    ['L', x + w - rx, y], ...arc(x + w - rx, y, x + w, y + ry),
    ['L', x + w, y + h - ry], ...arc(x + w, y + h - ry, x + w - rx, y + h),
    ['L', x + rx, y + h], ...arc(x + rx, y + h, x, y + h - ry),
    ['L', x, y + ry], ...arc(x, y + ry, x + rx, y),
    ['Z'],
  ];
}
