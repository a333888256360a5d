// The page's reach into the hosted HWP editor's document (same origin): its menus read as menu
// items of the workbench, its commands run by clicking its own (hidden) items so that it does the
// work and keeps its undo history, the hidden extra items, and its tool bar in ribbon style.
// Every step does nothing when the editor's document cannot be reached.
import { isClassic, menuItems, rhDoc, viewSubmenus } from '../commands/index.js';
import { state } from '../document/index.js';
import { logCaught } from '../log.js';
import { uiLang } from '../ui/index.js';
import { REVIEW_MENU, RH_EXTRA, RH_SUBMENUS, extraLabel } from './editor-commands.js';

// Hides the editor's icon tool bar while the page shows its ribbon (the format row stays).
export const RIB_CSS = 'html.tarvo-rib #icon-toolbar{display:none!important}';

export function childWithClass(el, cls) {
  return [...el.children].find((c) => c.classList.contains(cls)) || null;
}

export function childText(el, cls) {
  const c = childWithClass(el, cls);
  return c ? c.textContent.trim() : '';
}

export function elementDisabled(el) {
  return el.classList.contains('disabled') || el.disabled === true;
}

/** The element the editor's pages scroll in; null when its document cannot be reached. */
export function hwpScrollContainer() {
  const doc = rhDoc();
  return doc ? doc.getElementById('scroll-container') : null;
}

/** The editor frame gets the focus, with the caret's text field inside it. */
export function focusHwpFrame() {
  const frame = state._hwpEd && state._hwpEd.element;
  if (!frame) return;
  try {
    frame.focus();
    const sink = frame.contentDocument && frame.contentDocument.getElementById('input-sink');
    if (sink) sink.focus({ preventScroll: true });
  } catch (err) {
    logCaught('focusing the HWP editor', err); // the frame is gone or of another origin
  }
}

/** Runs an editor element's command the way a click on it does, then gives the editor the focus. */
export function clickEditorElement(el) {
  if (!elementDisabled(el)) el.click();
  focusHwpFrame();
}

/** A workbench menu item for an editor element: clicking it runs the editor's command. */
export function editorItem(el, id, label, cmd) {
  const o = { rh: true, cmd, on: () => !elementDisabled(el), keys: childText(el, 'md-shortcut'), el };
  // A command the editor shows as on right now gets a check mark in the page's menu panels.
  if (el.classList.contains('active')) o.check = () => el.classList.contains('active');
  return { id, label, run: () => clickEditorElement(el), o };
}

/** The editor's menu item for a command (the hidden extra items included), or null. */
export function editorMenuElement(doc, cmd) {
  return [...doc.querySelectorAll('#menu-bar .md-item[data-cmd]')].find((el) => el.dataset.cmd === cmd) || null;
}

export function editorToolButton(doc, cmd) {
  return [...doc.querySelectorAll('#icon-toolbar [data-cmd]')].find((el) => el.dataset.cmd === cmd) || null;
}

/** A tool bar button's hover title without its trailing "(shortcut)". */
export function toolTitle(el) {
  return String(el.getAttribute('title') || '').replace(/\s*\([^()]*\)\s*$/, '').trim();
}

/**
 * A menu item for one editor command, found among its menu items, else its tool bar buttons:
 * labelled `label`, else by the extra commands' table, else by the editor. Null when the editor
 * has no such command. Without `id` the item is "rc:" + command.
 */
export function rhCmdItem(doc, cmd, id, label) {
  if (!doc) return null;
  const el = editorMenuElement(doc, cmd) || editorToolButton(doc, cmd);
  if (!el) return null;
  const name = label || extraLabel(cmd, uiLang()) || childText(el, 'md-label') || toolTitle(el);
  return name ? editorItem(el, id || 'rc:' + cmd, name, cmd) : null;
}

/** The entries of an editor drop-down (or submenu panel), numbered by their child position. */
export function readEditorEntries(container, path) {
  const out = [];
  [...container.children].forEach((el, i) => {
    const here = path + '.' + i;
    if (el.classList.contains('md-sep')) out.push('-');
    else if (el.classList.contains('md-sub')) {
      if (el.dataset.recent !== undefined) return; // recent files: the workbench has its own
      const panel = childWithClass(el, 'md-sub-panel');
      const items = panel ? readEditorEntries(panel, here) : [];
      if (items.some((it) => it !== '-')) out.push({ sub: childText(el, 'md-label'), items });
    } else if (el.classList.contains('md-item') && el.dataset.cmd) {
      const label = childText(el, 'md-label');
      if (label) out.push(editorItem(el, here, label, el.dataset.cmd));
    }
  });
  return out;
}

