// The editor's chrome: the menu bar, the icon tool bar, the format row and the status line,
// built from the command table. Every element that runs a command carries `data-cmd`; one
// delegated click handler runs them, so items added later (by the host page) work too.
import { MENUS, TOOLBAR, hasCommand, commandLabel, commandShortcut, isEnabled, isActive } from './commands.js';
import { text } from './i18n.js';

function el(doc, tag, className, textContent) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (textContent !== undefined) node.textContent = textContent;
  return node;
}

function menuEntries(doc, items, lang) {
  const nodes = [];
  for (const item of items) {
    if (item === '-') {
      nodes.push(el(doc, 'div', 'md-sep'));
    } else if (typeof item === 'object') {
      const sub = el(doc, 'div', 'md-item md-sub');
      sub.appendChild(el(doc, 'span', 'md-label', lang === 'ko' ? item.ko : item.en));
      sub.appendChild(el(doc, 'span', 'md-arrow', '▸'));
      const panel = el(doc, 'div', 'md-sub-panel');
      for (const child of menuEntries(doc, item.items, lang)) panel.appendChild(child);
      sub.appendChild(panel);
      nodes.push(sub);
    } else if (hasCommand(item)) {
      const row = el(doc, 'div', 'md-item');
      row.dataset.cmd = item;
      row.appendChild(el(doc, 'span', 'md-label', commandLabel(item, lang)));
      const keys = commandShortcut(item);
      if (keys) row.appendChild(el(doc, 'span', 'md-shortcut', keys));
      nodes.push(row);
    }
  }
  return nodes;
}

/** Fills `#menu-bar`. */
export function buildMenuBar(bar, lang) {
  const doc = bar.ownerDocument;
  for (const [key, en, ko, items] of MENUS) {
    const menu = el(doc, 'div', 'menu-item');
    menu.dataset.menu = key;
    menu.appendChild(el(doc, 'span', 'menu-title', lang === 'ko' ? ko : en));
    const drop = el(doc, 'div', 'menu-dropdown');
    for (const node of menuEntries(doc, items, lang)) drop.appendChild(node);
    menu.appendChild(drop);
    if (!items.length) menu.classList.add('empty');
    bar.appendChild(menu);
  }
}

/** Fills `#icon-toolbar`. */
export function buildToolbar(bar, lang) {
  const doc = bar.ownerDocument;
  for (const [id, icon] of TOOLBAR) {
    if (id === '-') { bar.appendChild(el(doc, 'span', 'tb-sep')); continue; }
    const button = el(doc, 'button', 'tb-btn');
    button.type = 'button';
    button.dataset.cmd = id;
    const keys = commandShortcut(id);
    button.title = commandLabel(id, lang) + (keys ? ` (${keys})` : '');
    button.appendChild(el(doc, 'span', `tb-sprite ${icon}`));
    bar.appendChild(button);
  }
}

const FORMAT_ROW = [
  ['format:bold', 'B', 'fb-bold'], ['format:italic', 'I', 'fb-italic'], ['format:underline', 'U', 'fb-underline'],
  ['format:strikethrough', 'S', 'fb-strike'], ['-'],
  ['format:superscript', 'x²'], ['format:subscript', 'x₂'], ['-'],
  ['format:font-size-decrease', 'A−'], ['format:font-size-increase', 'A+'], ['-'],
  ['format:align-left', '⯇'], ['format:align-center', '≡'], ['format:align-right', '⯈'], ['format:align-justify', '☰'], ['-'],
  ['format:line-spacing-decrease', '↕−'], ['format:line-spacing-increase', '↕+'],
];

/** Fills `#format-bar`: the font and size of the caret, then format buttons. */
export function buildFormatBar(bar, lang) {
  const doc = bar.ownerDocument;
  const font = el(doc, 'span', 'fb-font');
  font.title = text('font', lang);
  const size = el(doc, 'span', 'fb-size');
  size.title = text('fontSize', lang);
  bar.append(font, size);
  for (const [id, glyph, extra] of FORMAT_ROW) {
    if (id === '-') { bar.appendChild(el(doc, 'span', 'tb-sep')); continue; }
    const button = el(doc, 'button', `fb-btn ${extra || ''}`.trim(), glyph);
    button.type = 'button';
    button.dataset.cmd = id;
    button.title = commandLabel(id, lang);
    bar.appendChild(button);
  }
}

/**
 * Marks every `[data-cmd]` element under `root` disabled or active as the commands are now. An
 * element naming a command this editor does not have (one a host added) is removed: commands the
 * engine cannot do do not appear.
 */
export function markStates(root, ed) {
  for (const node of root.querySelectorAll('[data-cmd]')) {
    const id = node.dataset.cmd;
    if (!hasCommand(id)) {
      node.remove();
      continue;
    }
    const on = isEnabled(id, ed);
    node.classList.toggle('disabled', !on);
    if ('disabled' in node && node.tagName === 'BUTTON') node.disabled = !on;
    node.classList.toggle('active', isActive(id, ed));
  }
}

/** The font and size shown in the format row. */
export function showCharState(bar, session) {
  const font = bar.querySelector('.fb-font');
  const size = bar.querySelector('.fb-size');
  if (!font || !size) return;
  let props = null;
  try { props = session ? session.effectiveChar() : null; } catch { props = null; }
  font.textContent = props ? props.fontFamily : '';
  size.textContent = props ? `${Math.round(props.fontSize / 10) / 10} pt` : '';
}

/**
 * Menu behaviour: a press on a menu's title opens it (its items' states are read then) or
 * closes it; a press elsewhere closes open menus; a click on any `[data-cmd]` runs it.
 */
export function wireMenus(doc, { run, refreshStates }) {
  const bar = doc.getElementById('menu-bar');
  bar.addEventListener('mousedown', (ev) => {
    const title = ev.target.closest('.menu-title');
    if (!title) return;
    ev.preventDefault();
    const menu = title.parentElement;
    const open = !menu.classList.contains('open');
    for (const m of bar.querySelectorAll('.menu-item.open')) m.classList.remove('open');
    if (open) {
      refreshStates(menu);
      menu.classList.add('open');
    }
  });
  bar.addEventListener('mouseover', (ev) => {
    const title = ev.target.closest('.menu-title');
    if (!title || !bar.querySelector('.menu-item.open') || title.parentElement.classList.contains('open')) return;
    for (const m of bar.querySelectorAll('.menu-item.open')) m.classList.remove('open');
    refreshStates(title.parentElement);
    title.parentElement.classList.add('open');
  });
  doc.addEventListener('mousedown', (ev) => {
    if (ev.target.closest && ev.target.closest('#menu-bar')) return;
    for (const m of bar.querySelectorAll('.menu-item.open')) m.classList.remove('open');
  });
  doc.addEventListener('click', (ev) => {
    const item = ev.target.closest && ev.target.closest('[data-cmd]');
    if (!item || item.classList.contains('disabled') || item.disabled) return;
    ev.preventDefault();
    for (const m of bar.querySelectorAll('.menu-item.open')) m.classList.remove('open');
    run(item.dataset.cmd);
  });
}
