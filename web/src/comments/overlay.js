// The comment overlay of every page: strokes, highlights and shapes drawn in the page's SVG ink
// layer, the other comments as boxes; selecting, moving, resizing and deleting them. Records
// are in displayed-page points, so drawing multiplies by the zoom and the pointer divides by it.
//
// A page may carry thousands of comments, so the overlay redraws only what changed: each comment
// is one group of the ink layer (or one box) remembered with the record it was drawn from, a
// redraw rebuilds only the comments whose record changed, selecting redraws the two comments
// whose selection changed, and the pointer is handled once per layer rather than per comment.
import { dropHistory, findAnno, nextUid, operationRunning, pushHistory, state, whenIdle } from '../document/index.js';
import { SVG_NS, toast } from '../ui/index.js';
import { editComment, editNoteText, markSelectedRow, refreshComments } from './comment-panel.js';
import { HL_ALPHA, NOTE_SIZE, SHAPE_W, extentOf, isBoxAnno, markLine, segPoints, shapeSegs, shiftDrawn, strokePaths } from './comments-model.js';
import { beginEdit } from './edit-text.js';

// Strokes and shapes are easy to hit: the invisible hit path is at least this wide (pixels).
export const HIT_MIN_PX = 10;
// A stroke or shape starts moving once the pointer has travelled this far (points).
export const DRAG_START_PT = 2;
// Bounds of a text box's size when resized, and the smallest box a resize leaves.
export const TEXT_SIZE_MIN = 6;
export const TEXT_SIZE_MAX = 240;
export const BOX_MIN_W = 24;
export const BOX_MIN_H = 16;

export function pageAnnos(i) {
  return state.annos[i] || [];
}

/** The list of page i's comments, created when it has none. */
export function pageAnnoList(i) {
  if (!Array.isArray(state.annos[i])) state.annos[i] = [];
  return state.annos[i];
}

export function svgEl(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) if (v !== undefined && v !== null) el.setAttribute(k, String(v));
  return el;
}

/** A pointer event as a point of the page: points from the overlay's top-left corner. */
export function evToPt(e, rec) {
  const r = rec.overlay.getBoundingClientRect();
  return { x: (e.clientX - r.left) / state.scale, y: (e.clientY - r.top) / state.scale };
}

/** Ends typing in a comment box: presses on comments prevent the default focus change, so the
 *  box being typed in would otherwise keep the focus. */
export function endTyping() {
  const el = document.activeElement;
  if (el && el.isContentEditable && el.closest && el.closest('.overlay')) el.blur();
}

/** Follows the pointer until it is released or cancelled: on window, so re-drawn elements
 *  under the pointer do not end the gesture. */
export function trackPointer(e, onMove, onUp) {
  const move = (ev) => {
    if (ev.pointerId === e.pointerId && onMove) onMove(ev);
  };
  const up = (ev) => {
    if (ev.pointerId !== e.pointerId) return;
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', up);
    window.removeEventListener('pointercancel', up);
    if (onUp) onUp(ev, ev.type === 'pointercancel');
  };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
  window.addEventListener('pointercancel', up);
}

/** The ink layer's two groups: the drawn comments and the live drawing of a gesture. The
 *  comments' hit targets are handled here, once for the layer. */
export function inkGroups(rec) {
  let marks = rec.ink.querySelector('g.marks');
  let live = rec.ink.querySelector('g.live');
  if (!marks) {
    marks = svgEl('g', { class: 'marks' });
    live = svgEl('g', { class: 'live' });
    rec.ink.replaceChildren(marks, live);
    rec.inkDrawn = new Map();
    wireHits(rec, marks);
  }
  return { marks, live };
}

export function pathOfPoints(pts, s) {
  return pts.map((p, k) => `${k ? 'L' : 'M'}${p.x * s} ${p.y * s}`).join(' ');
}

/** A stroke's paths as one SVG path (one element, so a marker's overlaps don't darken). */
export function pathOfStroke(a, s) {
  return strokePaths(a).map((pts) => pathOfPoints(pts, s)).join(' ');
}

