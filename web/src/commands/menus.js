// The current menu model (built from MENUS, or around the hosted HWP editor's menus), running
// commands, and the desktop shell's native copy of the menus and their states.
import { refreshSelection, reportDoc, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { $, settingSet, toast, uiLang } from '../ui/index.js';
import { isApple, isTypingTarget } from './keys.js';
import { closeMenus, fillMenuBar, wireMenuDismissal } from './menu-panels.js';
import { ITEM_KO, LANG_ITEMS, LANG_SUBMENU, MENUS, MENU_KO, STYLE_ITEMS, STYLE_SUBMENU, bridgeSend, clickEl,
  hwpOpen } from './menu-table.js';
import { refreshRibbon, renderRibbon, ribClosePop, wireRibbonControls } from './ribbon.js';

export let MODEL = null; // list of {key, label, items}
export let MENU_BY_ID = new Map(); // id → {id, label, run, o}, in menu order (submenus included)

// The state sync to the shell waits for activity to settle this long.
export const MENU_SYNC_MS = 120;

// Every item description of MENUS and the View submenus by id, indexed on first use.
export let itemsById = null;

export function itemDescription(id) {
  if (!itemsById) {
    itemsById = new Map();
    for (const desc of [...MENUS.flatMap(([, items]) => items), ...STYLE_ITEMS, ...LANG_ITEMS]) {
      if (desc !== '-') itemsById.set(desc[0], desc);
    }
  }
  return itemsById.get(id);
}

// Menus of HWP mode that the workbench fills itself. [command, id, label] pairs are commands of
// the hosted editor, left out when the editor lacks them.
export const HWP_FILE_MENU = ['newTab', 'newWin', 'open', '-', 'closeTab', 'tabToWin', '-', 'save', 'saveAs', 'hwpPdf', 'hwpWork', '-',
  ['file:export-html', 'rhExportHtml'], ['file:export-doc', 'rhExportDoc'], '-', ['file:page-setup', 'rhPageSetup'], 'hwpPrint', '-',
  'hwpClose', '-', 'home'];
export const HWP_AI_MENU = ['aiChat', '-', 'aiSummary', 'aiTranslate', 'aiTranslateEn', '-', 'aiSettings'];
export const HWP_HELP_MENU = ['guide', 'keys', 'update', '-', 'about',
  ['file:about', 'rhAbout', { en: 'About the HWP editor (rhwp)', ko: '한글 편집기(rhwp) 정보' }]];

/** True when the desktop bridge takes a native menu model. */
export function nativeMenus() {
  const bridge = window.tarvo;
  return !!bridge && typeof bridge.setMenu === 'function';
}

export function isClassic() {
  return $('app').classList.contains('classic');
}

export function menuTitle(key) {
  return uiLang() === 'ko' && MENU_KO[key] ? MENU_KO[key] : key;
}

/** The menu item of a MENUS id, labelled in the interface language. */
export function appItem(id) {
  const desc = itemDescription(id);
  if (!desc) return null;
  const [, en, run, o = {}] = desc;
  return { id, label: uiLang() === 'ko' && ITEM_KO[id] ? ITEM_KO[id] : en, run, o };
}

/** Whether an item belongs in this environment (desktop shell, browser, Store edition). */
export function offered(o) {
  if (o.web && nativeMenus()) return false;
  if (o.desktop && !nativeMenus()) return false;
  if (o.store && !window.TARVO_STORE) return false;
  return true;
}

export function tidySeparators(items) {
  const out = [];
  for (const it of items) {
    if (it === '-' && (!out.length || out[out.length - 1] === '-')) continue;
    out.push(it);
  }
  while (out[out.length - 1] === '-') out.pop();
  return out;
}

/** Ids, items, submenus and "-" as a menu's item list: unoffered and missing items dropped. */
export function menuItems(entries) {
  const items = [];
  for (const e of entries) {
    if (e === '-') items.push(e);
    else if (e && typeof e === 'object' && e.sub) {
      const sub = menuItems(e.items);
      if (sub.length) items.push({ sub: e.sub, items: sub });
    } else {
      const it = typeof e === 'string' ? appItem(e) : e;
      if (it && (it.o.rh || offered(it.o))) items.push(it);
    }
  }
  return tidySeparators(items);
}

/** The separator and the Menu style and Language submenus that end the View menu. */
export function viewSubmenus() {
  const ko = uiLang() === 'ko';
  return ['-',
    { sub: ko ? STYLE_SUBMENU.ko : STYLE_SUBMENU.en, items: STYLE_ITEMS.map(([id]) => id) },
    { sub: ko ? LANG_SUBMENU.ko : LANG_SUBMENU.en, items: LANG_ITEMS.map(([id]) => id) }];
}

export function pdfModel() {
  return MENUS.map(([key, descs]) => {
    const ids = descs.filter((s) => s === '-' || !(s[3] && s[3].hwpOnly)).map((s) => (s === '-' ? s : s[0]));
    return { key, label: menuTitle(key), items: menuItems(key === 'View' ? ids.concat(viewSubmenus()) : ids) };
  });
}

/** The hosted HWP editor's document when it is reachable and shows its menu bar. */
export function rhDoc() {
  try {
    const frame = $('hwpPane') && $('hwpPane').querySelector('iframe');
    const doc = frame && frame.contentDocument;
    return doc && doc.getElementById('menu-bar') ? doc : null;
  } catch (err) {
    logCaught('HWP editor frame', err); // another origin
    return null;
  }
}

export function editorCommand(doc, [cmd, id, label]) {
  if (!doc) return null;
  return services.rhCmdItem(doc, cmd, id, label && label[uiLang()]) || null;
}

export function hwpModel() {
  const doc = rhDoc();
  if (doc) services.rhSyncMenus(doc);
  const resolve = (list) => list.map((e) => (Array.isArray(e) ? editorCommand(doc, e) : e));
  const menus = [{ key: 'File', label: menuTitle('File'), items: menuItems(resolve(HWP_FILE_MENU)) }];
  const editor = doc ? services.rhMenuEntries(doc) : null;
  if (editor && editor.length) menus.push(...editor);
  else menus.push({ key: 'View', label: menuTitle('View'), items: menuItems(['theme', ...viewSubmenus()]) });
  menus.push({ key: 'AI', label: menuTitle('AI'), items: menuItems(HWP_AI_MENU) });
  menus.push({ key: 'Help', label: menuTitle('Help'), items: menuItems(resolve(HWP_HELP_MENU)) });
  return menus;
}

/** The current list of menus. */
export function menuModel() {
  return hwpOpen() ? hwpModel() : pdfModel();
}

export function indexModel(model) {
  const byId = new Map();
  const walk = (items) => {
    for (const it of items) {
      if (it === '-') continue;
      if (it.sub) walk(it.items);
      else byId.set(it.id, it);
    }
  };
  for (const m of model) walk(m.items);
  return byId;
}

/** Rebuilds MODEL and MENU_BY_ID (HWP mode reads the editor's current labels and states). */
export function rebuildModel() {
  MODEL = menuModel();
  MENU_BY_ID = indexModel(MODEL);
}

/** Enabled now, by an item's options. */
export function itemOn(o) {
  if (o.rh) return !o.on || !!o.on();
  if (hwpOpen()) return !!(o.hwp || o.hwpOnly);
  if (o.hwpOnly) return false;
  return !o.on || !!o.on();
}

/** Enabled as shown: items marked `always` serve text fields and tabs too. */
export function itemUsable(it) {
  return (!!it.o.always && !hwpOpen()) || itemOn(it.o);
}

// Undo is `always` usable in the menus, which leave the focus where it is, so that a text field
// gets its own undo; a button takes the focus when pressed, so it can only undo the document.
const DOCUMENT_ONLY_BUTTONS = new Set(['undo']);

/** Enabled as a ribbon or quick button shows it. */
export function buttonUsable(it) {
  return DOCUMENT_ONLY_BUTTONS.has(it.id) ? itemOn(it.o) : itemUsable(it);
}

/** The check mark as the shell and the ribbon show it: PDF checks mean nothing in HWP mode. */
export function itemChecked(it) {
  return (!hwpOpen() || !!it.o.hwp) && typeof it.o.check === 'function' && !!it.o.check();
}

/** Runs a menu item by id; unknown ids and disabled items do nothing. */
export function runMenu(id) {
  const it = MENU_BY_ID.get(id);
  if (!it || !itemUsable(it)) return;
  try {
    it.run();
  } finally {
    syncDesktopMenu();
    refreshRibbon();
  }
}

/** Display form of an accelerator: "Shift+CmdOrCtrl+=" shows as ⇧Ctrl++ here. */
export function kbdLabel(accel) {
  if (!accel) return '';
  return accel.replace('Shift+', '⇧').replace('CmdOrCtrl+', isApple() ? '⌘' : 'Ctrl+').replace('=', '+').replace(/-$/, '−');
}

export function nativeItems(items) {
  return items.map((it) => {
    if (it === '-') return { sep: true };
    if (it.sub) return { label: it.sub, items: nativeItems(it.items) };
    const n = { id: it.id, label: it.label };
    if (it.o.accel) n.accel = it.o.accel;
    // A single-letter accelerator would let the native menu take plain typing.
    n.register = !/^[A-Za-z]$/.test(it.o.accel || '');
    n.check = typeof it.o.check === 'function';
    if (it.o.role) n.role = it.o.role;
    return n;
  });
}

/** The model as the desktop shell takes it. */
export function nativeMenuModel(model = MODEL) {
  return { lang: uiLang(), menus: model.map((m) => ({ key: m.key, label: m.label, items: nativeItems(m.items) })) };
}

/** {id: {e, c}} for every item of the current model. */
export function menuStateMap() {
  const map = {};
  for (const [id, it] of MENU_BY_ID) map[id] = { e: itemUsable(it), c: itemChecked(it) };
  return map;
}

export function sendMenuState() {
  state._ms = 0;
  const doc = hwpOpen() && rhDoc();
  if (doc) services.rhSyncMenus(doc);
  bridgeSend('setMenuState', menuStateMap());
  reportDoc();
}

/** Sends the menu states to the shell once activity has paused for 120 ms. */
export function syncDesktopMenu() {
  if (!nativeMenus() || !MODEL) return;
  clearTimeout(state._ms);
  state._ms = setTimeout(sendMenuState, MENU_SYNC_MS);
}

export let menuChromeWired = false;

/** Builds the menus anew: model, page language, ribbon, and the shell's or the page's menu bar. */
export function buildMenus() {
  if (!menuChromeWired) {
    menuChromeWired = true;
    wireMenuDismissal();
    wireRibbonControls();
  }
  closeMenus();
  rebuildModel();
  document.documentElement.setAttribute('lang', uiLang());
  renderRibbon();
  if (nativeMenus()) {
    bridgeSend('setMenu', nativeMenuModel());
    syncDesktopMenu();
    return;
  }
  fillMenuBar();
}

/** "ribbon" or "classic": stored, applied, menus rebuilt and the fit re-applied. */
export function setMenuStyle(style) {
  const classic = style === 'classic';
  settingSet('tarvo-menustyle', classic ? 'classic' : 'ribbon');
  $('app').classList.toggle('classic', classic);
  ribClosePop();
  buildMenus();
  setTimeout(() => services.applyFit(), 60);
}

/** Undo or copy: in a text field the browser's own, else the document's. */
export function editCmd(kind) {
  if (isTypingTarget(document.activeElement)) {
    document.execCommand(kind);
    return;
  }
  if (kind === 'undo') {
    if (services.slidesOpen()) services.slUndo();
    else if ($('bUndo') && !$('bUndo').disabled) services.undo();
    return;
  }
  const sel = window.getSelection && window.getSelection();
  if (sel && !sel.isCollapsed && String(sel).trim()) document.execCommand('copy');
  else if (state.region) services.copyRegion('both');
}

/** A paste-event stand-in holding what the clipboard gave: pictures as files, text and HTML. */
export function clipboardEvent(files, texts) {
  const clipboardData = {
    files,
    types: [...(files.length ? ['Files'] : []), ...Object.keys(texts)],
    items: files.map((f) => ({ kind: 'file', type: f.type, getAsFile: () => f })),
    getData: (type) => texts[type] || '',
  };
  return { type: 'paste', clipboardData, preventDefault() {}, stopPropagation() {} };
}

/** Edit ▸ Paste: reads the clipboard and hands it to the paste handling as a paste event. */
export async function pasteFromMenu() {
  let entries;
  try {
    entries = await navigator.clipboard.read();
  } catch (err) {
    logCaught('reading the clipboard', err);
    toast(`Press ${isApple() ? '⌘' : 'Ctrl+'}V to paste — this browser only allows pasting from the keyboard.`);
    return;
  }
  const files = [];
  const texts = {};
  for (const entry of entries) {
    for (const type of entry.types) {
      const blob = await entry.getType(type);
      if (type.startsWith('image/')) files.push(new File([blob], 'pasted', { type }));
      else if (type === 'text/plain' || type === 'text/html') texts[type] = await blob.text();
    }
  }
  services.pasteFromClipboard(clipboardEvent(files, texts));
}

/** Move page up/down from the menu: the current page is selected first when nothing is. */
export function movePageMenu(buttonId) {
  if (!state.selected.size) {
    state.selected.add(state.current);
    refreshSelection();
  }
  clickEl(buttonId);
}
