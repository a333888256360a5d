// A strict, small XML reader for SVG pages, with no DOM so it runs the same in Node and in the
// page. Pages come from converters that read users' documents, and SVG pictures inside those
// documents arrive as they were stored, so the reader assumes hostile input: work is linear in
// the text, nesting and element counts are capped, entity expansion is budgeted and never
// refers to other entities, and nothing outside the text is ever read (external entities and
// DTDs are not fetched).

// Caps that no real page comes near; past them a page is refused rather than drawn slowly.
export const XML_LIMITS = Object.freeze({
  depth: 256, // element nesting; also bounds the recursion of everything that walks the tree
  elements: 500000,
  expansion: 1000000, // characters produced by declared entities, per document
});

/** A page or picture the reader will not draw, with a message meant for the user. */
export class SvgRefused extends Error {}

const PREDEFINED = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
const NAME_END = /[\s/>=]/;

function notWellFormed(text, at, what) {
  const line = text.slice(0, at).split('\n').length;
  return new SvgRefused(`the page picture is not well-formed XML (${what} on line ${line})`);
}

/** An element: `name` without namespace prefix, `attrs` by qualified name, children in order. */
function element(name, parent) {
  return { name: name.slice(name.indexOf(':') + 1), attrs: Object.create(null), children: [], parent };
}

/**
 * Entities declared in a DOCTYPE's internal subset: name → replacement text for internal ones,
 * null for external ones (which are never fetched, so their references expand to nothing).
 * A value that refers to other entities or holds markup is refused: that is how expansion
 * bombs are built, and no drawing needs it.
 */
