// Reading content streams without drawing them: the operators a stream runs and the resource
// names they use (which fonts a page selects, which pictures and forms it draws). Also the
// decoded bytes of a stream and the content a page or form draws, with the resources it draws
// them with. No DOM here.
import { PDFArray, PDFDict, PDFName, PDFRawStream, PDFRef, PDFStream, decodePDFRawStream } from 'pdf-lib';

const SPACE = new Set([0x00, 0x09, 0x0a, 0x0c, 0x0d, 0x20]);
const DELIMITER = new Set([0x28, 0x29, 0x3c, 0x3e, 0x5b, 0x5d, 0x7b, 0x7d, 0x2f, 0x25]);
// Operand marker for values the scan does not need to read (strings, numbers, arrays, dicts).
const OTHER = 0;

const isRegular = (c) => !SPACE.has(c) && !DELIMITER.has(c);

/** The decoded bytes of a stream, or null when its filters cannot be undone here. */
export function streamBytes(stream) {
  try {
    if (stream instanceof PDFRawStream) return decodePDFRawStream(stream).decode();
    if (stream instanceof PDFStream) return stream.getContents();
  } catch {
    // An unknown filter or broken data: the caller treats it as empty.
  }
  return null;
}

/**
 * Calls `onOperator(op, operands)` for every operator of a content stream, in order. Operands
 * that are names arrive as strings (without the slash, #xx escapes undone); any other operand is
 * 0. Inline pictures (BI … ID … EI) are skipped whole and reported as one "BI".
 */
export function scanContent(bytes, onOperator) {
  const n = bytes.length;
  let operands = [];
  let depth = 0; // inside arrays and dictionaries operands are not collected separately
  let p = 0;
  while (p < n) {
    const c = bytes[p];
    if (SPACE.has(c)) {
      p += 1;
    } else if (c === 0x25) {
      while (p < n && bytes[p] !== 0x0a && bytes[p] !== 0x0d) p += 1;
    } else if (c === 0x28) {
      p = skipLiteralString(bytes, p);
      if (!depth) operands.push(OTHER);
    } else if (c === 0x3c && bytes[p + 1] === 0x3c) {
      depth += 1;
      p += 2;
    } else if (c === 0x3e && bytes[p + 1] === 0x3e) {
      depth = Math.max(0, depth - 1);
      p += 2;
      if (!depth) operands.push(OTHER);
    } else if (c === 0x3c) {
      while (p < n && bytes[p] !== 0x3e) p += 1;
      p += 1;
      if (!depth) operands.push(OTHER);
    } else if (c === 0x5b) {
      depth += 1;
      p += 1;
    } else if (c === 0x5d) {
      depth = Math.max(0, depth - 1);
      p += 1;
      if (!depth) operands.push(OTHER);
    } else if (c === 0x2f) {
      const start = p + 1;
      p = start;
      while (p < n && isRegular(bytes[p])) p += 1;
      if (!depth) operands.push(nameText(bytes, start, p));
    } else if (DELIMITER.has(c)) {
      p += 1; // a stray delimiter (a brace or a lone ">")
    } else {
      const start = p;
      while (p < n && isRegular(bytes[p])) p += 1;
      const word = latin(bytes, start, p);
      if (depth || /^[+\-.\d]/.test(word)) {
        if (!depth) operands.push(OTHER);
        continue;
      }
      if (word === 'BI') p = skipInlineImage(bytes, p);
      onOperator(word, operands);
      operands = [];
    }
  }
}

function latin(bytes, start, end) {
  let s = '';
  for (let k = start; k < end; k++) s += String.fromCharCode(bytes[k]);
  return s;
}

