// Dragging a tab: along the strip to reorder it, out of it to another window or a new one, with
// the document's card following the pointer in the shell's ghost window.
import { $, uiLang, toast } from '../ui/index.js';
import { tell } from './bridge-tabs.js';
import { tabGhostCard } from './ghost-card.js';
import { dropIndex, isDrag, isOutOfStrip, reorderTarget } from './strip-rules.js';

/**
 * `on`: the drag in progress (null when none); `justDropped`: true from the end of a drag until
 * the next task, so the click that ends it does nothing; `ghost`: the chain of ghost requests,
 * each sent after the one before, so a hide never overtakes its show.
 */
export const TABDRAG = { on: null, justDropped: false, ghost: Promise.resolve() };

function ghost(...args) {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.dragGhost !== 'function') return;
  // A missing ghost never blocks a drag.
  TABDRAG.ghost = TABDRAG.ghost.then(() => bridge.dragGhost(...args)).catch(() => {});
}

function clearDropMarks(strip) {
  for (const el of strip.querySelectorAll('.drop-before, .drop-after')) el.classList.remove('drop-before', 'drop-after');
}

function detach(id) {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.tabDetach !== 'function') return;
  Promise.resolve()
    .then(() => bridge.tabDetach(id))
    .then((answer) => {
      if (answer !== 'only') return; // "moved" and "new": the shell pushes the new lists
      toast(uiLang() === 'ko'
        ? '탭이 하나뿐인 창입니다 — 다른 Tarvo 창 위에 놓으면 그 창으로 옮겨집니다.'
        : 'This is the window\'s only tab — drop it on another Tarvo window to move it there.');
    }, (err) => toast(String(err && err.message ? err.message : err), true));
}

/** Where the pointer is in the drag: out of the strip, or the index it would drop before. */
function track(st, e, strip, app) {
  const box = strip.getBoundingClientRect();
  st.out = isOutOfStrip(e.clientX, e.clientY, { width: window.innerWidth, height: window.innerHeight }, box);
  app.classList.toggle('tabout', st.out);
  clearDropMarks(strip);
  st.index = -1;
  if (st.out) return;
  const tabs = Array.from(strip.querySelectorAll('.dtab'));
  st.index = dropIndex(e.clientX, tabs.map((t) => {
    const r = t.getBoundingClientRect();
    return r.left + r.width / 2;
  }));
  if (st.index < tabs.length) tabs[st.index].classList.add('drop-before');
  else if (tabs.length) tabs[tabs.length - 1].classList.add('drop-after');
}

/** A pointer press on a tab: becomes a drag once the pointer has travelled far enough. */
export function tabDragStart(e, el, entry, list) {
  if (e.button !== 0 || (e.target.closest && e.target.closest('.x'))) return;
  const strip = $('docTabs');
  const app = document.querySelector('.app');
  const st = { x0: e.clientX, y0: e.clientY, moving: false, index: -1, out: false };
  TABDRAG.on = st;
  try {
    el.setPointerCapture(e.pointerId); // the page keeps the pointer outside the window too
  } catch {
    /* a pointer that cannot be captured still drags inside the page */
  }

  const move = (ev) => {
    if (TABDRAG.on !== st) return;
    if (!st.moving) {
      if (!isDrag(ev.clientX - st.x0, ev.clientY - st.y0)) return;
      st.moving = true;
      el.classList.add('dragging');
      app.classList.add('tabdrag');
      const card = tabGhostCard(entry);
      ghost(true, card.html, card.w, card.h);
    }
    track(st, ev, strip, app);
  };
  const drop = () => finish(true);
  const cancel = () => finish(false);
  const escape = (ev) => {
    if (ev.key !== 'Escape') return;
    ev.preventDefault();
    ev.stopPropagation();
    finish(false);
  };
  el.addEventListener('pointermove', move);
  el.addEventListener('pointerup', drop);
  el.addEventListener('pointercancel', cancel);
  el.addEventListener('lostpointercapture', cancel);
  document.addEventListener('keydown', escape, true);

  function finish(dropped) {
    if (TABDRAG.on !== st) return; // events of an older drag
    TABDRAG.on = null;
    el.removeEventListener('pointermove', move);
    el.removeEventListener('pointerup', drop);
    el.removeEventListener('pointercancel', cancel);
    el.removeEventListener('lostpointercapture', cancel);
    document.removeEventListener('keydown', escape, true);
    try {
      el.releasePointerCapture(e.pointerId);
    } catch {
      /* released already */
    }
    clearDropMarks(strip);
    el.classList.remove('dragging');
    app.classList.remove('tabdrag', 'tabout');
    if (!st.moving) return; // a plain click
    ghost(false);
    TABDRAG.justDropped = true;
    setTimeout(() => {
      TABDRAG.justDropped = false;
    }, 0);
    if (!dropped) return;
    if (st.out) {
      detach(entry.id);
      return;
    }
    if (st.index < 0) return;
    const from = (list || []).findIndex((t) => t.id === entry.id);
    const to = reorderTarget(from, st.index);
    if (to !== null) tell('tabMove', entry.id, to);
  }
}
