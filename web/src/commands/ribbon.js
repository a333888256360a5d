// The menu row's tabs and the ribbon under it. Every ribbon button is a menu item (same id), so
// its action, state, check mark, full label and shortcut come from the menu model; the ribbon
// adds the icon and the short label. In classic style the tabs are the menus themselves.
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { $, settingGet, settingSet, uiLang } from '../ui/index.js';
import { MENU_OPEN, closeMenus, dropMenu, menuPanel, setMenuOpen, submenuUsable } from './menu-panels.js';
import { hwpOpen } from './menu-table.js';
import { MENU_BY_ID, MODEL, appItem, buttonUsable, isClassic, itemChecked, kbdLabel, offered, rebuildModel,
  runMenu, setMenuStyle } from './menus.js';
import { ICON, ICON_DOT, RI, iconSvg } from './ribbon-icons.js';

// The PDF ribbon: tabs with the menu their chevron drops and their groups of item ids.
export const RIB_PDF = [
  { key: 'File', en: 'File', ko: '파일', more: 'File',
    groups: [['open', 'newTab', 'newWin', 'merge'], ['slides'], ['save', 'saveAs', 'print', 'printOpts'],
      ['export', 'pageImages', 'text'], ['protect', 'pdfa', 'compress'], ['info', 'compare', 'ocr']] },
  { key: 'Home', en: 'Home', ko: '홈', more: 'Edit',
    groups: [['undo'], ['tSelect', 'copy', 'paste'], ['zIn', 'zOut', 'fitPage', 'fitWidth'], ['rotateL', 'rotate'],
      ['tText', 'tHighlight', 'sign', 'stamp'], ['find', 'goPage']] },
  { key: 'Comment', en: 'Comment', ko: '주석', more: 'Comment',
    groups: [['tSelect'], ['tHighlight', 'tUnderline', 'tStrike'], ['tText', 'tNote'], ['tPen', 'tMarker'],
      ['tRect', 'tEllipse', 'tLine', 'tArrow'], ['@style'], ['stamp', 'tRedact'], ['commentsPanel', 'author']] },
  { key: 'View', en: 'View', ko: '보기', more: 'View',
    groups: [['vCont', 'vSingle', 'vSpread', 'vSpreadC'], ['fitPage', 'fitWidth', 'actual', 'zIn', 'zOut', '@zoom'],
      ['navPane', 'bookmarks', 'commentsPanel', 'goPage'], ['syncScroll', 'fullscreen', 'theme']] },
  { key: 'Page', en: 'Pages', ko: '페이지', more: 'Page',
    groups: [['rotateL', 'rotate'], ['blank', 'insert', 'merge'], ['extract', 'split', 'delete'], ['up', 'down', 'selAll', 'range'],
      ['crop', 'numbers', 'watermark', 'headerFooter'], ['editText', 'ocr']] },
  { key: 'Sign', en: 'Protect & Sign', ko: '보호·서명', more: 'Sign',
    groups: [['sign', 'stamp'], ['certify', 'sigPanel'], ['formHi', 'formReset'], ['protect', 'tRedact', 'redact']] },
  { key: 'AI', en: 'AI Assistant', ko: 'AI 도우미', more: 'AI', ai: true,
    groups: [['aiChat'], ['aiSummary', 'aiTranslate', 'aiTranslateEn'], ['aiSettings']] },
  { key: 'Help', en: 'Help', ko: '도움말', more: 'Help', groups: [['guide', 'keys'], ['update', 'about'], ['home']] },
];

// Windows this narrow hide the ribbon; it opens over the page from a tab.
export const NARROW_RIBBON = 760;
// Small buttons stack this many to a column.
export const SMALL_PER_COLUMN = 3;
// A ribbon drop-down list keeps this much room from the right edge.
export const DROP_ROOM = 260;

// The selected ribbon tab per mode; null until read from the settings.
export const RIB = { sel: { pdf: null, hwp: null } };