export function pathOfSegs(segs, s) {
  return segs.map((g) => (g[0] === 'h' ? 'Z' : g[0].toUpperCase() + g.slice(1).map((v) => v * s).join(' '))).join(' ');
}

/** The SVG nodes that draw one comment at scale s (without hit targets). */
export function markNodes(a, s, selected) {
  const nodes = [];
  if (a.type === 'stroke') {
    const marker = a.alpha != null;
    nodes.push(svgEl('path', {
      d: pathOfStroke(a, s), fill: 'none', stroke: a.color, 'stroke-width': a.width * s,
      'stroke-linecap': 'round', 'stroke-linejoin': 'round', 'stroke-opacity': marker ? a.alpha : null,
      class: marker ? 'blend' : null, opacity: selected ? (marker ? 0.7 : 0.55) : null,
    }));
  } else if (a.type === 'highlight') {
    for (const r of a.rects) {
      if (a.mark) {
        // Along the text, as thick as the text makes it (at least a pixel).
        const l = markLine(r, a.mark);
        nodes.push(svgEl('line', {
          x1: l.x1 * s, y1: l.y1 * s, x2: l.x2 * s, y2: l.y2 * s, stroke: a.color, 'stroke-width': Math.max(1, l.t * s),
        }));
      } else {
        nodes.push(markArea(r, s, { fill: a.color, 'fill-opacity': a.alpha ?? HL_ALPHA, class: 'blend' }));
      }
      if (selected) {
        nodes.push(svgEl('rect', {
          x: r.x * s, y: r.y * s, width: r.w * s, height: r.h * s, class: 'selline', 'stroke-dasharray': a.mark ? '4 2' : '4 3',
        }));
      }
    }
  } else if (a.type === 'shape') {
    const d = pathOfSegs(shapeSegs(a), s);
    nodes.push(svgEl('path', {
      d, fill: 'none', stroke: a.color, 'stroke-width': (a.width || SHAPE_W) * s, 'stroke-linecap': 'round', 'stroke-linejoin': 'round',
    }));
    if (selected) {
      // Around the shape rather than on it, so it shows on a shape of the accent colour too.
      const e = extentOf(segPoints(shapeSegs(a)), (a.width || SHAPE_W) / 2 + 3);
      nodes.push(svgEl('rect', {
        x: e.x0 * s, y: e.y0 * s, width: (e.x1 - e.x0) * s, height: (e.y1 - e.y0) * s, class: 'selline', 'stroke-dasharray': `${4 * s} ${3 * s}`,
      }));
    }
  }
  return nodes;
}

/** A highlight's area: its rectangle, or the quad of text read from a file. */
export function markArea(r, s, attrs) {
  if (!r.q) return svgEl('rect', { ...attrs, x: r.x * s, y: r.y * s, width: r.w * s, height: r.h * s });
  const [x1, y1, x2, y2, x3, y3, x4, y4] = r.q.map((v) => v * s);
  return svgEl('polygon', { ...attrs, points: `${x1},${y1} ${x2},${y2} ${x4},${y4} ${x3},${y3}` });
}

/** Invisible targets along a stroke or shape, or over each highlight rectangle. They take the
 *  pointer only under Select: while a drawing tool is on, the overlay's surface lies over them. */
export function hitNodes(a, s) {
  const attrs = { class: 'anno hit', 'data-id': a.id };
  if (a.type === 'highlight') {
    return a.rects.map((r) => svgEl('rect', { ...attrs, x: r.x * s, y: r.y * s, width: r.w * s, height: r.h * s }));
  }
  const d = a.type === 'stroke' ? pathOfStroke(a, s) : pathOfSegs(shapeSegs(a), s);
  const w = Math.max(HIT_MIN_PX, (a.width || SHAPE_W) * s + 8);
  return [svgEl('path', { ...attrs, d, 'stroke-width': w })];
}

