#!/usr/bin/env node
// Lists the page's interface texts that have no Korean form: toasts, dialog texts, labels,
// titles and placeholders written in English in web/src and web/index.html for which neither
// the exact tables (web/src/lang/ko/) nor the patterns (web/src/lang/patterns.js) give a
// translation, and interface texts written only in Korean. `node tools/lang-scan.mjs` prints
// them; the web tests fail while any is left.
//
// What counts as an interface text, read from the source without running it:
// - a text that reaches the page: the message of `toast`, the parts of `confirmModal`, the HTML
//   of `modalBox` (unless the dialog is "notr"), `field` labels, `structural` notes, tips, and
//   whatever is assigned to textContent, innerText, title, placeholder, aria-label or innerHTML;
// - every text node and translated attribute of HTML written in a string (dialogs are built
//   from HTML), and of the page's markup;
// - any other English string that reads like words for people ("Find is not available yet.").
// Messages built from pieces are checked whole, with sample values for the pieces ("Saved " +
// name is checked as "Saved Report.pdf") or, when the pieces are elements of their own, piece
// by piece. Texts the code writes in both languages itself (a choice on the language, an object
// with `en` and `ko`, an array holding both, the menu labels of ITEM_KO) need no entry.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as acorn from 'acorn';
import * as walk from 'acorn-walk';
import { parseHTML } from 'linkedom';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Folders of web/src that hold no interface texts: the translation layer itself and the pure
// PDF code (its texts are document content).
const NOT_SCANNED = ['lang/', 'pdf/'];

// Calls whose arguments are interface texts: argument positions of plain texts and of HTML.
const SINK_CALLS = {
  toast: { text: [0] },
  confirmModal: { text: [0, 3], html: [1] },
  modalBox: { html: [0] },
  field: { text: [0] },
  structural: { text: [1] },
  setTip: { text: [1] },
  createTextNode: { text: [0] },
  insertAdjacentHTML: { html: [1] },
};
const TEXT_PROPERTIES = new Set(['textContent', 'innerText', 'title', 'placeholder', 'ariaLabel', 'alt']);
const HTML_PROPERTIES = new Set(['innerHTML', 'outerHTML']);
const ATTRIBUTES = new Set(['title', 'placeholder', 'aria-label']);
// Calls whose string arguments are for developers: logs and thrown errors.
const DEVELOPER_CALLS = new Set(['logCaught', 'logAs', 'Error', 'TypeError', 'RangeError', 'SyntaxError']);
const COMPARISONS = new Set(['===', '!==', '==', '!=', '<', '>', '<=', '>=', 'in', 'instanceof']);

// A dynamic piece of a text, and the sample values it is checked with.
const PIECE = '\uE000';
const SAMPLES = ['7', 'Report.pdf'];
const MAX_ALTERNATIVES = 256;

const HANGUL = /[\uAC00-\uD7A3\u3131-\u318E]/;
const LANGUAGE_TEST = /\b(ko|uiLang|LANG|lang|isKo|korean)\b/;

/** Every .js file under `dir`, as paths relative to the repository root. */
function sourceFiles(dir) {
  const out = [];
  const visit = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const full = path.join(d, e.name);
      if (e.isDirectory()) visit(full);
      else if (e.name.endsWith('.js')) out.push(full);
    }
  };
  if (fs.existsSync(dir)) visit(dir);
  return out.sort();
}

/** The texts a string expression can give, with PIECE for what is not known from the source. */
function alternatives(node) {
  const product = (a, b) => {
    const out = [];
    for (const x of a) for (const y of b) if (out.length < MAX_ALTERNATIVES) out.push(x + y);
    return out;
  };
  switch (node.type) {
    case 'Literal':
      return typeof node.value === 'string' || typeof node.value === 'number' ? [String(node.value)] : [PIECE];
    case 'TemplateLiteral': {
      let out = [node.quasis[0].value.cooked ?? ''];
      node.expressions.forEach((e, k) => {
        out = product(product(out, alternatives(e)), [node.quasis[k + 1].value.cooked ?? '']);
      });
      return out;
    }
    case 'BinaryExpression':
      return node.operator === '+' ? product(alternatives(node.left), alternatives(node.right)) : [PIECE];
    case 'ConditionalExpression':
      return [...alternatives(node.consequent), ...alternatives(node.alternate)].slice(0, MAX_ALTERNATIVES);
    case 'LogicalExpression':
      return node.operator === '&&' ? alternatives(node.right)
        : [...alternatives(node.left), ...alternatives(node.right)].slice(0, MAX_ALTERNATIVES);
    default:
      return [PIECE];
  }
}