function readEntityDeclarations(subset) {
  const entities = new Map();
  const decl = /<!ENTITY\s+(%\s+)?([^\s"'>]+)\s+(?:(SYSTEM|PUBLIC)\b[^>]*|"([^"]*)"|'([^']*)')\s*>/g;
  for (let m; (m = decl.exec(subset));) {
    if (m[1]) continue; // parameter entities only matter to validation
    const value = m[3] ? null : (m[4] ?? m[5]);
    if (value !== null && /[&<%]/.test(value)) {
      throw new SvgRefused('the page picture declares entities built from other entities or markup, which are not read');
    }
    if (!entities.has(m[2])) entities.set(m[2], value);
  }
  return entities;
}

/**
 * Parses `text` into a tree: `{ root, byId }`. `byId(id)` finds the first element with that
 * `id`. Throws SvgRefused for text that is not well-formed or that passes the limits.
 */
export function parseXml(text, limits = XML_LIMITS) {
  const src = String(text);
  let at = src.charCodeAt(0) === 0xfeff ? 1 : 0;
  let entities = new Map();
  let expanded = 0;
  let count = 0;
  let root = null;
  const stack = [];
  const ids = new Map();

  const decode = (raw, start) => {
    if (raw.indexOf('&') < 0) return raw;
    return raw.replace(/&([^;&\s]*);?/g, (whole, name, offset) => {
      if (!whole.endsWith(';')) throw notWellFormed(src, start + offset, 'a bare "&"');
      if (name[0] === '#') {
        const code = name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
        const valid = /^#(x[0-9a-fA-F]+|[0-9]+)$/.test(name) && code > 0 && code <= 0x10ffff
          && !(code >= 0xd800 && code <= 0xdfff);
        if (!valid) throw notWellFormed(src, start + offset, `the character reference "${whole}"`);
        return String.fromCodePoint(code);
      }
      if (name in PREDEFINED) return PREDEFINED[name];
      if (!entities.has(name)) throw notWellFormed(src, start + offset, `the undeclared entity "${whole}"`);
      const value = entities.get(name) ?? '';
      expanded += value.length;
      if (expanded > limits.expansion) {
        throw new SvgRefused(`the page picture's entities expand beyond ${limits.expansion} characters`);
      }
      return value;
    });
  };

  const addText = (raw, start) => {
    const parent = stack[stack.length - 1];
    const value = decode(raw, start);
    if (parent) parent.children.push(value);
    else if (/\S/.test(value)) throw notWellFormed(src, start, 'text outside the root element');
  };

  const skipPast = (close, what) => {
    const end = src.indexOf(close, at);
    if (end < 0) throw notWellFormed(src, at, `an unclosed ${what}`);
    const body = src.slice(at, end);
    at = end + close.length;
    return body;
  };

  const readDoctype = () => {
    // The internal subset is the only part read; quoted strings may hold brackets.
    const start = at;
    let subset = '';
    let subsetStart = -1;
    let quote = '';
    for (; at < src.length; at++) {
      const c = src[at];
      if (quote) { if (c === quote) quote = ''; continue; }
      if (c === '"' || c === "'") quote = c;
      else if (c === '[' && subsetStart < 0) subsetStart = at + 1;
      else if (c === ']' && subsetStart >= 0 && !subset) subset = src.slice(subsetStart, at) || ' ';
      else if (c === '>' && (subsetStart < 0 || subset)) {
        at++;
        entities = readEntityDeclarations(subset);
        return;
      }
    }
    throw notWellFormed(src, start, 'an unclosed DOCTYPE');
  };

  const readAttributes = (el) => {
    for (;;) {
      while (at < src.length && /\s/.test(src[at])) at++;
      const c = src[at];
      if (c === '>' || c === '/' || at >= src.length) return;
      const nameStart = at;
      while (at < src.length && !NAME_END.test(src[at])) at++;
      const name = src.slice(nameStart, at);
      while (/\s/.test(src[at])) at++;
      if (!name || src[at] !== '=') throw notWellFormed(src, nameStart, 'an attribute without a value');
      at++;
      while (/\s/.test(src[at])) at++;
      const quote = src[at];
      if (quote !== '"' && quote !== "'") throw notWellFormed(src, at, 'an unquoted attribute');
      const end = src.indexOf(quote, at + 1);
      if (end < 0) throw notWellFormed(src, at, 'an unclosed attribute value');
      const raw = src.slice(at + 1, end);
      if (raw.indexOf('<') >= 0) throw notWellFormed(src, at, 'a "<" inside an attribute');
      if (name in el.attrs) throw notWellFormed(src, nameStart, `the repeated attribute "${name}"`);
      el.attrs[name] = decode(raw, at + 1).replace(/[\t\n\r]/g, ' ');
      at = end + 1;
    }
  };

  const openElement = () => {
    const nameStart = at;
    while (at < src.length && !NAME_END.test(src[at])) at++;
    const name = src.slice(nameStart, at);
    if (!name) throw notWellFormed(src, nameStart, 'a nameless element');
    if (!stack.length && root) throw notWellFormed(src, nameStart, 'a second root element');
    if (stack.length >= limits.depth) {
      throw new SvgRefused(`the page picture nests elements more than ${limits.depth} deep`);
    }
    if (++count > limits.elements) {
      throw new SvgRefused(`the page picture has more than ${limits.elements} elements`);
    }
    const parent = stack[stack.length - 1] || null;
    const el = element(name, parent);
    el.qname = name;
    readAttributes(el);
    if (parent) parent.children.push(el);
    else root = el;
    if ('id' in el.attrs && !ids.has(el.attrs.id)) ids.set(el.attrs.id, el);
    if (src.startsWith('/>', at)) { at += 2; return; }
    if (src[at] !== '>') throw notWellFormed(src, at, `an unclosed tag <${name}>`);
    at++;
    stack.push(el);
  };

  const closeElement = () => {
    const nameStart = at;
    const end = src.indexOf('>', at);
    if (end < 0) throw notWellFormed(src, at, 'an unclosed end tag');
    const name = src.slice(at, end).trim();
    const open = stack.pop();
    if (!open || open.qname !== name) throw notWellFormed(src, nameStart, `the end tag </${name}>`);
    at = end + 1;
  };

  while (at < src.length) {
    const lt = src.indexOf('<', at);
    if (lt < 0) { addText(src.slice(at), at); break; }
    if (lt > at) addText(src.slice(at, lt), at);
    at = lt + 1;
    if (src.startsWith('!--', at)) { at += 3; skipPast('-->', 'comment'); }
    else if (src.startsWith('![CDATA[', at)) {
      at += 8;
      const start = at;
      const body = skipPast(']]>', 'CDATA section');
      if (!stack.length) throw notWellFormed(src, start, 'CDATA outside the root element');
      stack[stack.length - 1].children.push(body);
    } else if (src.startsWith('!DOCTYPE', at)) {
      if (root) throw notWellFormed(src, at, 'a DOCTYPE after the root element');
      at += 8;
      readDoctype();
    } else if (src[at] === '?') skipPast('?>', 'processing instruction');
    else if (src[at] === '/') { at++; closeElement(); }
    else openElement();
  }
  if (stack.length) throw notWellFormed(src, src.length, `the unclosed element <${stack[stack.length - 1].qname}>`);
  if (!root) throw notWellFormed(src, src.length, 'no root element');
  return { root, byId: (id) => ids.get(id) || null };
}

/** The element's whole text content, as the DOM's textContent gives it. */
export function textContent(el) {
  let out = '';
  const walk = (node) => {
    for (const child of node.children) {
      if (typeof child === 'string') out += child;
      else walk(child);
    }
  };
  walk(el);
  return out;
}
