// The page's own drop-down menus: panels of menu items (with submenus), their placement in the
// window, keyboard movement inside them, and the page's menu bar for pages without the shell.
import { $ } from '../ui/index.js';
import { hwpOpen } from './menu-table.js';
import { MODEL, itemUsable, kbdLabel, rebuildModel, runMenu } from './menus.js';

// The menu open now: {index, anchor} (anchor = the element it drops from), or null.
export let MENU_OPEN = null;

export const PANEL_MARGIN = 4; // px kept between a panel and the window edge

/** Records the menu open now (a panel dropped by another control of the menu row). */
export function setMenuOpen(open) {
  MENU_OPEN = open;
}

export function menuPanels() {
  return [...document.querySelectorAll('.mpanel')].sort((a, b) => a._level - b._level);
}

/** Removes every panel and every open mark. */
export function closeMenus() {
  for (const p of document.querySelectorAll('.mpanel')) p.remove();
  for (const el of document.querySelectorAll('.mopen')) el.classList.remove('mopen');
  MENU_OPEN = null;
}

/** Removes panels of level n and deeper, and the open marks of the rows of level n − 1. */
export function closeLevels(n) {
  for (const p of menuPanels()) {
    if (p._level >= n) p.remove();
    else if (p._level === n - 1) for (const el of p.querySelectorAll('.mopen')) el.classList.remove('mopen');
  }
}

export function firstEnabledRow(panel) {
  return [...panel.querySelectorAll('.mrow')].find((r) => !r.disabled) || null;
}

export function focusFirstRow(panel) {
  const row = panel && firstEnabledRow(panel);
  if (row) row.focus();
}

/** A submenu is usable when any of its items is (nested submenus count as usable). */
export function submenuUsable(sub) {
  return sub.items.some((it) => it !== '-' && (it.sub || itemUsable(it)));
}

export function rowText(cls, text) {
  const span = document.createElement('span');
  span.className = cls;
  span.textContent = text;
  return span;
}

export function menuRow(it, level) {
  if (it === '-') {
    const sep = document.createElement('div');
    sep.className = 'msep';
    return sep;
  }
  const row = document.createElement('button');
  row.type = 'button';
  row.className = 'mrow';
  row.setAttribute('role', 'menuitem');
  // Clicking a row must not take the focus: Copy, Undo and Paste act on a focused text field.
  row.addEventListener('mousedown', (e) => e.preventDefault());
  if (it.sub) {
    row.classList.add('msub');
    row.append(rowText('mcheck', ''), rowText('mlabel', it.sub), rowText('mkey', '▸'));
    row.disabled = !submenuUsable(it);
    const open = (focus) => {
      if (row.disabled) return;
      let panel = menuPanels().find((p) => p._parentRow === row);
      if (!panel) {
        closeLevels(level + 1);
        row.classList.add('mopen');
        const r = row.getBoundingClientRect();
        panel = menuPanel(it.items, r.right - 3, r.top - 5, level + 1);
        panel._parentRow = row;
      }
      if (focus) focusFirstRow(panel);
    };
    row.addEventListener('pointerenter', () => open(false));
    row.addEventListener('click', () => open(true));
    return row;
  }
  if (it.local) {
    // A ribbon drop-down's own entry, not a menu command.
    row.append(rowText('mcheck', it.icon || ''), rowText('mlabel', it.label), rowText('mkey', ''));
    row.addEventListener('click', () => {
      closeMenus();
      it.run();
    });
    return row;
  }
  const checked = typeof it.o.check === 'function' && it.o.check();
  row.append(rowText('mcheck', checked ? '✓' : ''), rowText('mlabel', it.label), rowText('mkey', kbdLabel(it.o.accel) || it.o.keys || ''));
  if (it.o.danger) row.classList.add('danger');
  row.disabled = !itemUsable(it);
  row.dataset.id = it.id;
  row.addEventListener('pointerenter', () => closeLevels(level + 1));
  row.addEventListener('click', () => {
    closeMenus();
    runMenu(it.id);
  });
  return row;
}

/** Places a panel: tall ones scroll, submenus flip left at the right edge, all stay inside. */
export function placePanel(panel, x, y, level) {
  const W = window.innerWidth;
  const H = window.innerHeight;
  let h = panel.offsetHeight;
  const below = H - y - PANEL_MARGIN;
  if (level === 0 && h > below && below > 240) h = below;
  else if (h > H - 2 * PANEL_MARGIN) h = H - 2 * PANEL_MARGIN;
  if (h < panel.offsetHeight) panel.style.maxHeight = `${h}px`;
  const w = panel.offsetWidth;
  if (level > 0 && x + w > W - PANEL_MARGIN) {
    const parent = menuPanels().find((p) => p._level === level - 1);
    const parentLeft = parent ? parent.getBoundingClientRect().left : x;
    x = Math.max(PANEL_MARGIN, parentLeft - w + 3);
  }
  x = Math.max(PANEL_MARGIN, Math.min(x, W - w - PANEL_MARGIN));
  y = Math.max(PANEL_MARGIN, Math.min(y, H - h - PANEL_MARGIN));
  panel.style.left = `${x}px`;
  panel.style.top = `${y}px`;
}

