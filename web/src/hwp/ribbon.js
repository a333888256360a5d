// The ribbon of HWP mode: tabs with an entry in HR are laid out from it, every button backed by
// an editor command that runs by clicking the editor's own item. Enabled and on states come
// from the editor's marks, read after its menus were opened and closed out of sight.
import { ICON, LANG_ITEMS, MENU_BY_ID, MENU_OPEN, STYLE_ITEMS, closeMenus, dropList, hwpOpen, isClassic, itemUsable,
  rhDoc, ribClosePop, ribFace, ribGroup, ribItem, runMenu, smallColumns, tidySeparators } from '../commands/index.js';
import { logCaught } from '../log.js';
import { uiLang } from '../ui/index.js';
import { HWP_ICON } from './ribbon-icons.js';
import { HR } from './ribbon-table.js';
import { editorToolButton, rhCmdItem, rhSyncMenus } from './reach.js';

// After a ribbon button runs, the editor's states are read again this much later.
export const HWP_RIB_REFRESH_MS = 250;
// Sprites the editor draws for cut, copy and paste, by their own icon classes.
export const SPRITE_CLASSES = { 'edit:cut': 'icon-cut', 'edit:copy': 'icon-copy', 'edit:paste': 'icon-paste' };

export let hwpRibTimer = 0;

/** The ribbon's states again after `ms` (debounced). */
export function hwpRibRefreshSoon(ms = HWP_RIB_REFRESH_MS) {
  clearTimeout(hwpRibTimer);
  hwpRibTimer = setTimeout(hwpRibRefresh, ms);
}

/** Puts ribbon items back into MENU_BY_ID, which a menu opened since the ribbon was drawn rebuilt
 *  without them (runMenu looks items up there). */
export function keepItems(items) {
  for (const it of items) if (it !== '-' && !MENU_BY_ID.has(it.id)) MENU_BY_ID.set(it.id, it);
}

/** The menu item for an editor command, kept in MENU_BY_ID under "rc:" + command; null when the editor lacks it. */
export function rhCmd(cmd) {
  const item = rhCmdItem(rhDoc(), cmd);
  if (item) MENU_BY_ID.set(item.id, item);
  return item;
}

export function hwpIconPath(name) {
  return HWP_ICON[name] || ICON[name] || '';
}

/** The editor's own tool bar picture for a command, as an 18 px element, or null. */
export function editorSprite(cmd) {
  const doc = rhDoc();
  if (!doc) return null;
  try {
    const button = editorToolButton(doc, cmd);
    const sprite = (button && button.querySelector('.tb-sprite'))
      || (SPRITE_CLASSES[cmd] && doc.querySelector('#icon-toolbar .tb-sprite.' + SPRITE_CLASSES[cmd]));
    if (!sprite) return null;
    const look = doc.defaultView.getComputedStyle(sprite);
    if (!look.backgroundImage || look.backgroundImage === 'none') return null;
    const el = document.createElement('span');
    el.className = 'rsprite';
    el.style.backgroundImage = look.backgroundImage;
    el.style.backgroundPosition = look.backgroundPosition;
    el.style.backgroundSize = look.backgroundSize;
    return el;
  } catch (err) {
    logCaught('the HWP editor tool bar picture', err);
    return null;
  }
}

export function entryLabel(entry, fallback) {
  const label = uiLang() === 'ko' ? entry[3] : entry[4];
  return label || fallback;
}

/** A button face: the named icon, else (small buttons) the editor's sprite, else an empty icon. */
export function hwpFace(cmd, iconName, text, big) {
  const path = hwpIconPath(iconName);
  const b = ribFace(path, text, big);
  if (!path && !big && cmd) {
    const sprite = editorSprite(cmd);
    if (sprite) b.replaceChild(sprite, b.firstChild);
  }
  return b;
}

/** A button or check box for one editor command, or null when the editor lacks it. */
export function hrCommand(entry) {
  const [kind, cmd, icon] = entry;
  const item = rhCmd(cmd);
  if (!item) return null;
  const b = hwpFace(cmd, icon, entryLabel(entry, item.label), kind === 'B');
  b.dataset.rc = cmd;
  b._item = item;
  b.title = item.label + (item.o.keys ? ` (${item.o.keys})` : '');
  if (kind === 'C') {
    b.classList.add('rcheck');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.tabIndex = -1;
    b.replaceChild(box, b.firstChild);
  }
  b.addEventListener('click', () => {
    closeMenus();
    keepItems([item]);
    runMenu(item.id);
    ribClosePop();
    hwpRibRefreshSoon();
  });
  return b;
}

/** The items of a drop-down entry: editor commands, or the Menu style / Language items. */
export function dropItems(what) {
  if (what === '@style') return STYLE_ITEMS.map(([id]) => ribItem(id)).filter(Boolean);
  if (what === '@lang') return LANG_ITEMS.map(([id]) => ribItem(id)).filter(Boolean);
  return tidySeparators(what.map((cmd) => (cmd === '-' ? cmd : rhCmd(cmd))).filter(Boolean));
}

export function dropUsable(items) {
  return items.some((it) => it !== '-' && itemUsable(it));
}

/** A drop-down entry: its list drops under it; a second click closes it. Null when it is empty. */
export function hrDrop(entry) {
  const [kind, what, icon] = entry;
  const items = dropItems(what);
  if (!items.some((it) => it !== '-')) return null;
  const b = hwpFace(null, icon, `${entryLabel(entry, '')} ▾`, kind === 'D');
  b.classList.add('rbmore');
  b._items = items;
  b.disabled = !dropUsable(items);
  b.addEventListener('click', () => {
    if (MENU_OPEN && MENU_OPEN.anchor === b) closeMenus();
    else {
      keepItems(items);
      dropList(b, items);
    }
  });
  return b;
}

export function hrEntry(entry) {
  return entry[0] === 'D' || entry[0] === 'd' ? hrDrop(entry) : hrCommand(entry);
}

/** Draws the HWP ribbon tab `key` into `rib`; false when the tab has no layout of its own. */
export function hwpRibbonTab(key, rib) {
  const groups = HR[key];
  if (!groups) return false;
  for (const entries of groups) {
    const g = ribGroup();
    let smalls = [];
    for (const entry of entries) {
      const control = hrEntry(entry);
      if (!control) continue;
      if (entry[0] === 'B' || entry[0] === 'D') {
        smallColumns(g, smalls);
        smalls = [];
        g.appendChild(control);
      } else {
        smalls.push(control);
      }
    }
    smallColumns(g, smalls);
    if (g.children.length) rib.appendChild(g);
  }
  hwpRibRefresh();
  return true;
}

/** The HWP ribbon's enabled and on states as the editor marks them now. */
export function hwpRibRefresh() {
  if (!hwpOpen() || isClassic()) return;
  rhSyncMenus(rhDoc());
  for (const b of document.querySelectorAll('#ribbon [data-rc]')) {
    const it = b._item;
    if (!it) continue;
    b.disabled = !itemUsable(it);
    const on = !!it.o.el && it.o.el.classList.contains('active');
    const box = b.querySelector('input[type="checkbox"]');
    if (box) box.checked = on;
    else b.classList.toggle('on', on);
  }
  for (const b of document.querySelectorAll('#ribbon .rbmore')) {
    if (b._items) b.disabled = !dropUsable(b._items);
  }
}
