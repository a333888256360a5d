// Key presses: accelerators matched by physical key, and the one key-down handler of the page.
// Typing is never taken for a shortcut; a dialog swallows the page's keys; the web view never
// zooms the page itself.
import { findAnno, state } from '../document/index.js';
import { services } from '../services.js';
import { ZOOM_STEP, dialogShown } from '../stage/index.js';
import { $ } from '../ui/index.js';
import { menuKeys } from './menu-panels.js';
import { MENU_BY_ID, nativeMenus, runMenu } from './menus.js';
import { refreshRibbon, ribClosePop } from './ribbon.js';

/** Apple systems use Cmd where everyone else uses Ctrl. */
export function isApple() {
  return /Mac|iPhone|iPad/.test(`${navigator.platform || ''} ${navigator.userAgent || ''}`);
}

// Input types that take typed text (the others are buttons, boxes and sliders).
export const NON_TEXT_INPUTS = new Set(['button', 'checkbox', 'color', 'file', 'image', 'radio', 'range', 'reset', 'submit']);

/** {mods, key} of an accelerator like "Shift+CmdOrCtrl+S"; "++" names the "+" key. */
export function accelParts(accel) {
  const parts = String(accel).split('+');
  let key = parts.pop();
  if (key === '') {
    key = '+';
    parts.pop();
  }
  return { mods: new Set(parts.filter(Boolean)), key };
}

/** Whether the event's physical key is the accelerator's key, whatever the layout and Shift. */
export function accelKeyMatches(key, e) {
  const code = e.code || '';
  if (key === '=' || key === '+') return code ? code === 'Equal' || code === 'NumpadAdd' : e.key === '=' || e.key === '+';
  if (key === '-') return code ? code === 'Minus' || code === 'NumpadSubtract' : e.key === '-';
  if (/^[0-9]$/.test(key)) return code ? code === `Digit${key}` || code === `Numpad${key}` : e.key === key;
  if (/^[A-Za-z]$/.test(key)) return code ? code === `Key${key.toUpperCase()}` : String(e.key).toUpperCase() === key.toUpperCase();
  return String(e.key).toLowerCase() === key.toLowerCase();
}

export function accelMatches(accel, e) {
  if (!accel) return false;
  const { mods, key } = accelParts(accel);
  const primary = isApple() ? e.metaKey : e.ctrlKey;
  if (mods.has('CmdOrCtrl') ? !primary : (e.ctrlKey || e.metaKey)) return false;
  if (mods.has('Shift') !== !!e.shiftKey) return false;
  if (mods.has('Alt') !== !!e.altKey) return false;
  return accelKeyMatches(key, e);
}

/** Id of the first item of the current menus, in menu order, whose accelerator matches. */
export function accelItem(e) {
  for (const [id, item] of MENU_BY_ID) if (item.o && accelMatches(item.o.accel, e)) return id;
  return null;
}

/** A text input, text area, list or editable element: keys there are typing. */
export function isTypingTarget(el) {
  if (!el || !el.tagName) return false;
  const tag = el.tagName.toUpperCase();
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag === 'INPUT') return !NON_TEXT_INPUTS.has(String(el.type || 'text').toLowerCase());
  return !!el.isContentEditable;
}

export function hasPrimaryOrAlt(e) {
  return e.ctrlKey || e.metaKey || e.altKey;
}

export function findBarOpen() {
  const bar = $('findBar');
  return !!bar && !bar.hidden;
}

/** Step 1: inside a text field only the field's own keys work. */
export function typingKey(e) {
  const t = e.target;
  if (e.key === 'Escape') {
    t.blur();
    return;
  }
  if (t.id !== 'findQ') return;
  if ((e.ctrlKey || e.metaKey) && e.code === 'KeyF') {
    e.preventDefault();
    t.select();
  } else if (e.key === 'F3') {
    e.preventDefault();
    services.stepFind(e.shiftKey ? -1 : 1);
  }
}