/** A panel of menu items at (x, y) on level `level` (0 for a menu, more for submenus). */
export function menuPanel(items, x, y, level) {
  closeLevels(level);
  const panel = document.createElement('div');
  panel.className = 'mpanel';
  panel.setAttribute('role', 'menu');
  panel._level = level;
  for (const it of items) panel.appendChild(menuRow(it, level));
  document.body.appendChild(panel);
  placePanel(panel, x, y, level);
  return panel;
}

/** Drops menu `index` of the model `gap` px under `anchor`. */
export function dropMenu(index, anchor, gap, focusFirst) {
  closeMenus();
  if (hwpOpen()) rebuildModel(); // the editor's current labels and states
  const menu = MODEL && MODEL[index];
  if (!menu) return null;
  anchor.classList.add('mopen');
  const r = anchor.getBoundingClientRect();
  const panel = menuPanel(menu.items, r.left, r.bottom + gap, 0);
  MENU_OPEN = { index, anchor };
  if (focusFirst) focusFirstRow(panel);
  return panel;
}

/** Opens menu `index` 4 px under its menu-bar button. */
export function showMenu(index, button, focusFirst) {
  return dropMenu(index, button, 4, focusFirst);
}

/** The page's own menu bar: one button per menu (used where no shell shows menus). */
export function fillMenuBar() {
  const bar = $('menubar');
  if (!bar) return;
  bar.replaceChildren();
  MODEL.forEach((m, i) => {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'mbtn';
    b.textContent = m.label;
    b.addEventListener('click', (e) => {
      if (MENU_OPEN && MENU_OPEN.anchor === b) closeMenus();
      else showMenu(i, b, e.detail === 0); // a keyboard activation focuses the first item
    });
    b.addEventListener('pointerenter', () => {
      if (MENU_OPEN && MENU_OPEN.anchor !== b && MENU_OPEN.anchor.parentNode === bar) showMenu(i, b, false);
    });
    bar.appendChild(b);
  });
}

export function moveRowFocus(panel, step) {
  const rows = [...panel.querySelectorAll('.mrow')].filter((r) => !r.disabled);
  if (!rows.length) return;
  const at = rows.indexOf(document.activeElement);
  const next = at < 0 ? (step > 0 ? 0 : rows.length - 1) : (at + step + rows.length) % rows.length;
  rows[next].focus();
}

/** Opens the next or previous menu of the bar (wrapping), focused on its first row. */
export function stepMenu(step) {
  const anchor = MENU_OPEN.anchor;
  const bar = $('menubar');
  if (bar && anchor.parentNode === bar) {
    const buttons = [...bar.children];
    const i = (buttons.indexOf(anchor) + step + buttons.length) % buttons.length;
    showMenu(i, buttons[i], true);
    return;
  }
  const tabs = [...$('tabs').querySelectorAll('[data-menu]')];
  if (!tabs.length) return;
  const at = tabs.findIndex((t) => t === anchor || t.contains(anchor));
  const next = tabs[(at + step + tabs.length) % tabs.length];
  const chevron = next.querySelector('.chev');
  (chevron || next).click();
  focusFirstRow(menuPanels()[0]);
}

/** Keys while a menu is open; true when the key was the menu's (it goes no further). */
export function menuKeys(e) {
  if (!MENU_OPEN) return false;
  const panels = menuPanels();
  const deepest = panels[panels.length - 1];
  if (!deepest) return false;
  const closeDeepest = () => {
    const row = deepest._parentRow;
    closeLevels(deepest._level);
    if (row) row.focus();
  };
  switch (e.key) {
    case 'Escape':
      if (deepest._level > 0) closeDeepest();
      else {
        const anchor = MENU_OPEN.anchor;
        closeMenus();
        anchor.focus();
      }
      break;
    case 'ArrowDown':
      moveRowFocus(deepest, 1);
      break;
    case 'ArrowUp':
      moveRowFocus(deepest, -1);
      break;
    case 'ArrowRight': {
      const row = document.activeElement;
      if (row && deepest.contains(row) && row.classList.contains('msub') && !row.disabled) row.click();
      else stepMenu(1);
      break;
    }
    case 'ArrowLeft':
      if (deepest._level > 0) closeDeepest();
      else stepMenu(-1);
      break;
    default:
      return false;
  }
  e.preventDefault();
  e.stopPropagation();
  return true;
}

// What a press may land on without closing the open menu (their own click handlers decide).
export const MENU_SAFE_TARGETS = '.mpanel, #menubar button, #tabs .mtab, .rbmore, .rbtn.mopen';

/** A press outside the menus, or a window resize, closes them. */
export function wireMenuDismissal() {
  document.addEventListener('pointerdown', (e) => {
    if (!MENU_OPEN) return;
    const t = e.target;
    if (t && t.closest && t.closest(MENU_SAFE_TARGETS)) return;
    closeMenus();
  }, true);
  window.addEventListener('resize', closeMenus);
}