export function ribMode() {
  return hwpOpen() ? 'hwp' : 'pdf';
}

export function ribSettingKey() {
  return hwpOpen() ? 'tarvo-ribtab-hwp' : 'tarvo-ribtab';
}

export function narrowWindow() {
  return window.innerWidth <= NARROW_RIBBON;
}

export function ribFolded() {
  return $('app').classList.contains('ribfold');
}

/** The item behind a ribbon button: from the model, else from MENUS when offered here. */
export function ribItem(id) {
  const it = MENU_BY_ID.get(id);
  if (it) return it;
  const app = appItem(id);
  return app && offered(app.o) ? app : null;
}

/** The tabs of the menu row: {key, label, menu (model index or −1), drop, ai}. */
export function ribTabs() {
  const model = MODEL || [];
  if (isClassic()) return model.map((m, i) => ({ key: m.key, label: m.label, menu: i, drop: true, ai: false }));
  if (hwpOpen()) {
    return model.map((m, i) => ({ key: m.key, label: m.label, menu: i, drop: m.key === 'File' || m.key === 'Help', ai: m.key === 'AI' }));
  }
  const ko = uiLang() === 'ko';
  return RIB_PDF.map((t) => ({ key: t.key, label: ko ? t.ko : t.en, menu: model.findIndex((m) => m.key === t.more), drop: false, ai: !!t.ai }));
}

/** The selected ribbon tab: the remembered or stored one when it exists, else the default. */
export function selectedRibTab(tabs) {
  const ribbonTabs = tabs.filter((t) => !t.drop);
  const mode = ribMode();
  const want = RIB.sel[mode] ?? settingGet(ribSettingKey());
  if (ribbonTabs.some((t) => t.key === want)) return want;
  const fallback = ribbonTabs.find((t) => t.key === (hwpOpen() ? 'rh-edit' : 'Home')) || ribbonTabs[0] || tabs[0];
  return fallback ? fallback.key : null;
}

export function selectRibTab(key, store) {
  RIB.sel[ribMode()] = key;
  if (store) settingSet(ribSettingKey(), key);
}

export function tabElement(tab) {
  const el = document.createElement('button');
  el.type = 'button';
  el.className = 'mtab';
  el.setAttribute('role', 'tab');
  const name = document.createElement('span');
  name.className = 'mname';
  el.appendChild(name);
  el.addEventListener('click', (e) => onTabClick(el, e));
  el.addEventListener('dblclick', (e) => {
    if (el._tab.drop || narrowWindow() || e.target.closest('.chev')) return;
    toggleRibbonFold();
  });
  el.addEventListener('pointerenter', () => {
    // Menu-bar behaviour: with another tab's menu open, hovering opens this one instead.
    if (!MENU_OPEN || MENU_OPEN.anchor === el || !MENU_OPEN.anchor.classList.contains('mtab') || el._tab.menu < 0) return;
    dropMenu(el._tab.menu, el, 2, false);
  });
  return el;
}

export function updateTabElement(el, tab, selected) {
  el._tab = tab;
  el.dataset.key = tab.key;
  el.classList.toggle('on', !tab.drop && tab.key === selected);
  el.classList.toggle('ai', tab.ai);
  el.classList.toggle('drop', tab.drop);
  el.querySelector('.mname').textContent = tab.label;
  if (tab.menu >= 0) el.dataset.menu = String(tab.menu);
  else delete el.dataset.menu;
  let chev = el.querySelector('.chev');
  const wantChev = !tab.drop && tab.menu >= 0;
  if (wantChev && !chev) {
    chev = document.createElement('span');
    chev.className = 'chev';
    chev.title = 'Open the menu';
    chev.textContent = '▾';
    el.appendChild(chev);
  } else if (!wantChev && chev) {
    chev.remove();
  }
}