function nameText(bytes, start, end) {
  return latin(bytes, start, end).replace(/#([0-9a-fA-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
}

/** The position after a literal string that starts at `p` (nested parentheses, escapes). */
function skipLiteralString(bytes, p) {
  let level = 0;
  for (let k = p; k < bytes.length; k++) {
    const c = bytes[k];
    if (c === 0x5c) k += 1;
    else if (c === 0x28) level += 1;
    else if (c === 0x29 && --level === 0) return k + 1;
  }
  return bytes.length;
}

/** The position after an inline picture's data: past "EI" standing alone after "ID". */
function skipInlineImage(bytes, p) {
  const n = bytes.length;
  let k = p;
  while (k + 1 < n && !(bytes[k] === 0x49 && bytes[k + 1] === 0x44 && SPACE.has(bytes[k - 1]) && (k + 2 >= n || SPACE.has(bytes[k + 2])))) k += 1;
  k += 3;
  while (k + 1 < n) {
    if (bytes[k] === 0x45 && bytes[k + 1] === 0x49 && SPACE.has(bytes[k - 1]) && (k + 2 >= n || SPACE.has(bytes[k + 2]) || DELIMITER.has(bytes[k + 2]))) {
      return k + 2;
    }
    k += 1;
  }
  return n;
}

/** The streams of a page's Contents (one stream or an array of them). */
export function contentStreams(node) {
  const contents = node.lookup(PDFName.of('Contents'));
  if (contents instanceof PDFStream) return [contents];
  if (!(contents instanceof PDFArray)) return [];
  const out = [];
  for (let k = 0; k < contents.size(); k++) {
    const item = contents.lookup(k);
    if (item instanceof PDFStream) out.push(item);
  }
  return out;
}

/** Decoded streams joined by line feeds (a stream that cannot be decoded counts as empty). */
export function joinedContent(streams) {
  const parts = streams.map((s) => streamBytes(s)).filter(Boolean);
  const size = parts.reduce((sum, part) => sum + part.length + 1, 0);
  const out = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    out[at + part.length] = 0x0a;
    at += part.length + 1;
  }
  return out;
}

/** The value of a resource category (Font, XObject …) entry `name`, resolved, or undefined. */
export function resourceEntry(resources, category, name) {
  if (!(resources instanceof PDFDict)) return undefined;
  const group = resources.lookup(PDFName.of(category));
  if (!(group instanceof PDFDict)) return undefined;
  return group.get(PDFName.of(name));
}

/**
 * Calls `onOperator(op, operands, resources)` for every operator of `streams` (joined) drawn with
 * `resources`, and of every form picture drawn from there (once per `seen`; with its own
 * resources, else those of what drew it).
 */
export function walkContent(context, streams, resources, onOperator, seen = new Set()) {
  scanContent(joinedContent(streams), (op, operands) => {
    onOperator(op, operands, resources);
    if (op !== 'Do' || typeof operands[0] !== 'string') return;
    const value = resourceEntry(resources, 'XObject', operands[0]);
    const form = context.lookup(value);
    const key = value instanceof PDFRef ? value : form;
    if (!(form instanceof PDFStream) || seen.has(key)) return;
    seen.add(key);
    if (form.dict.lookup(PDFName.of('Subtype')) !== PDFName.of('Form')) return;
    const own = form.dict.lookup(PDFName.of('Resources'));
    walkContent(context, [form], own instanceof PDFDict ? own : resources, onOperator, seen);
  });
}

/** Walks an annotation appearance (a form stream) with its own resources. */
export function walkAppearance(context, appearance, onOperator, seen = new Set()) {
  const own = appearance.dict.lookup(PDFName.of('Resources'));
  walkContent(context, [appearance], own instanceof PDFDict ? own : undefined, onOperator, seen);
}

/**
 * Walks what a page draws: its content with its resources and, unless `annotations` is false,
 * the normal appearance of each annotation (a stream, or each stream of an appearance-state
 * dictionary) with its resources; form pictures are followed once per page (`walkContent`).
 */
export function walkPageContent(context, node, onOperator, annotations = true) {
  const seen = new Set();
  const resources = context.lookup(node.getInheritableAttribute(PDFName.of('Resources')));
  walkContent(context, contentStreams(node), resources instanceof PDFDict ? resources : undefined, onOperator, seen);
  if (annotations === false) return;
  for (const appearance of annotationAppearances(context, node)) walkAppearance(context, appearance, onOperator, seen);
}

/** The normal-appearance streams of a page's annotations. */
export function annotationAppearances(context, node) {
  const out = [];
  const annots = node.lookup(PDFName.of('Annots'));
  if (!(annots instanceof PDFArray)) return out;
  for (let k = 0; k < annots.size(); k++) {
    const annot = annots.lookup(k);
    if (!(annot instanceof PDFDict)) continue;
    const ap = annot.lookup(PDFName.of('AP'));
    const normal = ap instanceof PDFDict ? ap.lookup(PDFName.of('N')) : undefined;
    if (normal instanceof PDFStream) out.push(normal);
    else if (normal instanceof PDFDict) {
      for (const [, value] of normal.entries()) {
        const state = context.lookup(value);
        if (state instanceof PDFStream) out.push(state);
      }
    }
  }
  return out;
}
