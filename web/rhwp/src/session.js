// One open document in the editor: the engine's document, the caret and the selection, the
// edits (each one undo step), and the unsaved state. No DOM here, so it runs in Node tests too.
//
// A position is {sec, para, off, cell}: `para` is the paragraph within its list (the section's
// body, or a table cell) and `cell` is null in the body, else {parentPara, path} with the engine's
// cell path from the body paragraph that holds the table down to the cell.

const UNDO_LIMIT = 50;
// The engine's "no cell" marker for calls that take a cell context.
const NO_CELL = 0xFFFFFFFF;

const parse = (text) => (typeof text === 'string' && text ? JSON.parse(text) : text);

export function positionFromHit(hit) {
  if (hit.cellPath && hit.cellPath.length) {
    const last = hit.cellPath[hit.cellPath.length - 1];
    return {
      sec: hit.sectionIndex,
      para: last.cellParaIndex,
      off: hit.charOffset,
      cell: { parentPara: hit.parentParaIndex, path: hit.cellPath.map((p) => ({ ...p })) },
    };
  }
  return { sec: hit.sectionIndex, para: hit.paragraphIndex, off: hit.charOffset, cell: null };
}

function pathJson(pos) {
  const path = pos.cell.path.map((p) => ({ ...p }));
  path[path.length - 1].cellParaIndex = pos.para;
  return JSON.stringify(path);
}

/** Same list: same section and same cell (any paragraph inside it). */
export function sameList(a, b) {
  if (a.sec !== b.sec || !a.cell !== !b.cell) return false;
  if (!a.cell) return true;
  if (a.cell.parentPara !== b.cell.parentPara || a.cell.path.length !== b.cell.path.length) return false;
  return a.cell.path.every((p, i) => p.controlIndex === b.cell.path[i].controlIndex
    && p.cellIndex === b.cell.path[i].cellIndex
    && (i === a.cell.path.length - 1 || p.cellParaIndex === b.cell.path[i].cellParaIndex));
}

const before = (a, b) => a.para < b.para || (a.para === b.para && a.off < b.off);
const at = (pos, para, off) => ({ ...pos, para, off });

export class EditorSession {
  constructor(doc, name) {
    this.doc = doc;
    this.name = name;
    this.caret = { sec: 0, para: 0, off: 0, cell: null };
    this.anchor = null;
    this.preferredX = -1;
    this.pending = null; // character format waiting for the next typed text
    this.edits = 0;
    this.savedEdits = 0;
    this.undoStack = [];
    this.redoStack = [];
    this.run = null; // the kind of the typing run an undo step covers
    this.showMarks = { para: false, ctrl: false, borders: false };
  }

  get dirty() { return this.edits !== this.savedEdits; }

  pageCount() { return this.doc.pageCount(); }

  markSaved(name) {
    this.savedEdits = this.edits;
    if (name) this.name = name;
  }

  /**
   * Gives the document's memory back to the engine. Answers false when the engine refuses: a
   * call on this document that failed inside the engine can leave it marked as in use. The
   * document is then left as it is; a failure here must not fail what replaces it.
   */
  free() {
    try {
      for (const step of [...this.undoStack, ...this.redoStack]) this.discard(step.id);
      this.doc.free();
      return true;
    } catch (err) {
      console.warn('The engine kept a closed document:', err?.message || err);
      return false;
    } finally {
      this.undoStack = [];
      this.redoStack = [];
    }
  }

  // --- The engine's calls for the body and for cells -------------------------------------

  paraLength(pos) {
    return pos.cell
      ? this.doc.getCellParagraphLengthByPath(pos.sec, pos.cell.parentPara, pathJson(pos))
      : this.doc.getParagraphLength(pos.sec, pos.para);
  }

  paraCount(pos) {
    return pos.cell
      ? this.doc.getCellParagraphCountByPath(pos.sec, pos.cell.parentPara, pathJson(pos))
      : this.doc.getParagraphCount(pos.sec);
  }