/** Draws the tab row; tab elements are kept while the tabs stay the same (a double click needs them). */
export function renderTabs() {
  const host = $('tabs');
  if (!host) return;
  const tabs = ribTabs();
  const selected = selectedRibTab(tabs);
  RIB.sel[ribMode()] = selected;
  const sameKeys = host.children.length === tabs.length && tabs.every((t, i) => host.children[i].dataset.key === t.key);
  if (!sameKeys) host.replaceChildren(...tabs.map(tabElement));
  tabs.forEach((t, i) => updateTabElement(host.children[i], t, selected));
}

export function onTabClick(el, e) {
  const tab = el._tab;
  if (e.target.closest('.chev')) {
    tabMenu(tab, el);
    return;
  }
  if (tab.drop) {
    const wasOpen = MENU_OPEN && MENU_OPEN.anchor === el;
    closeMenus();
    if (!wasOpen) dropMenu(tab.menu, el, 2, e.detail === 0);
    return;
  }
  closeMenus();
  if (hwpOpen()) rebuildModel();
  const app = $('app');
  if (ribFolded() || narrowWindow()) {
    if (app.classList.contains('ribpop') && RIB.sel[ribMode()] === tab.key) {
      ribClosePop();
      return;
    }
    selectRibTab(tab.key, false);
    app.classList.add('ribpop');
  } else {
    selectRibTab(tab.key, true);
  }
  renderRibbon();
}

/** The chevron: drops the tab's full menu (a second click on an open one closes it). */
export function tabMenu(tab, el) {
  const wasOpen = MENU_OPEN && MENU_OPEN.anchor === el && MENU_OPEN.chevron;
  closeMenus();
  if (wasOpen || tab.menu < 0) return;
  if (hwpOpen()) rebuildModel();
  if (!tab.drop && !ribFolded() && !narrowWindow()) {
    selectRibTab(tab.key, true);
    renderRibbon();
  }
  if (dropMenu(tab.menu, el, 2, false)) {
    MENU_OPEN.chevron = true;
    const chev = el.querySelector('.chev');
    if (chev) chev.classList.add('mopen');
  }
}

/** A ribbon button face: icon over (or beside) a short label. */
export function ribFace(iconPath, text, big) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = `rbtn ${big ? 'big' : 'small'}`;
  b.appendChild(iconSvg(iconPath, big ? 22 : 18));
  const label = document.createElement('span');
  label.className = 'rlabel';
  label.textContent = text;
  b.appendChild(label);
  return b;
}

/** A ribbon button for a menu item, or null when the item is not offered here. */
export function ribBtn(id, big) {
  const it = ribItem(id);
  if (!it) return null;
  const face = RI[id];
  const b = ribFace(face ? face[0] : ICON_DOT, face ? face[uiLang() === 'ko' ? 2 : 1] : it.label, big);
  b.dataset.id = id;
  b.title = it.label + (it.o.accel ? ` (${kbdLabel(it.o.accel)})` : '');
  b.addEventListener('click', () => {
    runMenu(id);
    ribClosePop();
    refreshRibbon();
  });
  return b;
}

/** While an HWP document is open, the Undo quick button is the editor's own and always enabled. */
export function hwpUndoButton() {
  const b = ribFace(RI.undo[0], RI.undo[uiLang() === 'ko' ? 2 : 1], false);
  b.title = appItem('undo').label;
  b.addEventListener('click', () => services.rhClickCmd('edit:undo'));
  return b;
}

/** The quick buttons in the title bar. */
export function renderQuick() {
  const qa = $('qa');
  if (!qa) return;
  const buttons = ['open', 'save', hwpOpen() ? 'hwpPrint' : 'print'].map((id) => ribBtn(id, false));
  buttons.push(hwpOpen() ? hwpUndoButton() : ribBtn('undo', false));
  if (coarsePointer()) buttons.push(cameraButton());
  qa.replaceChildren(...buttons.filter(Boolean));
}

