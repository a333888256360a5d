// Translating the page in place. Every text node and translated attribute that the layer has
// touched remembers its source (the English the code wrote) and what it showed, so switching
// the language re-translates from the source and switching back restores it exactly; a text the
// code replaced since is taken as the new source. A watcher translates what the page adds or
// changes later and ignores the changes it made itself.
import { TRANSLATED_ATTRS, inSkippedRegion, pageLabelsIn, startsSkippedRegion } from './regions.js';

const TEXT_NODE = 3;
const ELEMENT_NODE = 1;

export class PageTranslator {
  /**
   * `doc`: the page's document; `translate(text)`: the text in the current language or null;
   * `Observer`: the MutationObserver class of the document's window.
   */
  constructor(doc, translate, Observer) {
    this.doc = doc;
    this.translate = translate;
    this.Observer = Observer;
    // {src, out} per text node; per element, {attribute: {src, out}}. Weak, so removed nodes
    // cost nothing.
    this.textMemo = new WeakMap();
    this.attrMemo = new WeakMap();
    this.observer = null;
    this.busy = false;
  }

  /** The source to translate and the text to show for something showing `current`. */
  next(current, memo) {
    const src = memo && (current === memo.src || current === memo.out) ? memo.src : current;
    const out = this.translate(src);
    return { src, out: out === null ? src : out };
  }

  /** A text node whose parent is known to lie outside the skipped regions. */
  textOutsideRegions(node) {
    const memo = this.textMemo.get(node);
    const { src, out } = this.next(node.data, memo);
    if (out !== node.data) node.data = out;
    if (memo || out !== src) this.textMemo.set(node, { src, out });
  }

  /** One translated attribute of an element known to lie outside the skipped regions. */
  attributeOutsideRegions(el, name) {
    const current = el.getAttribute(name);
    if (current === null) return;
    const memos = this.attrMemo.get(el);
    const memo = memos && memos[name];
    const { src, out } = this.next(current, memo);
    if (out !== current) el.setAttribute(name, out);
    if (memo || out !== src) {
      if (memos) memos[name] = { src, out };
      else this.attrMemo.set(el, { [name]: { src, out } });
    }
  }

  /** A text node, wherever it is. */
  text(node) {
    const parent = node.parentElement;
    if (!parent || inSkippedRegion(parent)) return;
    this.textOutsideRegions(node);
  }

  /** One attribute of an element, wherever it is. */
  attribute(el, name) {
    if (!TRANSLATED_ATTRS.includes(name) || inSkippedRegion(el)) return;
    this.attributeOutsideRegions(el, name);
  }

  /** An element's attributes and everything below it, leaving out skipped regions. */
  walk(root) {
    const stack = [root];
    while (stack.length) {
      const el = stack.pop();
      for (const name of TRANSLATED_ATTRS) this.attributeOutsideRegions(el, name);
      for (let child = el.lastChild; child; child = child.previousSibling) {
        if (child.nodeType === TEXT_NODE) this.textOutsideRegions(child);
        else if (child.nodeType === ELEMENT_NODE && !startsSkippedRegion(child)) stack.push(child);
      }
    }
  }

  /** A node added to the page or the whole page: a text node alone; for an element, first
   *  the page labels inside it, then the element and its subtree unless it is skipped. */
  subtree(node) {
    if (node.nodeType === TEXT_NODE) {
      this.text(node);
      return;
    }
    if (node.nodeType !== ELEMENT_NODE) return;
    for (const label of pageLabelsIn(node)) this.walk(label);
    if (!inSkippedRegion(node)) this.walk(node);
  }

  /** Runs `work` with the watcher deaf to it: the changes it causes are discarded. */
  quietly(work) {
    const wasBusy = this.busy;
    this.busy = true;
    try {
      work();
    } finally {
      if (this.observer) this.observer.takeRecords();
      this.busy = wasBusy;
    }
  }

  /** Translates the whole page once (after a language switch, or at start). */
  all() {
    this.quietly(() => this.subtree(this.doc.body));
  }

  /** Handles what the page changed: added nodes, changed texts, changed attributes. */
  changed(records) {
    if (this.busy) return;
    this.quietly(() => {
      for (const r of records) {
        if (r.type === 'childList') {
          for (const node of r.addedNodes) if (node.isConnected) this.subtree(node);
        } else if (r.type === 'characterData') {
          if (r.target.isConnected) this.text(r.target);
        } else if (r.type === 'attributes') {
          if (r.target.isConnected) this.attribute(r.target, r.attributeName);
        }
      }
    });
  }

  /** Translates the page and starts watching it. */
  start() {
    if (!this.observer) {
      this.observer = new this.Observer((records) => this.changed(records));
      this.observer.observe(this.doc.body, {
        childList: true, subtree: true, characterData: true, attributes: true, attributeFilter: TRANSLATED_ATTRS,
      });
    }
    this.all();
  }

  /** Stops watching (the page's memory of sources stays). */
  stop() {
    if (this.observer) this.observer.disconnect();
    this.observer = null;
  }
}