/** Step 2: the Slides-from-photos window takes its nudge keys and its own undo. */
export function slidesKey(e) {
  if (!hasPrimaryOrAlt(e) && services.slNudgeKey(e)) {
    e.preventDefault();
    return true;
  }
  if ((e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.code === 'KeyZ') {
    e.preventDefault();
    services.slUndo();
    return true;
  }
  return false;
}

/** Step 4: a menu accelerator runs its item (runMenu skips disabled ones). */
export function acceleratorKey(e) {
  const id = accelItem(e);
  if (!id) return false;
  // With a native menu bar on Apple systems, that bar owns the modified and function keys.
  if (isApple() && nativeMenus()
    && (hasPrimaryOrAlt(e) || /^F\d+$/.test(e.key))) return true;
  e.preventDefault();
  runMenu(id);
  refreshRibbon();
  return true;
}

/** Step 5: Ctrl with a zoom or digit key never reaches the web view's own zoom. */
export function isZoomOrDigitCode(code) {
  return /^(Equal|Minus|NumpadAdd|NumpadSubtract|Digit\d|Numpad\d)$/.test(code || '');
}

export function pdfShown() {
  return !!state.doc && !state.hwp;
}

/** Step 8: plain "=", "+" and "-" zoom like the floating bar's buttons. */
export function zoomKey(e) {
  const zoomIn = e.code === 'Equal' || e.code === 'NumpadAdd' || e.key === '+';
  const zoomOut = e.code === 'Minus' || e.code === 'NumpadSubtract' || e.key === '-';
  if (!zoomIn && !zoomOut) return false;
  e.preventDefault();
  services.zoomBy(zoomIn ? ZOOM_STEP : -ZOOM_STEP);
  return true;
}

export function escapeOnPage() {
  services.selectAnno(null);
  services.clearMarquee();
  services.setTool('select');
  if (findBarOpen()) services.closeFind();
  ribClosePop();
}

// Plain letters that choose a comment tool (S is the note's second key).
export const TOOL_KEYS = { KeyS: 'note', KeyU: 'underline', KeyK: 'strike', KeyN: 'note', KeyR: 'rect', KeyO: 'ellipse', KeyL: 'line', KeyA: 'arrow' };

/** The page a navigation key turns to, or null for other keys. */
export function pageTurnTarget(e) {
  const single = state.view === 'single';
  if (e.key === 'ArrowLeft' || (single && e.key === 'PageUp')) return state.current - 1;
  if (e.key === 'ArrowRight' || (single && e.key === 'PageDown')) return state.current + 1;
  if (e.key === 'Home') return 0;
  if (e.key === 'End') return state.numPages - 1;
  return null;
}

/** Step 9: page turning, comment deletion, Escape and the tool letters. */
export function pageKey(e) {
  const to = pdfShown() ? pageTurnTarget(e) : null;
  if (to !== null) {
    e.preventDefault();
    services.goto(to);
    return;
  }
  if ((e.key === 'Delete' || e.key === 'Backspace') && state.selAnno != null) {
    const found = findAnno(state.selAnno);
    e.preventDefault();
    if (found) services.removeAnno(found.i, state.selAnno);
    return;
  }
  if (e.key === 'Escape') {
    escapeOnPage();
    return;
  }
  if (!hasPrimaryOrAlt(e) && !e.shiftKey && TOOL_KEYS[e.code]) {
    e.preventDefault();
    services.setTool(TOOL_KEYS[e.code]);
  }
}

/** The page's one key-down handler; the first step that applies ends the handling. */
export function routeKey(e) {
  if (menuKeys(e)) return;
  if (isTypingTarget(e.target)) return typingKey(e);
  if (services.slidesOpen() && slidesKey(e)) return;
  if (dialogShown()) return;
  if (acceleratorKey(e)) return;
  if ((e.ctrlKey || e.metaKey) && (isZoomOrDigitCode(e.code) || ['=', '+', '-'].includes(e.key))) {
    e.preventDefault();
    return;
  }
  if (e.key === 'F3' && findBarOpen()) {
    e.preventDefault();
    services.stepFind(e.shiftKey ? -1 : 1);
    return;
  }
  if (state.hwp) return;
  if (pdfShown() && !hasPrimaryOrAlt(e) && zoomKey(e)) return;
  if (!hasPrimaryOrAlt(e) || e.key === 'Escape') pageKey(e);
}

export let keysInstalled = false;

/** Installs the key router on the document (once). */
export function installKeys() {
  if (keysInstalled) return;
  keysInstalled = true;
  document.addEventListener('keydown', routeKey);
}