  cursorRect(pos = this.caret) {
    return parse(pos.cell
      ? this.doc.getCursorRectByPath(pos.sec, pos.cell.parentPara, pathJson(pos), pos.off)
      : this.doc.getCursorRect(pos.sec, pos.para, pos.off));
  }

  rawInsert(pos, text) {
    const r = parse(pos.cell
      ? this.doc.insertTextInCellByPath(pos.sec, pos.cell.parentPara, pathJson(pos), pos.off, text)
      : this.doc.insertText(pos.sec, pos.para, pos.off, text));
    return at(pos, pos.para, r.charOffset ?? pos.off + text.length);
  }

  rawDelete(pos, count) {
    if (pos.cell) this.doc.deleteTextInCellByPath(pos.sec, pos.cell.parentPara, pathJson(pos), pos.off, count);
    else this.doc.deleteText(pos.sec, pos.para, pos.off, count);
  }

  rawSplit(pos) {
    const r = parse(pos.cell
      ? this.doc.splitParagraphInCellByPath(pos.sec, pos.cell.parentPara, pathJson(pos), pos.off)
      : this.doc.splitParagraph(pos.sec, pos.para, pos.off));
    return at(pos, r.cellParaIndex ?? r.paraIdx ?? pos.para + 1, r.charOffset ?? 0);
  }

  /** Joins paragraph `pos.para` to the one before it; returns where they meet. */
  rawMerge(pos) {
    const r = parse(pos.cell
      ? this.doc.mergeParagraphInCellByPath(pos.sec, pos.cell.parentPara, pathJson(pos))
      : this.doc.mergeParagraph(pos.sec, pos.para));
    return at(pos, r.cellParaIndex ?? r.paraIdx ?? pos.para - 1, r.charOffset ?? 0);
  }

  // --- Selection ------------------------------------------------------------------------

  hasSelection() {
    return !!this.anchor && (this.anchor.para !== this.caret.para || this.anchor.off !== this.caret.off);
  }

  /** [start, end] of the selection, ordered, or null. */
  range() {
    if (!this.hasSelection()) return null;
    return before(this.anchor, this.caret) ? [this.anchor, this.caret] : [this.caret, this.anchor];
  }

  /** Moves the caret to `pos`; with `extend` the selection grows from where it started. */
  place(pos, extend = false) {
    if (extend) {
      if (!this.anchor) this.anchor = this.caret;
      // A selection stays inside one list (the body or one cell).
      if (!sameList(this.anchor, pos)) return;
    } else {
      this.anchor = null;
    }
    this.caret = pos;
    this.run = null;
    this.pending = null;
  }

  selectionRects() {
    const r = this.range();
    if (!r) return [];
    const [s, e] = r;
    return parse(s.cell
      ? this.doc.getSelectionRectsInCellByPath(s.sec, s.cell.parentPara, pathJson(s), s.para, s.off, e.para, e.off)
      : this.doc.getSelectionRects(s.sec, s.para, s.off, e.para, e.off)) || [];
  }

  selectAll() {
    const first = at(this.caret, 0, 0);
    const lastPara = this.paraCount(this.caret) - 1;
    const last = at(this.caret, lastPara, this.paraLength(at(this.caret, lastPara, 0)));
    this.anchor = first;
    this.caret = last;
    this.run = null;
  }

  /** Text of the selection, paragraphs joined by line breaks. */
  selectedText() {
    const r = this.range();
    if (!r) return '';
    const [s, e] = r;
    const parts = [];
    for (let p = s.para; p <= e.para; p++) {
      const from = p === s.para ? s.off : 0;
      const to = p === e.para ? e.off : this.paraLength(at(s, p, 0));
      const pos = at(s, p, from);
      parts.push(to > from ? (s.cell
        ? this.doc.getTextInCellByPath(s.sec, s.cell.parentPara, pathJson(pos), from, to - from)
        : this.doc.getTextRange(s.sec, p, from, to - from)) : '');
    }
    return parts.join('\n');
  }

  // --- Undo -------------------------------------------------------------------------------

  discard(id) {
    try { this.doc.discardSnapshot(id); } catch { /* already gone */ }
  }

