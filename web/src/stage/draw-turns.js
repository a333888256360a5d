// Turns to draw. The renderer's worker serves requests in the order they arrive, so pages are
// drawn a few at a time, the page nearest the middle of the view first and thumbnails after the
// pages, and whatever left the view before its turn is not drawn at all: after a jump or a fling
// the page the reader arrived at does not wait behind every page passed on the way.
//
// The renderer also keeps each page's drawing instructions and pictures until the page is cleaned
// up, and every font and shared resource of the document until the document is. Pages are cleaned
// up when they leave the view; once enough of them have left and nothing is being drawn, the
// document is too, so a long book read end to end does not hold all its fonts.
import { state } from '../document/index.js';
import { logCaught } from '../log.js';

// Two at a time: one page can be prepared in the worker while the other is painted here.
export const PARALLEL_DRAWS = 2;
// Cleaning the document drops the fonts of the pages still shown too; they are loaded again when
// such a page is drawn next (a zoom), so it is done only after a good part of a screenful of
// pages has gone.
export const PAGES_LEFT_PER_CLEANUP = 24;

const line = new Map(); // key → { wanted(), distance(), thumb, resolve }
let drawing = 0;
let pagesLeft = 0;
let cleaning = null;

/** Waits for a turn to draw `key`. Answers false, without a turn, when `wanted()` no longer
 *  holds by then. A key already waiting gives up its earlier place. The caller ends a turn it got
 *  with `endTurn`. */
export function takeTurn(key, { wanted, distance = () => 0, thumb = false }) {
  leaveLine(key);
  return new Promise((resolve) => {
    line.set(key, { wanted, distance, thumb, resolve });
    passTurns();
  });
}

export function endTurn() {
  drawing = Math.max(0, drawing - 1);
  cleanUpWhenIdle();
  passTurns();
}

/** Takes `key` out of the line (it left the view); its wait answers false. */
export function leaveLine(key) {
  const place = line.get(key);
  if (!place) return;
  line.delete(key);
  place.resolve(false);
}

/** Keys waiting for a turn, for the tests. */
export function waitingToDraw() {
  return line.size;
}

export function drawsRunning() {
  return drawing;
}

function passTurns() {
  while (!cleaning && drawing < PARALLEL_DRAWS && line.size) {
    let next = null;
    let best = Infinity;
    for (const [key, place] of line) {
      if (!place.wanted()) {
        line.delete(key);
        place.resolve(false);
        continue;
      }
      // Pages before thumbnails, then the nearest to the middle of the view.
      const rank = (place.thumb ? 1e9 : 0) + place.distance();
      if (rank < best) {
        best = rank;
        next = key;
      }
    }
    if (next === null) return;
    const place = line.get(next);
    line.delete(next);
    drawing += 1;
    place.resolve(true);
  }
}

/** A page left the view: the renderer lets go of what it kept for drawing it (unless a drawing
 *  of it still runs; the drawing's end brings it back here). */
export function pageLeftView(rec) {
  if (!rec || !rec.page || rec._task) return;
  try {
    if (rec.page.cleanup()) pagesLeft += 1;
  } catch (err) {
    logCaught('releasing a page', err);
  }
  cleanUpWhenIdle();
}

function cleanUpWhenIdle() {
  if (cleaning || drawing > 0 || pagesLeft < PAGES_LEFT_PER_CLEANUP || !state.doc) return;
  pagesLeft = 0;
  const doc = state.doc;
  cleaning = Promise.resolve()
    .then(() => doc.cleanup())
    .catch((err) => logCaught('releasing the document\'s fonts', err))
    .finally(() => {
      cleaning = null;
      passTurns();
    });
}
