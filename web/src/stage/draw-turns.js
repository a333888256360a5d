// Turns to draw. The renderer's worker serves requests in the order they arrive, so pages are
// drawn a few at a time, the page nearest the middle of the view first, thumbnails only when no
// page wants drawing, and whatever left the view before its turn is not drawn at all: after a
// jump or a fling the page the reader arrived at does not wait behind every page passed on the
// way.
//
// The renderer also keeps each page's drawing instructions and pictures until the page is cleaned
// up, and every font and shared resource of the document until the document is. Pages are cleaned
// up when they leave the view; once enough of them have left and the view has been quiet for a
// moment, the document is too, so a long book read end to end does not hold all its fonts.
import { state } from '../document/index.js';
import { logCaught } from '../log.js';

// Pages near the view are all asked for at once (a screen seldom shows more): the renderer's
// worker prepares them in the order asked, cancelled ones drop out, and here they are painted in
// turn. Thumbnails wait until no page is drawn or waiting, and go one at a time.
export const PARALLEL_DRAWS = 6;
// Cleaning the document drops the fonts of the pages still shown too, and nothing is drawn while
// it runs; so it waits until this many pages have left the view and nothing has been asked to be
// drawn for a moment (a reader pausing on a page, not one flicking through).
export const PAGES_LEFT_PER_CLEANUP = 24;
export const QUIET_BEFORE_CLEANUP_MS = 500;
// A reader who never pauses still gets it once this many pages have left, between two drawings.
export const PAGES_LEFT_FORCING_CLEANUP = 96;

const line = new Map(); // key → { wanted(), distance(), thumb, resolve }
let drawing = 0;
let pagesLeft = 0;
let cleaning = null;
let quietTimer = null;

/** Waits for a turn to draw `key`. Answers false, without a turn, when `wanted()` no longer
 *  holds by then. A key already waiting gives up its earlier place. The caller ends a turn it got
 *  with `endTurn`. */
export function takeTurn(key, { wanted, distance = () => 0, thumb = false }) {
  clearTimeout(quietTimer);
  quietTimer = null;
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
  while (!cleaning && line.size) {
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
    if (place.thumb ? drawing > 0 : drawing >= PARALLEL_DRAWS) return;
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
  if (cleaning || drawing > 0 || !state.doc || pagesLeft < PAGES_LEFT_PER_CLEANUP) return;
  if (pagesLeft >= PAGES_LEFT_FORCING_CLEANUP) {
    cleanUpDocument();
    return;
  }
  if (line.size || quietTimer) return;
  quietTimer = setTimeout(() => {
    quietTimer = null;
    if (!drawing && !line.size) cleanUpDocument();
  }, QUIET_BEFORE_CLEANUP_MS);
}

function cleanUpDocument() {
  if (cleaning || drawing > 0 || !state.doc) return;
  clearTimeout(quietTimer);
  quietTimer = null;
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
