// The drawing tools: choosing one, and what a press on a page's overlay starts with it.
import { permitted, state } from '../document/index.js';
import { bus } from '../events.js';
import { logAs, logCaught } from '../log.js';
import { services } from '../services.js';
import { pageIndexOf, pageTextBoxes } from '../stage/index.js';
import { toast } from '../ui/index.js';
import { editNote } from './comment-panel.js';
import { HL_ALPHA, MARKER_W, NOTE_COLOR, NOTE_SIZE, TEXT_BOX_SIZE, constrainEnd } from './comments-model.js';
import { startEditText } from './edit-text.js';
import { addComment, endTyping, evToPt, inkGroups, markNodes, selectAnno, startTextBoxEdit, toolSurface, trackPointer } from './overlay.js';
import { buildSwatches, usesHighlightPalette } from './swatches.js';
import { hlPos, hlRects, keptRects, spanRect } from './text-marks.js';

// Tools that follow the text like a selection (a text cursor over the page).
export const TEXT_MARK_TOOLS = ['highlight', 'underline', 'strike'];
export const SHAPE_TOOLS = ['rect', 'ellipse', 'line', 'arrow'];
// A shape whose ends are closer than this (points) was a click, not a drawing.
export const SHAPE_MIN_PT = 4;

export function annotateAllowed() {
  return permitted('annotate');
}

/** Chooses a tool. Drawing needs the "annotate" permission; refused, Select stays. */
export function setTool(t) {
  if (t !== 'select' && !annotateAllowed()) t = 'select';
  const hlBefore = usesHighlightPalette();
  state.tool = t;
  if (hlBefore !== usesHighlightPalette()) buildSwatches();
  if (t !== 'select') services.clearMarquee();
  if (TEXT_MARK_TOOLS.includes(t)) warmTextBoxes();
  for (const b of document.querySelectorAll('#toolGroup [data-tool]')) b.classList.toggle('on', b.dataset.tool === t);
  bus.emit('tool');
  setOverlayClasses();
  // The overlays' surfaces take or leave the pointer: nothing on the pages is drawn again.
  if (t !== 'select' && state.selAnno !== null && state.selAnno !== undefined) selectAnno(null);
}

/** Every overlay takes the pointer while a drawing tool is on (its surface covers the drawn
 *  comments, under the comment boxes), with a text cursor for the tools that work on text. */
export function setOverlayClasses() {
  for (const rec of state.pages) if (!rec.bare && rec.overlay) setSurfaceClasses(rec);
}

export function setSurfaceClasses(rec) {
  const active = state.tool !== 'select';
  const surface = toolSurface(rec);
  surface.classList.toggle('active', active);
  surface.classList.toggle('hl', active && (TEXT_MARK_TOOLS.includes(state.tool) || state.tool === 'edittext'));
}

/** Text boxes of every drawn page are computed in advance for the text marks. */
export function warmTextBoxes() {
  state.pages.forEach((rec, i) => {
    if (rec.rendered) pageTextBoxes(i).catch(logAs('text of page ' + (i + 1)));
  });
}

/** Called by the stage for each new page: a press on the overlay starts the active tool. */
export function wireOverlay(rec) {
  // The page's index changes when pages move; it is read at the press.
  rec.overlay.addEventListener('pointerdown', (e) => onOverlayPress(e, rec, pageIndexOf(rec)));
  setSurfaceClasses(rec);
}

export function onOverlayPress(e, rec, i) {
  const t = state.tool;
  if (e.button !== 0 || t === 'select' || state.pages[i] !== rec) return;
  // The gesture belongs to the tool: the stage must not start marking an area under it.
  e.stopPropagation();
  e.preventDefault();
  endTyping();
  try {
    rec.overlay.setPointerCapture(e.pointerId);
  } catch (err) {
    logCaught('tool pointer capture', err); // the pointer is followed on the window anyway
  }
  if (t === 'pen' || t === 'marker') startStroke(e, rec, i, t === 'marker');
  else if (TEXT_MARK_TOOLS.includes(t)) startTextMark(e, rec, i, t);
  else if (t === 'text') placeTextBox(e, rec, i);
  else if (t === 'note') startNote(e, rec, i);
  else if (SHAPE_TOOLS.includes(t)) startShape(e, rec, i, t);
  else if (t === 'redact') services.startRedactBox(e, rec, i);
  else if (t === 'edittext') startEditText(e, rec, i);
}