  /** Records an undo step before an edit; a typing run of one `kind` stays one step. */
  checkpoint(kind = null) {
    if (kind && this.run === kind) return;
    this.undoStack.push({ id: this.doc.saveSnapshot(), caret: this.caret, anchor: this.anchor });
    if (this.undoStack.length > UNDO_LIMIT) this.discard(this.undoStack.shift().id);
    for (const step of this.redoStack) this.discard(step.id);
    this.redoStack = [];
    this.run = kind;
  }

  changed() { this.edits += 1; }

  canUndo() { return this.undoStack.length > 0; }

  canRedo() { return this.redoStack.length > 0; }

  travel(from, to) {
    const step = from.pop();
    if (!step) return false;
    to.push({ id: this.doc.saveSnapshot(), caret: this.caret, anchor: this.anchor });
    this.doc.restoreSnapshot(step.id);
    this.discard(step.id);
    this.caret = step.caret;
    this.anchor = step.anchor;
    this.run = null;
    this.edits += 1;
    return true;
  }

  undo() { return this.travel(this.undoStack, this.redoStack); }

  redo() { return this.travel(this.redoStack, this.undoStack); }

  // --- Edits ------------------------------------------------------------------------------

  /** Deletes the selection (inside the current undo step); the caret goes to its start. */
  removeSelection() {
    const r = this.range();
    if (!r) return false;
    const [s, e] = r;
    if (s.cell) {
      this.doc.deleteRangeInCellByPath(s.sec, s.cell.parentPara, pathJson(s), s.para, s.off, e.para, e.off);
    } else {
      this.doc.deleteRange(s.sec, s.para, s.off, e.para, e.off);
    }
    this.caret = s;
    this.anchor = null;
    return true;
  }

  /** Types `text` at the caret (replacing a selection); line breaks start new paragraphs. */
  insertText(text) {
    if (!text) return;
    this.checkpoint(this.hasSelection() ? null : 'type');
    this.removeSelection();
    const lines = String(text).replace(/\r\n?/g, '\n').split('\n');
    let pos = this.caret;
    lines.forEach((line, i) => {
      if (i > 0) pos = this.rawSplit(pos);
      if (line) {
        const start = pos;
        pos = this.rawInsert(pos, line);
        if (this.pending) this.formatRange(start, pos, this.pending);
      }
    });
    const pending = this.pending;
    this.caret = pos;
    this.anchor = null;
    this.pending = pending;
    this.run = lines.length > 1 ? null : 'type';
    this.changed();
  }

  splitParagraph() {
    this.checkpoint();
    this.removeSelection();
    this.caret = this.rawSplit(this.caret);
    this.changed();
  }

  deleteBackward() {
    if (this.hasSelection()) return this.deleteSelection();
    const pos = this.caret;
    if (pos.off > 0) {
      this.checkpoint('erase');
      const back = at(pos, pos.para, pos.off - 1);
      this.rawDelete(back, 1);
      this.caret = back;
    } else if (pos.para > 0) {
      this.checkpoint();
      this.caret = this.rawMerge(pos);
    } else {
      return false;
    }
    this.changed();
    return true;
  }

  deleteForward() {
    if (this.hasSelection()) return this.deleteSelection();
    const pos = this.caret;
    if (pos.off < this.paraLength(pos)) {
      this.checkpoint('erase-forward');
      this.rawDelete(pos, 1);
    } else if (pos.para < this.paraCount(pos) - 1) {
      this.checkpoint();
      this.caret = this.rawMerge(at(pos, pos.para + 1, 0));
    } else {
      return false;
    }
    this.changed();
    return true;
  }

  deleteSelection() {
    if (!this.hasSelection()) return false;
    this.checkpoint();
    this.removeSelection();
    this.changed();
    return true;
  }

  // --- Caret movement ---------------------------------------------------------------------