/** Whether `parent` joins `child` into a larger string expression. */
function joins(parent, child) {
  switch (parent.type) {
    case 'BinaryExpression': return parent.operator === '+';
    case 'ConditionalExpression': return parent.test !== child;
    case 'LogicalExpression': return parent.operator !== '&&' || parent.right === child;
    case 'TemplateLiteral': return true;
    default: return false;
  }
}

function calleeName(call) {
  const c = call.callee;
  if (c.type === 'Identifier') return c.name;
  if (c.type === 'MemberExpression' && !c.computed) return c.property.name;
  return '';
}

function propertyName(node) {
  if (!node) return '';
  if (node.type === 'Identifier') return node.name;
  if (node.type === 'Literal') return String(node.value);
  return '';
}

/** The text of `node` in the module's source. */
const sourceOf = (src, node) => src.slice(node.start, node.end);

/**
 * Where a string expression ends up: 'skip' (developer texts, names, keys, comparisons),
 * 'text' or 'html' (it reaches the page), 'piece' (a piece added to a text built elsewhere)
 * or 'any' (only words for people count).
 */
function contextOf(rootNode, parent) {
  if (!parent) return 'any';
  switch (parent.type) {
    case 'ImportDeclaration': case 'ExportNamedDeclaration': case 'ExportAllDeclaration': case 'ImportExpression':
    case 'ThrowStatement': case 'SwitchCase':
      return 'skip';
    case 'Property':
      return parent.key === rootNode ? 'skip' : 'any';
    case 'MemberExpression':
      return parent.property === rootNode ? 'skip' : 'any';
    case 'BinaryExpression':
      return COMPARISONS.has(parent.operator) ? 'skip' : 'any';
    case 'AssignmentExpression': {
      // `text += piece`: a piece of a text built up elsewhere; only its HTML is checked.
      if (parent.operator === '+=') return 'piece';
      if (parent.right !== rootNode || parent.left.type !== 'MemberExpression') return 'any';
      const name = propertyName(parent.left.property);
      // The page's title is the window's title: the document's name and the product's.
      if (name === 'title' && propertyName(parent.left.object) === 'document') return 'skip';
      if (TEXT_PROPERTIES.has(name)) return 'text';
      if (HTML_PROPERTIES.has(name)) return 'html';
      return name === 'font' || name === 'fontFamily' || name === 'cssText' ? 'skip' : 'any';
    }
    case 'CallExpression': case 'NewExpression': {
      const name = calleeName(parent);
      const k = parent.arguments.indexOf(rootNode);
      if (DEVELOPER_CALLS.has(name)) return 'skip';
      if (parent.callee.type === 'MemberExpression' && propertyName(parent.callee.object) === 'console') return 'skip';
      if (name === 'setAttribute') {
        const attr = parent.arguments[0];
        if (k === 0) return 'skip';
        return attr && attr.type === 'Literal' && ATTRIBUTES.has(attr.value) ? 'text' : 'skip';
      }
      const sink = SINK_CALLS[name];
      if (sink) {
        if ((sink.text || []).includes(k)) return 'text';
        if ((sink.html || []).includes(k)) {
          const classes = name === 'modalBox' ? parent.arguments[1] : null;
          if (classes && alternatives(classes).some((c) => /\bnotr\b/.test(c))) return 'skip';
          return 'html';
        }
      }
      return 'any';
    }
    default:
      return 'any';
  }
}