/** What a drawn comment looks like: when this changes, its drawing is rebuilt. */
export function drawnKey(a, selected) {
  return `${state.scale}|${selected ? 1 : 0}|${JSON.stringify(a)}`;
}

/** One comment of the ink layer: its marks and its hit targets. */
export function inkGroup(a, selected) {
  const g = svgEl('g', { 'data-id': a.id });
  g.append(...markNodes(a, state.scale, selected), ...hitNodes(a, state.scale));
  return g;
}

/** The overlay's surface: over the ink layer, under the comment boxes; it takes the pointer
 *  while a drawing tool is on. */
export function toolSurface(rec) {
  let surface = rec.surface;
  if (!surface || surface.parentNode !== rec.overlay) {
    surface = document.createElement('div');
    surface.className = 'surface';
    rec.ink.after(surface);
    rec.surface = surface;
  }
  return surface;
}

/** Places `nodes` as the children of `parent` from index `from` on, touching the document only
 *  when they are not already there in that order. */
export function placeChildren(parent, nodes, from = 0) {
  const children = parent.children;
  let same = children.length === from + nodes.length;
  for (let k = 0; same && k < nodes.length; k++) same = children[from + k] === nodes[k];
  if (same) return;
  const before = [...children].slice(0, from);
  parent.replaceChildren(...before, ...nodes);
}

/** Draws page i's ink layer from its records, rebuilding only the comments that changed. */
export function renderInk(i) {
  const rec = state.pages[i];
  if (!rec || rec.bare || !rec.ink) return;
  const { marks } = inkGroups(rec);
  const drawn = new Map();
  const groups = [];
  for (const a of pageAnnos(i)) {
    if (isBoxAnno(a)) continue;
    const selected = a.id === state.selAnno;
    const key = drawnKey(a, selected);
    const old = rec.inkDrawn.get(a.id);
    const g = old && old.key === key ? old.g : inkGroup(a, selected);
    drawn.set(a.id, { key, g });
    groups.push(g);
  }
  rec.inkDrawn = drawn;
  placeChildren(marks, groups);
}

/** Draws one comment of page i's ink layer again (a selection, a drag). */
export function redrawInk(i, a) {
  const rec = state.pages[i];
  if (!rec || rec.bare || !rec.ink || isBoxAnno(a)) return;
  inkGroups(rec);
  const old = rec.inkDrawn.get(a.id);
  const selected = a.id === state.selAnno;
  const key = drawnKey(a, selected);
  if (old && old.key === key) return;
  if (!old || !old.g.isConnected) {
    renderInk(i);
    return;
  }
  const g = inkGroup(a, selected);
  rec.inkDrawn.set(a.id, { key, g });
  old.g.replaceWith(g);
}

/** Presses and double-clicks on the hit targets of a page's ink layer. */
export function wireHits(rec, marks) {
  const hitId = (e) => {
    const hit = e.target && e.target.closest ? e.target.closest('.hit') : null;
    return hit ? Number(hit.dataset.id) : null;
  };
  marks.addEventListener('pointerdown', (e) => {
    const id = hitId(e);
    if (id !== null) onHitPress(e, rec, id);
  });
  marks.addEventListener('dblclick', (e) => {
    const id = hitId(e);
    if (id === null) return;
    e.stopPropagation();
    if (commentsLocked()) return;
    const live = findAnno(id);
    if (live) editComment(live.i, live.a);
  });
}

/** A press on a stroke, shape or highlight selects it; strokes and shapes can then be dragged. */
export function onHitPress(e, rec, id) {
  if (e.button !== 0 || state.tool !== 'select') return;
  e.stopPropagation();
  e.preventDefault();
  if (commentsLocked()) return;
  endTyping();
  const found = findAnno(id);
  if (!found) return;
  selectAnno(id);
  if (found.a.type === 'highlight') return;
  const start = evToPt(e, rec);
  let last = start;
  let moving = false;
  trackPointer(e, (ev) => {
    const p = evToPt(ev, rec);
    if (!moving && Math.hypot(p.x - start.x, p.y - start.y) < DRAG_START_PT) return;
    const live = findAnno(id);
    if (!live) return;
    if (!moving) {
      moving = true;
      pushHistory();
    }
    shiftDrawn(live.a, p.x - last.x, p.y - last.y);
    last = p;
    redrawInk(live.i, live.a);
  }, () => {
    if (moving) refreshComments();
  });
}