export function coarsePointer() {
  try {
    return window.matchMedia('(pointer: coarse)').matches;
  } catch (err) {
    logCaught('pointer query', err);
    return false;
  }
}

/** Touch screens: a Slides button dropping camera, photo picker and back-to-the-slides. */
export function cameraButton() {
  const b = ribFace(ICON.slides, 'Slides', false);
  b.classList.add('rbmore');
  b.title = 'Slides from photos — take or pick photos';
  const openThen = (then) => () => {
    services.openSlides();
    if (then) then();
  };
  b.addEventListener('click', () => {
    if (MENU_OPEN && MENU_OPEN.anchor === b) {
      closeMenus();
      return;
    }
    const count = services.slidesCount();
    const items = [
      { local: true, icon: '📷', label: 'Take photos', run: openThen(() => services.slCamera()) },
      { local: true, icon: '🖼', label: 'Choose from photos', run: openThen(() => services.slPickPhotos()) },
    ];
    if (count) items.push({ local: true, icon: '▤', label: `Back to the slides (${count})`, run: openThen(null) });
    dropList(b, items);
  });
  return b;
}

/** Drops a list of items under a ribbon control; a second click on it closes the list. */
export function dropList(anchor, items) {
  closeMenus();
  const r = anchor.getBoundingClientRect();
  const panel = menuPanel(items, Math.min(r.left, window.innerWidth - DROP_ROOM), r.bottom + 2, 0);
  anchor.classList.add('mopen');
  setMenuOpen({ index: -1, anchor });
  return panel;
}

// Widgets the ribbon borrows from the hidden host while their tab is shown.
export function ribbonWidgets(name) {
  if (name === '@zoom') return [$('zMode')].filter(Boolean);
  const pen = $('penW');
  return [$('swatches'), pen && (pen.closest('.penwidth') || pen)].filter(Boolean);
}

export const BORROWED = [];

export function borrowWidget(el, into) {
  BORROWED.push({ el, parent: el.parentNode, next: el.nextSibling });
  into.appendChild(el);
}

/** Puts borrowed widgets back where they came from, last borrowed first. */
export function returnWidgets() {
  while (BORROWED.length) {
    const { el, parent, next } = BORROWED.pop();
    if (!parent) continue;
    parent.insertBefore(el, next && next.parentNode === parent ? next : null);
  }
}

export function ribGroup() {
  const g = document.createElement('div');
  g.className = 'rgroup';
  return g;
}

/** Small controls fill columns of three. */
export function smallColumns(group, controls) {
  for (let i = 0; i < controls.length; i += SMALL_PER_COLUMN) {
    const col = document.createElement('div');
    col.className = 'rcol';
    col.append(...controls.slice(i, i + SMALL_PER_COLUMN));
    group.appendChild(col);
  }
}

export function drawPdfGroups(rib, groups) {
  for (const ids of groups) {
    const g = ribGroup();
    for (const id of ids) {
      if (id.startsWith('@')) {
        const holder = document.createElement('div');
        holder.className = 'rwidget';
        for (const el of ribbonWidgets(id)) borrowWidget(el, holder);
        if (holder.children.length) g.appendChild(holder);
      } else {
        const b = ribBtn(id, true);
        if (b) g.appendChild(b);
      }
    }
    if (g.children.length) rib.appendChild(g);
  }
}

/** A small button for a submenu: "▾" drops its items; disabled when none is usable. */
export function submenuButton(sub) {
  const b = ribFace(ICON_DOT, `${sub.sub} ▾`, false);
  b.classList.add('rbmore');
  b.disabled = !submenuUsable(sub);
  b.addEventListener('click', () => {
    if (MENU_OPEN && MENU_OPEN.anchor === b) closeMenus();
    else dropList(b, sub.items);
  });
  return b;
}

