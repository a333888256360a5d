// A page context for the menus, ribbon, dialogs and keys: the whole page script with a manual
// clock, an optional desktop bridge and recorders in place of the features the commands run.
import { pageContext, evalIn } from './page-context.mjs';

/** setTimeout/clearTimeout that run only when the test advances the clock. */
export function manualClock() {
  let now = 0;
  let seq = 0;
  const timers = new Map();
  return {
    setTimeout(fn, ms = 0) {
      timers.set(++seq, { at: now + ms, fn });
      return seq;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
    advance(ms) {
      const end = now + ms;
      for (;;) {
        let next = null;
        for (const [id, t] of timers) if (t.at <= end && (!next || t.at < next[1].at)) next = [id, t];
        if (!next) break;
        timers.delete(next[0]);
        now = next[1].at;
        next[1].fn();
      }
      now = end;
    },
  };
}

/** A desktop bridge that records what the page sends. */
export function fakeBridge() {
  const sent = { menus: [], states: [], docStates: [], menuCallbacks: [] };
  return {
    sent,
    bridge: {
      native: true,
      setMenu: (model) => { sent.menus.push(JSON.parse(JSON.stringify(model))); return Promise.resolve(null); },
      setMenuState: (st) => { sent.states.push(JSON.parse(JSON.stringify(st))); return Promise.resolve(null); },
      onMenu: (cb) => sent.menuCallbacks.push(cb),
      docState: (st) => { sent.docStates.push(st); return Promise.resolve(null); },
      tabNew: () => Promise.resolve(null),
    },
  };
}

// Features of other parts of the page, replaced by recorders of their calls (members of the
// page's `services`).
const HOOKS = ['saveDoc', 'rotate', 'setTool', 'toggleNavPane', 'toggleFullscreen', 'openGuide', 'goto', 'openFind',
  'closeFind', 'stepFind', 'setView', 'setFit', 'zoomBy', 'undo', 'copyRegion', 'printDirect', 'openAbout', 'setRailTab',
  'selectAnno', 'clearMarquee', 'removeAnno', 'applyFit', 'openInfo', 'openGoPage', 'slUndo', 'slNudgeKey'];

/**
 * The page with `calls` recording every hook call as [name, ...args]. Options: `bridge` (a
 * desktop bridge object), `lang` ("ko" sets the interface language), `pdf` (a document is
 * open: bytes, renderer document and `pages` pages), `width` (window width), `hooks` (the
 * services replaced by recorders; HOOKS by default), `globals` (more globals of the page).
 */
export function uiContext({ bridge = null, lang = null, pdf = true, pages = 3, width = 1200, storage = {}, hooks = HOOKS, globals: extra = {} } = {}) {
  const clock = manualClock();
  const windowListeners = [];
  const globals = {
    setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout, innerWidth: width, innerHeight: 800,
    addEventListener: (type, fn) => windowListeners.push([type, fn]), removeEventListener() {},
    ...extra,
  };
  if (bridge) globals.tarvo = bridge;
  const ctx = pageContext({ globals });
  for (const [k, v] of Object.entries(storage)) ctx.localStorage.setItem(k, v);
  const calls = [];
  for (const name of hooks) ctx.services[name] = (...args) => { calls.push([name, ...args]); };
  // The page's layout is not measured here; every box is empty.
  ctx.Element.prototype.getBoundingClientRect ??= () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0 });
  const run = (expr) => evalIn(ctx, expr);
  if (lang) run(`setLang(${JSON.stringify(lang)});`);
  if (pdf) run(`state.bytes = new Uint8Array(4); state.doc = {}; state.numPages = ${pages};`);
  run('buildMenus()');
  // Values built in the page's realm, as plain data of this one (for deep comparisons).
  const json = (expr) => JSON.parse(run(`JSON.stringify(${expr})`) ?? 'null');
  return { ctx, run, json, calls, clock, windowListeners, $: (id) => ctx.document.getElementById(id) };
}

/** A key event as the page's handler reads it. */
export function keyEvent(code, { key, ctrl = false, shift = false, alt = false, meta = false, target = null } = {}) {
  const ev = {
    type: 'keydown', code, key: key ?? defaultKey(code, shift), ctrlKey: ctrl, shiftKey: shift, altKey: alt, metaKey: meta,
    target, prevented: false, stopped: false,
    preventDefault() { this.prevented = true; },
    stopPropagation() { this.stopped = true; },
  };
  return ev;
}

function defaultKey(code, shift) {
  if (/^Key[A-Z]$/.test(code)) return shift ? code.slice(3) : code.slice(3).toLowerCase();
  if (/^Digit\d$/.test(code)) return code.slice(5);
  if (/^Numpad\d$/.test(code)) return code.slice(6);
  return { Equal: shift ? '+' : '=', Minus: shift ? '_' : '-', NumpadAdd: '+', NumpadSubtract: '-' }[code] ?? code;
}