/** The workbench's submenus for an editor menu; one shows only when the editor has one of its commands. */
export function addedSubmenus(doc, key) {
  const ko = uiLang() === 'ko';
  const subs = (RH_SUBMENUS[key] || []).map((s) => ({
    sub: ko ? s.ko : s.en,
    items: s.items.map((cmd) => (cmd === '-' ? cmd : rhCmdItem(doc, cmd, 'rx:' + cmd))),
  }));
  return subs.filter((s) => s.items.some((it) => it && it !== '-'));
}

/** What the workbench adds at the end of an editor menu. */
export function menuAdditions(doc, key) {
  if (key === 'view') return ['-', 'syncScroll', 'theme', ...viewSubmenus()];
  const subs = addedSubmenus(doc, key);
  return subs.length ? ['-', ...subs] : [];
}

export function reviewMenu(doc) {
  const items = REVIEW_MENU.items.map((e) => (e === '-' ? e : rhCmdItem(doc, e[0], e[1])));
  return { key: REVIEW_MENU.key, label: uiLang() === 'ko' ? REVIEW_MENU.ko : REVIEW_MENU.en, items: menuItems(items) };
}

/**
 * The editor's menus except File, in its order, as menus of the workbench (key "rh-" + its menu
 * key, its own title), with the workbench's additions and the Review menu before Tools. Menus
 * left without items are not shown.
 */
export function rhMenuEntries(doc) {
  const menus = [];
  for (const menu of doc.querySelectorAll('#menu-bar > .menu-item[data-menu]')) {
    const key = menu.dataset.menu;
    if (key === 'file') continue;
    if (key === 'tool') menus.push(reviewMenu(doc));
    const drop = childWithClass(menu, 'menu-dropdown');
    const own = drop ? readEditorEntries(drop, 'rh.' + key) : [];
    menus.push({ key: 'rh-' + key, label: childText(menu, 'menu-title'), items: menuItems(own.concat(menuAdditions(doc, key))) });
  }
  return menus.filter((m) => m.items.length);
}

export function pressMenuTitle(title) {
  const win = title.ownerDocument.defaultView;
  const Press = (win && (win.MouseEvent || win.Event)) || Event;
  title.dispatchEvent(new Press('mousedown', { bubbles: true, cancelable: true }));
}

/**
 * The editor marks its items enabled only when their menu opens, so every menu (File only when
 * asked) is opened and closed out of sight: two presses on its title.
 */
export function rhSyncMenus(doc, withFile = false) {
  if (!doc) return;
  try {
    for (const menu of doc.querySelectorAll('#menu-bar > .menu-item[data-menu]')) {
      if (menu.dataset.menu === 'file' && !withFile) continue;
      const title = childWithClass(menu, 'menu-title');
      if (!title) continue;
      pressMenuTitle(title);
      pressMenuTitle(title);
    }
  } catch (err) {
    logCaught('reading the HWP editor menu states', err);
  }
}

/** Runs one editor command by clicking its item (or tool bar button). */
export function rhClickCmd(cmd) {
  const doc = rhDoc();
  const el = doc && (editorMenuElement(doc, cmd) || editorToolButton(doc, cmd));
  if (el) clickEditorElement(el);
}

/**
 * Adds once, in a hidden container of the editor's Tools menu, an item for each extra command
 * that has none yet, labelled in the page language, so it runs and reports its state like the
 * others.
 */
export function rhExtras(doc) {
  const drop = doc.querySelector('#menu-bar > .menu-item[data-menu="tool"] > .menu-dropdown');
  if (!drop || drop.querySelector('.tarvo-extra')) return;
  const box = doc.createElement('div');
  box.className = 'tarvo-extra';
  box.hidden = true;
  const lang = uiLang();
  for (const [cmd] of RH_EXTRA) {
    if (editorMenuElement(doc, cmd)) continue;
    const item = doc.createElement('div');
    item.className = 'md-item';
    item.dataset.cmd = cmd;
    const label = doc.createElement('span');
    label.className = 'md-label';
    label.textContent = extraLabel(cmd, lang);
    item.appendChild(label);
    box.appendChild(item);
  }
  drop.appendChild(box);
}

/** In ribbon style the editor's icon tool bar is hidden (the ribbon has its commands). */
export function hwpToolbarSync() {
  const doc = rhDoc();
  if (!doc) return;
  try {
    if (!doc.getElementById('tarvo-rib-css')) {
      const style = doc.createElement('style');
      style.id = 'tarvo-rib-css';
      style.textContent = RIB_CSS;
      doc.head.appendChild(style);
    }
    doc.documentElement.classList.toggle('tarvo-rib', !isClassic());
  } catch (err) {
    logCaught('the HWP editor tool bar', err);
  }
}