/** Page i's comment boxes from the records: a box is rebuilt only when its record changed, and
 *  a box being typed in is kept as it is. */
export function renderBoxes(i) {
  const rec = state.pages[i];
  if (!rec || rec.bare || !rec.overlay) return;
  const before = rec.boxDrawn || new Map();
  const drawn = new Map();
  const els = [];
  for (const a of pageAnnos(i)) {
    if (!isBoxAnno(a)) continue;
    const old = before.get(a.id);
    const key = drawnKey(a, false);
    let el = old && (old.key === key || isEditing(old.el)) ? old.el : null;
    if (!el) {
      el = makeBox(a, i);
      placeBox(el, a);
    }
    el.classList.toggle('sel', a.id === state.selAnno);
    drawn.set(a.id, { key, el });
    els.push(el);
  }
  rec.boxDrawn = drawn;
  // The boxes follow the ink layer and the surface.
  toolSurface(rec);
  placeChildren(rec.overlay, els, 2);
}

/** The element of a box comment, with its delete and resize handles. */
export function makeBox(a, i) {
  const el = document.createElement('div');
  el.className = `anno ${a.type}`;
  el.dataset.id = String(a.id);
  fillBox(el, a);
  const locked = a.type === 'image' && a.locked;
  if (locked) el.classList.add('locked');
  else {
    const del = document.createElement('span');
    del.className = 'h-del';
    del.textContent = '×';
    del.title = 'Delete';
    el.appendChild(del);
    if (a.type !== 'note' && a.type !== 'edit') {
      const rsz = document.createElement('span');
      rsz.className = 'h-rsz';
      el.appendChild(rsz);
    }
  }
  el.addEventListener('pointerdown', (e) => onBoxPress(e, el, i, a.id));
  el.addEventListener('dblclick', (e) => onBoxDoubleClick(e, el, i, a.id));
  return el;
}