/** Whether a string expression picks its text by the interface language itself. */
function choosesLanguage(node, src) {
  switch (node.type) {
    case 'ConditionalExpression':
      return LANGUAGE_TEST.test(sourceOf(src, node.test)) || choosesLanguage(node.consequent, src) || choosesLanguage(node.alternate, src);
    case 'LogicalExpression':
      return LANGUAGE_TEST.test(sourceOf(src, node.left)) || choosesLanguage(node.right, src);
    case 'BinaryExpression':
      return choosesLanguage(node.left, src) || choosesLanguage(node.right, src);
    case 'TemplateLiteral':
      return node.expressions.some((e) => choosesLanguage(e, src));
    default:
      return false;
  }
}

/** Whether the expression lies where the code itself chooses by language, or in data that
 *  carries both languages. */
function bilingual(ancestors, rootIndex, src, koTableKeys) {
  const rootNode = ancestors[rootIndex];
  if (choosesLanguage(rootNode, src)) return true;
  for (let i = rootIndex - 1; i >= 0; i--) {
    const a = ancestors[i];
    const below = ancestors[i + 1];
    if ((a.type === 'ConditionalExpression' || a.type === 'IfStatement') && a.test !== below
      && LANGUAGE_TEST.test(sourceOf(src, a.test))) return true;
    if (a.type === 'LogicalExpression' && a.right === below && LANGUAGE_TEST.test(sourceOf(src, a.left))) return true;
    if (a.type === 'ObjectExpression' && below.type === 'Property') {
      const keys = a.properties.map((p) => propertyName(p.key));
      if (keys.includes('ko') && keys.includes('en')) return true;
    }
    if (a.type === 'ArrayExpression') {
      // Data holding both languages, such as a ribbon face [icon, English, Korean]. A bare pair
      // [English, Korean] is a sentence shown in English and translated: it needs its entry.
      const strings = a.elements.filter((e) => e && e.type === 'Literal' && typeof e.value === 'string');
      const pair = a.elements.length === 2 && strings.length === 2;
      const both = strings.some((e) => HANGUL.test(e.value)) && strings.some((e) => !HANGUL.test(e.value));
      if (both && (!pair || (rootNode.type === 'Literal' && HANGUL.test(rootNode.value)))) return true;
      const first = a.elements[0];
      if (first && first.type === 'Literal' && koTableKeys.has(first.value) && a.elements[1] === below) return true;
    }
    if ((a.type === 'CallExpression' || a.type === 'NewExpression') && a.arguments.includes(below)) {
      // A call handed the same text in both languages: bothLanguages(korean, english).
      const texts = a.arguments.map((arg) => alternatives(arg).join(''));
      if (texts.some((t) => HANGUL.test(t)) && texts.some((t) => /[A-Za-z]{2}/.test(t) && !HANGUL.test(t))) return true;
    }
    if (a.type === 'VariableDeclarator' && /_KO$/.test(propertyName(a.id))) return true;
  }
  return false;
}