/** A menu without a ribbon layout: its items as small buttons, a group per separated run. */
export function drawMenuAsButtons(rib, items) {
  const runs = [[]];
  for (const it of items) {
    if (it === '-') runs.push([]);
    else runs[runs.length - 1].push(it);
  }
  for (const run of runs) {
    const controls = run.map((it) => (it.sub ? submenuButton(it) : ribBtn(it.id, false))).filter(Boolean);
    if (!controls.length) continue;
    const g = ribGroup();
    smallColumns(g, controls);
    rib.appendChild(g);
  }
}

export function drawHwpRibbon(rib) {
  const key = RIB.sel.hwp;
  const menu = (MODEL || []).find((m) => m.key === key);
  if (!menu) return;
  if (key === 'AI') drawPdfGroups(rib, RIB_PDF.find((t) => t.key === 'AI').groups);
  else if (!services.hwpRibbonTab(key, rib)) drawMenuAsButtons(rib, menu.items);
}

/** Redraws tabs, quick buttons and the selected tab's ribbon. */
export function renderRibbon() {
  const rib = $('ribbon');
  if (!rib) return;
  returnWidgets();
  rib.replaceChildren();
  renderTabs();
  renderQuick();
  // The editor's own tool bar shows exactly in classic style.
  if (hwpOpen()) services.hwpToolbarSync();
  if (!isClassic()) {
    if (hwpOpen()) drawHwpRibbon(rib);
    else {
      const tab = RIB_PDF.find((t) => t.key === RIB.sel.pdf);
      if (tab) drawPdfGroups(rib, tab.groups);
    }
  }
  refreshRibbon();
}

/** Enabled and check states of every ribbon and quick button. */
export function refreshRibbon() {
  for (const b of document.querySelectorAll('#ribbon .rbtn[data-id], #qa .rbtn[data-id]')) {
    const it = ribItem(b.dataset.id);
    if (!it) continue;
    b.disabled = !buttonUsable(it);
    b.classList.toggle('on', itemChecked(it));
  }
}

export function ribClosePop() {
  $('app').classList.remove('ribpop');
}

/** Folds or unfolds the ribbon (toggles without `force`); the choice is kept. */
export function toggleRibbonFold(force) {
  const app = $('app');
  const fold = force === undefined ? !app.classList.contains('ribfold') : !!force;
  app.classList.toggle('ribfold', fold);
  app.classList.remove('ribpop');
  settingSet('tarvo-ribfold', fold ? '1' : '');
  setTimeout(() => services.applyFit(), 60);
}

/** --tabbar-h: the height of the title bar and the menu row together. */
export function ribPlace() {
  const app = $('app');
  const bar = $('tabbar');
  const row = $('menurow');
  if (!app || !bar || !row) return;
  app.style.setProperty('--tabbar-h', `${bar.offsetHeight + row.offsetHeight}px`);
}

// A press on these leaves a popped-open ribbon open.
export const RIBBON_SAFE_TARGETS = '#ribbon, #tabbar, #menurow, .mpanel, .modal, #scrim';

export function wireRibbonControls() {
  $('styleToggle').addEventListener('click', () => setMenuStyle(isClassic() ? 'ribbon' : 'classic'));
  $('ribToggle').addEventListener('click', () => {
    const app = $('app');
    if (!narrowWindow()) toggleRibbonFold();
    else if (app.classList.contains('ribpop')) ribClosePop();
    else {
      app.classList.add('ribpop');
      renderRibbon();
    }
  });
  document.addEventListener('pointerdown', (e) => {
    if (!$('app').classList.contains('ribpop')) return;
    if (e.target && e.target.closest && e.target.closest(RIBBON_SAFE_TARGETS)) return;
    ribClosePop();
  }, true);
  if (typeof ResizeObserver === 'function') {
    const watch = new ResizeObserver(ribPlace);
    watch.observe($('tabbar'));
    watch.observe($('menurow'));
  }
  ribPlace();
}