/** The look of a box by its type (texts always as text, never as markup). */
export function fillBox(el, a) {
  const body = document.createElement('div');
  body.className = 'body';
  switch (a.type) {
    case 'text':
      body.textContent = a.text || '';
      el.style.color = a.color;
      break;
    case 'note':
      el.style.background = a.color;
      el.title = (a.meta && a.meta.T ? a.meta.T + ': ' : '') + (a.text || '');
      break;
    case 'edit':
      body.textContent = a.text || '';
      el.style.background = a.bg;
      el.style.color = a.color;
      break;
    case 'stamp':
      body.textContent = a.label || '';
      el.style.color = a.color;
      el.style.borderColor = a.color;
      break;
    case 'image': {
      const img = document.createElement('img');
      if (/^data:image\//.test(String(a.dataUrl || ''))) img.src = a.dataUrl;
      img.alt = '';
      img.draggable = false;
      body.appendChild(img);
      break;
    }
    case 'redact':
      el.title = 'Redaction mark — removed when you apply redactions';
      break;
    default:
      break;
  }
  el.appendChild(body);
}

/** Position and size of a box at the current zoom. */
export function placeBox(el, a) {
  const s = state.scale;
  el.style.left = a.x * s + 'px';
  el.style.top = a.y * s + 'px';
  const body = el.querySelector(':scope > .body');
  if (a.type === 'text') {
    el.style.fontSize = a.size * s + 'px';
  } else if (a.type === 'note') {
    el.style.width = el.style.height = NOTE_SIZE * s + 'px';
  } else {
    el.style.width = a.w * s + 'px';
    el.style.height = a.h * s + 'px';
  }
  if (a.type === 'edit') {
    el.style.fontSize = a.size * s + 'px';
    el.style.lineHeight = a.h * s + 'px';
  }
  if (a.type === 'stamp' && body) body.style.fontSize = Math.min(a.h * s * 0.5, 18) + 'px';
}

/** A box whose text is being typed: redraws leave it alone. */
export function isEditing(el) {
  return el.classList.contains('editing');
}

/** Under Select, a press selects the box and moves it, or works its handle. */
export function onBoxPress(e, el, i, id) {
  if (e.button !== 0 || state.tool !== 'select' || isEditing(el)) return;
  const found = findAnno(id);
  if (!found) return;
  e.stopPropagation();
  e.preventDefault();
  if (commentsLocked()) return;
  const onHandle = (cls) => e.target.classList.contains(cls);
  endTyping(); // may redraw this page's boxes: the box is looked up again below
  if (onHandle('h-del')) {
    removeAnno(found.i, id);
    return;
  }
  selectAnno(id);
  if (onHandle('h-rsz')) resizeBox(e, found.i, found.a);
  else moveBox(e, (boxBody(found.i, id) || { el }).el, found.i, found.a);
}

/** Moves a box with the pointer, top-left kept on the page; one undo step at the first move. */
export function moveBox(e, el, i, a) {
  const rec = state.pages[i];
  const start = evToPt(e, rec);
  const x0 = a.x;
  const y0 = a.y;
  let moved = false;
  trackPointer(e, (ev) => {
    const p = evToPt(ev, rec);
    if (!moved) {
      if (p.x === start.x && p.y === start.y) return;
      moved = true;
      pushHistory();
    }
    a.x = Math.max(0, x0 + p.x - start.x);
    a.y = Math.max(0, y0 + p.y - start.y);
    placeBox(el, a);
  }, () => {
    if (moved) refreshComments();
  });
}

/** Resizes a box: a text box by its size, a picture keeping its proportions, others freely. */
export function resizeBox(e, i, a) {
  const rec = state.pages[i];
  const start = evToPt(e, rec);
  const orig = { size: a.size, w: a.w, h: a.h };
  let moved = false;
  trackPointer(e, (ev) => {
    const p = evToPt(ev, rec);
    if (!moved) {
      moved = true;
      pushHistory();
    }
    Object.assign(a, resizedBox(a.type, orig, p.x - start.x, p.y - start.y));
    renderBoxes(i);
  }, () => {
    if (moved) refreshComments();
  });
}

/** The new size of a box dragged by its handle by (dx, dy) points. */
export function resizedBox(type, orig, dx, dy) {
  if (type === 'text') return { size: Math.min(TEXT_SIZE_MAX, Math.max(TEXT_SIZE_MIN, Math.round(orig.size + dy))) };
  const w = Math.max(BOX_MIN_W, orig.w + dx);
  if (type === 'image') return { w, h: w * (orig.h / orig.w) };
  return { w, h: Math.max(BOX_MIN_H, orig.h + dy) };
}

export function onBoxDoubleClick(e, el, i, id) {
  const found = findAnno(id);
  if (!found || isEditing(el)) return;
  e.stopPropagation();
  if (commentsLocked()) return;
  const { a } = found;
  if (a.type === 'text') startTextBoxEdit(found.i, id, false);
  else if (a.type === 'note') editNoteText(found.i, a);
  else if (a.type === 'edit') beginEdit(found.i, id);
}

/** Everything on page i drawn again, and the comments panel refreshed. */
export function renderOverlay(i) {
  renderInk(i);
  renderBoxes(i);
  refreshComments();
}

/** A signature that loses the selection is locked for good: it can no longer be moved. */
export function lockSignature(id) {
  const found = findAnno(id);
  if (!found || found.a.type !== 'image' || found.a.pasted || found.a.locked) return;
  found.a.locked = true;
  renderBoxes(found.i);
  toast("Signature locked — it can't be moved or copied");
}

/** Selects comment `id` (null: none): only the comment that loses the selection and the one
 *  that gets it are shown anew; a box keeps its element, so a box under the pointer survives. */
export function selectAnno(id) {
  const prev = state.selAnno;
  if (prev !== null && prev !== undefined && prev !== id) lockSignature(prev);
  state.selAnno = id ?? null;
  for (const changed of new Set([prev, state.selAnno])) showSelection(changed);
  markSelectedRow();
}

/** Shows whether comment `id` is the selected one, on its page. */
export function showSelection(id) {
  if (id === null || id === undefined) return;
  const found = findAnno(id);
  if (!found) return;
  if (!isBoxAnno(found.a)) {
    redrawInk(found.i, found.a);
    return;
  }
  const shown = boxBody(found.i, id);
  if (shown) shown.el.classList.toggle('sel', id === state.selAnno);
}

/** Deletes a comment as one undo step. */
export function removeAnno(i, id) {
  if (commentsLocked()) return;
  const list = pageAnnos(i);
  const k = list.findIndex((a) => a.id === id);
  if (k < 0) return;
  pushHistory();
  list.splice(k, 1);
  if (state.selAnno === id) state.selAnno = null;
  renderOverlay(i);
}

/**
 * A new comment on page i as one undo step; `then(record)` follows (selecting it, typing into
 * it). While a document operation runs the comment lands after it, on the page of that index
 * when the document still has one.
 */
export function addComment(i, record, then) {
  return whenIdle(() => {
    if (!state.pages[i]) return null;
    pushHistory();
    const a = addAnno(i, { id: nextUid(), ...record });
    if (then) then(a);
    return a;
  });
}

/**
 * Existing comments are not changed while a document operation runs: the reload that ends it
 * replaces them. True (and the user is told) when that is now.
 */
export function commentsLocked() {
  if (!operationRunning()) return false;
  toast('Wait until the change to the document has finished.');
  return true;
}

/** Adds a record to page i and draws it. */
export function addAnno(i, a) {
  pageAnnoList(i).push(a);
  renderOverlay(i);
  return a;
}

/** Puts the caret at the end of an editable element, or selects all of it. */
export function placeCaret(el, selectAll) {
  el.focus();
  const sel = window.getSelection && window.getSelection();
  if (!sel || !document.createRange) return;
  const range = document.createRange();
  range.selectNodeContents(el);
  if (!selectAll) range.collapse(false);
  sel.removeAllRanges();
  sel.addRange(range);
}

/** The box element of a comment and its body, if it is shown. */
export function boxBody(i, id) {
  const rec = state.pages[i];
  const drawn = rec && rec.boxDrawn && rec.boxDrawn.get(Number(id));
  const el = drawn && drawn.el.isConnected ? drawn.el : null;
  return el ? { el, body: el.querySelector(':scope > .body') } : null;
}

/**
 * Makes a text box editable. When it loses the focus its text is stored (one trailing line
 * break dropped); a blank text deletes the box, and a box that was new and stays blank takes
 * its undo step back, as if it had never been placed.
 */
export function startTextBoxEdit(i, id, fresh) {
  const found = findAnno(id);
  const shown = boxBody(i, id);
  if (!found || !shown) return;
  const { el, body } = shown;
  const editsAtStart = state.edits;
  el.classList.add('editing');
  body.contentEditable = 'true';
  placeCaret(body, false);
  body.addEventListener('blur', () => {
    const text = String(body.innerText ?? body.textContent ?? '').replace(/\n$/, '');
    body.removeAttribute('contenteditable');
    el.classList.remove('editing');
    const live = findAnno(id);
    if (!live) return;
    if (text.trim()) {
      live.a.text = text;
      renderOverlay(live.i);
      return;
    }
    const list = pageAnnos(live.i);
    list.splice(list.indexOf(live.a), 1);
    if (state.selAnno === id) state.selAnno = null;
    if (fresh && state.edits === editsAtStart) dropHistory();
    renderOverlay(live.i);
  }, { once: true });
}