/** Whether a text outside the page's sinks reads like words for people. */
function readsAsWords(text) {
  const plain = text.split(PIECE).join(' ').trim();
  if (/[=<>\\|`$]|:\/\/|^[a-z]/.test(plain) || !/^[^A-Za-z]*[A-Z]/.test(plain)) return false;
  // Words: space-separated tokens of letters only (punctuation around them aside).
  const words = plain.split(/\s+/).map((w) => w.replace(/^[("“'‘]+|[)"”'’.,:;!?…]+$/g, ''))
    .filter((w) => /^[A-Za-z][A-Za-z'’-]*$/.test(w));
  return words.length >= 2 && words.some((w) => /^[A-Za-z][a-z'’]{2,}$/.test(w));
}

/** The text nodes and translated attributes of an HTML string, outside "notr" elements. */
function htmlTexts(html) {
  const { document } = parseHTML(`<!doctype html><html><body>${html}</body></html>`);
  return domTexts(document.body, (el) => el.matches('.notr, script, style, textarea'));
}

function domTexts(top, skip) {
  const out = [];
  const visit = (el) => {
    for (const name of ATTRIBUTES) if (el.hasAttribute(name)) out.push(el.getAttribute(name));
    let run = null; // adjacent text nodes are one text in the page
    for (const child of el.childNodes) {
      if (child.nodeType === 3) {
        run = (run ?? '') + child.data;
        continue;
      }
      if (run !== null) out.push(run);
      run = null;
      if (child.nodeType === 1 && !skip(child)) visit(child);
    }
    if (run !== null) out.push(run);
  };
  visit(top);
  return out;
}

/** Why a text has no place in the tables, or null when it is covered. */
function problemOf(text, translate) {
  const key = text.replace(/\s+/g, ' ').trim();
  const letters = key.split(PIECE).join('');
  if (!/[A-Za-z\uAC00-\uD7A3]/.test(letters)) return null;
  if (HANGUL.test(letters)) {
    // An English text naming something Korean ("Hangul (한글 2014 and later)") has its entry; a
    // text carrying English words beside the Korean is written in both languages.
    if (translate(key.split(PIECE).join('…'), 'ko') !== null) return null;
    const english = letters.replace(/[\uAC00-\uD7A3\u3131-\u318E]+/g, ' ').match(/[A-Za-z][A-Za-z'’]+/g) || [];
    if (english.length >= 4) return null;
    return translate(key.split(PIECE).join('…'), 'en') === null ? 'korean' : null;
  }
  if (!key.includes(PIECE)) return translate(key, 'ko') === null ? 'missing' : null;
  // Sample values for the pieces …
  const pieces = key.split(PIECE).length - 1;
  const combos = pieces <= 4 ? 2 ** pieces : 2;
  for (let c = 0; c < combos; c++) {
    let k = 0;
    const sample = key.replace(new RegExp(PIECE, 'g'), () => SAMPLES[pieces <= 4 ? (c >> k++) & 1 : c]);
    if (translate(sample, 'ko') !== null) return null;
  }
  // … or the pieces as elements of their own, the text around them translated part by part.
  const parts = key.split(PIECE).map((p) => p.trim()).filter((p) => /[A-Za-z]/.test(p));
  return parts.every((p) => translate(p, 'ko') !== null) ? null : 'missing';
}

/** Keys of the objects named …_KO in a module (menu item ids with Korean labels). */
function koTableKeysOf(ast) {
  const keys = new Set();
  walk.simple(ast, {
    VariableDeclarator(d) {
      if (/_KO$/.test(propertyName(d.id)) && d.init && d.init.type === 'ObjectExpression') {
        for (const p of d.init.properties) keys.add(propertyName(p.key));
      }
    },
  });
  return keys;
}

function parseModule(src, file, comments = []) {
  try {
    return acorn.parse(src, { ecmaVersion: 'latest', sourceType: 'module', locations: true, onComment: comments });
  } catch (err) {
    throw new Error(`${file}: ${err.message}`);
  }
}

/** The interface texts of one module: [{line, text, context, bilingual}]. */
export function moduleTexts(src, file = 'module.js', koTableKeys = new Set()) {
  const comments = [];
  const ast = parseModule(src, file, comments);
  koTableKeys = new Set([...koTableKeys, ...koTableKeysOf(ast)]);
  // A text the code shows inside an element of class "notr" is marked /* notr */ before it.
  const notrEnds = new Set(comments.filter((c) => c.type === 'Block' && c.value.trim() === 'notr').map((c) => c.end));
  const markedNotr = (node) => {
    let k = node.start;
    while (k > 0 && /\s/.test(src[k - 1])) k--;
    return notrEnds.has(k);
  };
  const seen = new Set();
  const out = [];
  walk.fullAncestor(ast, (node, _state, ancestors) => {
    if (!(node.type === 'Literal' && typeof node.value === 'string') && node.type !== 'TemplateLiteral') return;
    let i = ancestors.length - 1;
    while (i > 0 && joins(ancestors[i - 1], ancestors[i])) i--;
    const rootNode = ancestors[i];
    if (seen.has(rootNode)) return;
    seen.add(rootNode);
    const context = contextOf(rootNode, ancestors[i - 1]);
    if (context === 'skip' || markedNotr(rootNode)) return;
    const both = bilingual(ancestors, i, src, koTableKeys);
    for (const alt of alternatives(rootNode)) {
      const isHtml = context === 'html' || /<\/?[a-zA-Z][^<>]*>|&(?:amp|lt|gt|quot|#\d+);/.test(alt);
      if (!isHtml && context === 'piece') continue;
      const texts = isHtml ? htmlTexts(alt) : [alt];
      for (const text of texts) {
        out.push({ line: rootNode.loc.start.line, text, context: isHtml ? 'html' : context, bilingual: both });
      }
    }
  });
  return out;
}

/** The problems of one module's texts: [{line, text, problem}]. */
export function moduleProblems(src, translate, file = 'module.js', koTableKeys = new Set()) {
  const problems = [];
  const reported = new Set();
  for (const t of moduleTexts(src, file, koTableKeys)) {
    if (t.bilingual) continue;
    // Outside the page's sinks, English counts when it reads as words for people; Korean
    // always does (Korean data is an interface text written only in Korean).
    if (t.context === 'any' && !HANGUL.test(t.text) && !readsAsWords(t.text)) continue;
    const problem = problemOf(t.text, translate);
    if (!problem) continue;
    const id = `${t.line}\0${t.text}`;
    if (reported.has(id)) continue;
    reported.add(id);
    problems.push({ line: t.line, text: t.text.replace(/\s+/g, ' ').trim().split(PIECE).join('…'), problem });
  }
  return problems;
}

/** The problems of the page's markup. */
export function markupProblems(html, translate, inSkipped) {
  const { document } = parseHTML(html);
  const problems = [];
  for (const text of domTexts(document.body, inSkipped)) {
    const problem = problemOf(text, translate);
    if (problem) problems.push({ line: 0, text: text.replace(/\s+/g, ' ').trim(), problem });
  }
  return problems;
}

/** Every problem of the page under `dir` (the repository root by default). */
export async function scanPage(dir = root) {
  const lang = path.join(dir, 'web/src/lang');
  const { translateText } = await import(pathToFileURL(path.join(lang, 'translate.js')).href);
  const { startsSkippedRegion } = await import(pathToFileURL(path.join(lang, 'regions.js')).href);
  const src = path.join(dir, 'web/src');
  const files = sourceFiles(src).filter((f) => !NOT_SCANNED.some((n) => path.relative(src, f).startsWith(n)));
  const sources = files.map((f) => [f, fs.readFileSync(f, 'utf8')]);
  const koTableKeys = new Set();
  for (const [f, s] of sources) for (const k of koTableKeysOf(parseModule(s, f))) koTableKeys.add(k);
  const problems = [];
  for (const [f, s] of sources) {
    const file = path.relative(dir, f);
    for (const p of moduleProblems(s, translateText, file, koTableKeys)) problems.push({ file, ...p });
  }
  const markup = path.join(dir, 'web/index.html');
  if (fs.existsSync(markup)) {
    for (const p of markupProblems(fs.readFileSync(markup, 'utf8'), translateText, startsSkippedRegion)) {
      problems.push({ file: 'web/index.html', ...p });
    }
  }
  return problems;
}

/** One line per problem, saying what to do. */
export function describe(p) {
  const where = p.line ? `${p.file}:${p.line}` : p.file;
  if (p.problem === 'korean') {
    return `${where}: ${JSON.stringify(p.text)} is written only in Korean: write it in English and give its Korean form in web/src/lang/ko/`;
  }
  return `${where}: ${JSON.stringify(p.text)} has no Korean form: add it to the table of its concern in web/src/lang/ko/ `
    + '(or a pattern in web/src/lang/patterns.js for a message built from pieces)';
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const problems = await scanPage(process.argv[2] ? path.resolve(process.argv[2]) : root);
  for (const p of problems) console.log(describe(p));
  console.log(`${problems.length} interface text(s) without a Korean form`);
  process.exitCode = problems.length ? 1 : 0;
}