/** Pen and marker: one undo step when the stroke is done; a single point adds nothing. */
export function startStroke(e, rec, i, marker) {
  const a = marker
    ? { type: 'stroke', color: state.hlColor, width: MARKER_W, alpha: HL_ALPHA, pts: [evToPt(e, rec)] }
    : { type: 'stroke', color: state.color, width: state.penW, pts: [evToPt(e, rec)] };
  const { live } = inkGroups(rec);
  const draw = () => live.replaceChildren(...markNodes(a, state.scale, false));
  draw();
  trackPointer(e, (ev) => {
    const p = evToPt(ev, rec);
    const last = a.pts[a.pts.length - 1];
    if (p.x === last.x && p.y === last.y) return; // a move that goes nowhere adds no point
    a.pts.push(p);
    draw();
  }, () => {
    live.replaceChildren();
    if (a.pts.length < 2) return;
    addComment(i, a);
  });
}

/** The record a text-mark tool makes. */
export function textMarkRecord(tool) {
  if (tool === 'highlight') return { type: 'highlight', color: state.hlColor, alpha: HL_ALPHA, rects: [] };
  return { type: 'highlight', mark: tool === 'strike' ? 'strike' : 'underline', color: state.color, rects: [] };
}

/**
 * Highlight, underline and strike-out follow the text from the word pressed to the pointer;
 * pressed beside any text they mark the rectangle dragged (pictures, tables, scans). The
 * gesture may end before the page's text is known: the mark is then made once it is.
 */
export function startTextMark(e, rec, i, tool) {
  const a = textMarkRecord(tool);
  const p0 = evToPt(e, rec);
  let p = p0;
  let boxes = null;
  let start = null;
  let released = false;
  const { live } = inkGroups(rec);
  const compute = () => {
    if (!boxes) return [];
    if (!start) return [spanRect(p0, p)];
    const end = hlPos(boxes, p, false);
    return end ? hlRects(boxes, start, end) : [];
  };
  const draw = () => {
    a.rects = compute();
    live.replaceChildren(...markNodes(a, state.scale, false));
  };
  const finish = () => {
    live.replaceChildren();
    const rects = keptRects(compute());
    if (!rects.length) {
      if (!start) toast('Drag over text, or drag a box around a picture or table');
      return;
    }
    addComment(i, { ...a, rects });
  };
  trackPointer(e, (ev) => {
    p = evToPt(ev, rec);
    draw();
  }, () => {
    released = true;
    if (boxes) finish();
  });
  pageTextBoxes(i).catch((err) => {
    logCaught('text of page ' + (i + 1), err); // the mark follows the rectangle dragged
    return { lines: [], flat: [] };
  }).then((found) => {
    boxes = found;
    start = hlPos(boxes, p0, true);
    if (released) finish();
    else draw();
  });
}

/** A text box at the pointer, typed into at once; the tool returns to Select. */
export function placeTextBox(e, rec, i) {
  const p = evToPt(e, rec);
  addComment(i, { type: 'text', x: p.x, y: p.y, size: TEXT_BOX_SIZE, color: state.color, text: '' }, (a) => {
    setTool('select');
    selectAnno(a.id);
    requestAnimationFrame(() => startTextBoxEdit(i, a.id, true));
    toast('Type your text, then click elsewhere');
  });
}

/** A sticky note centred on the pointer, added once the note dialog gives it a text. */
export function startNote(e, rec, i) {
  const p = evToPt(e, rec);
  const draft = { type: 'note', x: Math.max(0, p.x - NOTE_SIZE / 2), y: Math.max(0, p.y - NOTE_SIZE / 2), color: NOTE_COLOR, text: '' };
  trackPointer(e, null, (ev, cancelled) => {
    if (cancelled) return;
    editNote(draft, (text) => {
      if (!text.trim()) return;
      addComment(i, { ...draft, text }, (a) => {
        setTool('select');
        selectAnno(a.id);
      });
    });
  });
}

/** Rectangle, ellipse, line and arrow, dragged from end to end; Shift makes squares, circles
 *  and lines at multiples of 45°. */
export function startShape(e, rec, i, kind) {
  const p0 = evToPt(e, rec);
  const a = { type: 'shape', kind, x1: p0.x, y1: p0.y, x2: p0.x, y2: p0.y, color: state.color, width: state.penW };
  const { live } = inkGroups(rec);
  const draw = () => live.replaceChildren(...markNodes(a, state.scale, false));
  trackPointer(e, (ev) => {
    const p = evToPt(ev, rec);
    const end = ev.shiftKey ? constrainEnd(kind, a.x1, a.y1, p.x, p.y) : p;
    a.x2 = end.x;
    a.y2 = end.y;
    draw();
  }, () => {
    live.replaceChildren();
    if (Math.hypot(a.x2 - a.x1, a.y2 - a.y1) < SHAPE_MIN_PT) return;
    addComment(i, a);
  });
}
