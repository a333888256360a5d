// Synchronized scrolling: with the mode on, scrolling the document in one window scrolls the
// shown document of every other window by the same number of pages. Each window keeps its own
// starting place; the shell only passes the messages on.
import { $, toast, uiLang } from '../ui/index.js';
import { state } from '../document/index.js';
import { refreshRibbon, syncDesktopMenu } from '../commands/index.js';
import { PAGE_GAP } from '../stage/index.js';
import { tabHasDoc } from '../tabs/index.js';
import { hwpScrollContainer } from '../hwp/index.js';
import { OWN_SCROLL_EXPIRY, incomingScroll, outgoingScroll, pageUnit } from './sync-rules.js';

export const SYNC_KEY = 'tarvo-sync-scroll';
// The gap below a page of the HWP editor (pixels); the stage's is its PAGE_GAP.
const HWP_PAGE_GAP = 10;
// The followed element changes when a document opens or closes or the HWP editor gets ready.
const HOOK_EVERY_MS = 1000;

/** `on`: the mode; `el`: the element followed; `last`: its last seen offset; `expect`: the offset
 *  this page set in answer to another window; `acc`: incoming scroll not yet applied (pixels). */
export const SYNC = { on: false, el: null, last: 0, expect: null, acc: 0 };

function storedSetting() {
  try {
    return localStorage.getItem(SYNC_KEY) === '1';
  } catch {
    return false;
  }
}

/** The element whose scrolling is followed: the HWP editor's pages, or the stage with a
 *  document of this page's own; none otherwise. */
function syncScroller() {
  if (state.hwp) return hwpScrollContainer() || null;
  return tabHasDoc() ? $('stage') : null;
}

/** One page of the followed element, in pixels. */
function syncUnit(el) {
  if (el === $('stage')) {
    const rec = state.pages[state.current] || state.pages[0];
    return pageUnit(rec && rec.wrap ? rec.wrap.offsetHeight : 0, PAGE_GAP, el.clientHeight);
  }
  const first = el.querySelector('canvas');
  return pageUnit(first ? first.offsetHeight : 0, HWP_PAGE_GAP, el.clientHeight);
}

function onFollowedScroll() {
  const el = SYNC.el;
  if (!el) return;
  const r = outgoingScroll({ top: el.scrollTop, last: SYNC.last, expect: SYNC.expect, on: SYNC.on, unit: syncUnit(el) });
  SYNC.last = r.last;
  SYNC.expect = r.expect;
  if (!r.send || !window.tarvo) return;
  Promise.resolve()
    .then(() => window.tarvo.syncScroll(r.send))
    .catch(() => {});
}

/** Follows the element that now holds this page's document. */
export function syncHook() {
  const el = syncScroller();
  if (el === SYNC.el) return;
  if (SYNC.el) SYNC.el.removeEventListener('scroll', onFollowedScroll);
  SYNC.el = el;
  if (!el) return;
  SYNC.last = el.scrollTop;
  el.addEventListener('scroll', onFollowedScroll, { passive: true });
}

/** Another window scrolled by `msg.dy` pages. */
function onSyncMessage(msg) {
  if (!SYNC.on) return;
  syncHook();
  const el = SYNC.el;
  if (!el || !msg || typeof msg.dy !== 'number' || !Number.isFinite(msg.dy)) return;
  const top = el.scrollTop;
  const r = incomingScroll({ acc: SYNC.acc, dy: msg.dy, unit: syncUnit(el), top, max: el.scrollHeight - el.clientHeight });
  SYNC.acc = r.acc;
  if (r.target == null) return;
  SYNC.expect = r.target;
  el.scrollTop = r.target;
  const target = r.target;
  // The expiry counts from the frame that scrolled: a scroll event is dispatched before the
  // frame's animation callbacks, so a slow frame on a busy machine never sends it back.
  requestAnimationFrame(() => setTimeout(() => {
    if (SYNC.expect === target) SYNC.expect = null;
  }, OWN_SCROLL_EXPIRY));
}

// The menu's check mark and the ribbon button follow the mode.
function showMode() {
  syncDesktopMenu();
  refreshRibbon();
}

function adoptMode(on) {
  SYNC.on = on;
  syncHook();
  if (SYNC.el) SYNC.last = SYNC.el.scrollTop;
  showMode();
}

/** Turns the mode on or off for every window of the program. */
export function setSyncScroll(on) {
  on = !!on;
  try {
    localStorage.setItem(SYNC_KEY, on ? '1' : '0');
  } catch {
    /* the mode still applies to this page */
  }
  adoptMode(on);
  const ko = uiLang() === 'ko';
  toast(on
    ? (ko ? '동시 스크롤 켬 — 한 창을 스크롤하면 다른 Tarvo 창의 문서도 같이 움직입니다.'
      : 'Synchronized scrolling on — scrolling one window scrolls the documents in the other Tarvo windows too.')
    : (ko ? '동시 스크롤 끔' : 'Synchronized scrolling off'));
}

export function syncScrollOn() {
  return SYNC.on;
}

/** Starts following scrolls and messages, inside the shell only. */
export function startSyncScroll() {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.onSync !== 'function') return;
  SYNC.on = storedSetting();
  bridge.onSync(onSyncMessage);
  syncHook();
  setInterval(syncHook, HOOK_EVERY_MS);
  // Another window turned the mode on or off: follow it, without a toast here.
  window.addEventListener('storage', (e) => {
    if (e.key === SYNC_KEY) adoptMode(e.newValue === '1');
  });
}