  moveHorizontal(delta, extend) {
    const pos = this.caret;
    if (!extend && this.hasSelection()) {
      const [s, e] = this.range();
      this.place(delta < 0 ? s : e);
      return;
    }
    let next = null;
    if (delta < 0) {
      if (pos.off > 0) next = at(pos, pos.para, pos.off - 1);
      else if (pos.para > 0) next = at(pos, pos.para - 1, this.paraLength(at(pos, pos.para - 1, 0)));
    } else if (pos.off < this.paraLength(pos)) {
      next = at(pos, pos.para, pos.off + 1);
    } else if (pos.para < this.paraCount(pos) - 1) {
      next = at(pos, pos.para + 1, 0);
    }
    if (next) this.place(next, extend);
    this.preferredX = -1;
  }

  moveVertical(delta, extend) {
    const pos = this.caret;
    let r;
    if (pos.cell) {
      r = parse(this.doc.moveVerticalByPath(pos.sec, pos.cell.parentPara, pathJson(pos), pos.off, delta, this.preferredX));
    } else {
      r = parse(this.doc.moveVertical(pos.sec, pos.para, pos.off, delta, this.preferredX, NO_CELL, NO_CELL, NO_CELL, NO_CELL));
    }
    const preferredX = r.preferredX ?? -1;
    this.place(positionFromHit(r), extend);
    this.preferredX = preferredX;
  }

  /** Start (or end) of the caret's paragraph. */
  moveParaEdge(toEnd, extend) {
    const pos = this.caret;
    this.place(at(pos, pos.para, toEnd ? this.paraLength(pos) : 0), extend);
  }

  hit(page, x, y, extend = false) {
    const pos = positionFromHit(parse(this.doc.hitTest(page, x, y)));
    this.place(pos, extend);
    this.preferredX = -1;
  }

  // --- Clipboard --------------------------------------------------------------------------

  /** Copies the selection into the engine's clipboard; returns its plain text. */
  copy() {
    const r = this.range();
    if (!r) return '';
    const [s, e] = r;
    if (s.cell) this.doc.copySelectionInCellByPath(s.sec, s.cell.parentPara, pathJson(s), s.para, s.off, e.para, e.off);
    else this.doc.copySelection(s.sec, s.para, s.off, e.para, e.off);
    return this.selectedText();
  }

  /** Pastes the engine's own clipboard (formatting kept) at the caret. */
  pasteInternal() {
    this.checkpoint();
    this.removeSelection();
    const pos = this.caret;
    const r = parse(pos.cell
      ? this.doc.pasteInternalInCellByPath(pos.sec, pos.cell.parentPara, pathJson(pos), pos.off)
      : this.doc.pasteInternal(pos.sec, pos.para, pos.off));
    this.caret = at(pos, r.cellParaIdx ?? r.cellParaIndex ?? r.paraIdx ?? pos.para, r.charOffset ?? pos.off);
    this.changed();
  }

  clipboardText() {
    return this.doc.hasInternalClipboard() ? this.doc.getClipboardText() : '';
  }

  // --- Formatting -------------------------------------------------------------------------

  /** Character properties of the character at `pos`. */
  charProps(pos) {
    return parse(pos.cell
      ? this.doc.getCellCharPropertiesAtByPath(pos.sec, pos.cell.parentPara, pathJson(pos), pos.off)
      : this.doc.getCharPropertiesAt(pos.sec, pos.para, pos.off));
  }

  /** The format the caret is in: the selection's first character, else the one before the caret. */
  caretChar() {
    const r = this.range();
    if (r) return this.charProps(r[0]);
    const pos = this.caret;
    return this.charProps(pos.off > 0 ? at(pos, pos.para, pos.off - 1) : pos);
  }

  /** Applies character properties from `s` to `e` (same list), paragraph by paragraph. */
  formatRange(s, e, props) {
    const json = JSON.stringify(props);
    for (let p = s.para; p <= e.para; p++) {
      const from = p === s.para ? s.off : 0;
      const to = p === e.para ? e.off : this.paraLength(at(s, p, 0));
      if (to <= from) continue;
      if (s.cell) this.doc.applyCharFormatInCellByPath(s.sec, s.cell.parentPara, pathJson(at(s, p, 0)), from, to, json);
      else this.doc.applyCharFormat(s.sec, p, from, to, json);
    }
  }

  /**
   * Character format: `change(props)` gives the properties to set from the current ones. With a
   * selection it applies there; without one it waits for the next typed text.
   */
  applyChar(change) {
    const props = change(this.caretChar());
    const r = this.range();
    if (!r) {
      this.pending = { ...(this.pending || {}), ...props };
      return;
    }
    this.checkpoint();
    this.formatRange(r[0], r[1], props);
    this.changed();
  }

  /** Current character properties, including a format waiting for the next text. */
  effectiveChar() {
    return { ...this.caretChar(), ...(this.pending || {}) };
  }

  paraProps(pos = this.caret) {
    if (pos.cell) {
      if (pos.cell.path.length !== 1) return null;
      const c = pos.cell.path[0];
      return parse(this.doc.getCellParaPropertiesAt(pos.sec, pos.cell.parentPara, c.controlIndex, c.cellIndex, pos.para));
    }
    return parse(this.doc.getParaPropertiesAt(pos.sec, pos.para));
  }

  /** Paragraph format for every paragraph the selection touches (or the caret's). */
  applyPara(change) {
    const [s, e] = this.range() || [this.caret, this.caret];
    if (s.cell && s.cell.path.length !== 1) return;
    const props = JSON.stringify(change(this.paraProps(s)));
    this.checkpoint();
    for (let p = s.para; p <= e.para; p++) {
      if (s.cell) {
        const c = s.cell.path[0];
        this.doc.applyParaFormatInCell(s.sec, s.cell.parentPara, c.controlIndex, c.cellIndex, p, props);
      } else {
        this.doc.applyParaFormat(s.sec, p, props);
      }
    }
    this.changed();
  }

  // --- Breaks and tables ------------------------------------------------------------------

  /** Page or column break at the caret (body only). */
  insertBreak(kind) {
    const pos = this.caret;
    if (pos.cell) return;
    this.checkpoint();
    this.removeSelection();
    const r = parse(kind === 'column'
      ? this.doc.insertColumnBreak(pos.sec, this.caret.para, this.caret.off)
      : this.doc.insertPageBreak(pos.sec, this.caret.para, this.caret.off));
    this.caret = at(this.caret, r.paraIdx ?? this.caret.para + 1, r.charOffset ?? 0);
    this.changed();
  }

  /** The table around the caret when it sits in a cell of a top-level table, else null. */
  table() {
    const pos = this.caret;
    if (!pos.cell || pos.cell.path.length !== 1) return null;
    const c = pos.cell.path[0];
    const info = parse(this.doc.getCellInfo(pos.sec, pos.cell.parentPara, c.controlIndex, c.cellIndex));
    const dims = parse(this.doc.getTableDimensions(pos.sec, pos.cell.parentPara, c.controlIndex));
    return { doc: this.doc, sec: pos.sec, parentPara: pos.cell.parentPara, ctrl: c.controlIndex, cell: c.cellIndex, ...info, ...dims };
  }

  createTable(rows, cols) {
    const pos = this.caret;
    if (pos.cell) return;
    this.checkpoint();
    this.removeSelection();
    this.doc.createTable(pos.sec, this.caret.para, this.caret.off, rows, cols);
    this.changed();
  }

  /**
   * A change of the table around the caret: `op(t)` calls the engine. The caret then goes to
   * the first cell, or after the table when the table is gone.
   */
  editTable(op, { removesTable = false } = {}) {
    const t = this.table();
    if (!t) return false;
    this.checkpoint();
    op(t);
    this.anchor = null;
    if (removesTable) {
      this.caret = { sec: t.sec, para: t.parentPara, off: 0, cell: null };
    } else {
      const path = [{ controlIndex: t.ctrl, cellIndex: 0, cellParaIndex: 0 }];
      this.caret = { sec: t.sec, para: 0, off: 0, cell: { parentPara: t.parentPara, path } };
    }
    this.changed();
    return true;
  }
}
