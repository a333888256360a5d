// The guide's HTML and its shortcut table, built from the menu model so that they name the
// menus and keys the page really has. The menu model, the labels and the key display are handed
// in, so Node tests build the guide without a page.
import { escHtml } from '../ui/index.js';
import { GUIDE_SECTIONS, GUIDE_TEXT } from './sections.js';

// Rows after the menu's own accelerators: gestures that no menu item carries.
const GESTURE_ROWS = [
  { command: { en: 'Zoom in / out (at the pointer)', ko: '확대 / 축소 (마우스 위치 기준)' },
    key: (mod) => ({ en: mod + ' + mouse wheel, trackpad pinch', ko: mod + ' + 마우스 휠, 트랙패드 오므리기·벌리기' }) },
  { command: { en: 'Zoom in / out', ko: '확대 / 축소' }, key: () => ({ en: '+ / −', ko: '+ / −' }) },
  { command: { en: 'Move the page (hand)', ko: '화면 끌어 옮기기 (손)' },
    key: () => ({ en: 'Space + drag, middle-button drag', ko: 'Space 누른 채 끌기, 가운데 단추로 끌기' }) },
];
const TABLE_HEAD = { en: ['Menu', 'Command', 'Key'], ko: ['메뉴', '기능', '키'] };
const SINGLE_KEYS = {
  en: 'Single-key shortcuts (V, P, T…) switch tools when you are not typing in a text field.',
  ko: '한 글자 단축키(V, P, T…)는 글자 입력 칸 밖에서 도구를 바꿉니다.',
};


/**
 * The shortcut rows [menu title, command, key] of `menus` ([title, [[id, label, run, options]
 * or "-"]]) in menu order: one per accelerator (the first item that has it), items that `offered`
 * refuses left out, labels from `label(id, english)` and `title(menu)`, keys by `kbdLabel`; then
 * the gesture rows under View.
 */
export function shortcutRows({ menus, lang, title, label, kbdLabel, offered = () => true, mod }) {
  const rows = [];
  const seen = new Set();
  for (const [menu, items] of menus) {
    for (const item of items) {
      if (item === '-') continue;
      const [id, english, , o = {}] = item;
      if (!o.accel || seen.has(o.accel) || !offered(o)) continue;
      seen.add(o.accel);
      rows.push([title(menu), label(id, english).replace(/…$/, ''), kbdLabel(o.accel)]);
    }
  }
  for (const g of GESTURE_ROWS) rows.push([title('View'), g.command[lang], g.key(mod)[lang]]);
  return rows;
}

/** The shortcut table with its note, every cell escaped. */
export function shortcutTableHtml(rows, lang) {
  const head = TABLE_HEAD[lang].map((h) => `<th>${escHtml(h)}</th>`).join('');
  const body = rows.map((r) => `<tr>${r.map((c, k) => (k === 2 ? `<td><kbd>${escHtml(c)}</kbd></td>` : `<td>${escHtml(c)}</td>`)).join('')}</tr>`).join('');
  return `<table class="keys"><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table><p class="hint">${escHtml(SINGLE_KEYS[lang])}</p>`;
}

/**
 * The guide's inner HTML in `lang`. `ctx`: `title(menu)`, `label(id)` (a menu item's label in
 * the interface language), `submenu(name)` ("style" or "lang"), `kbdLabel`, `mod` (Ctrl or ⌘),
 * and the shortcut `rows`.
 */
export function guideHtml(lang, ctx) {
  const g = {
    t: (texts) => `<p>${texts[lang]}</p>`,
    m: (menu, item) => {
      const parts = [ctx.title(menu)];
      if (item) parts.push(item.startsWith('@') ? ctx.submenu(item.slice(1)) : ctx.label(item));
      return `<b>${escHtml(parts.join(' ▸ '))}</b>`;
    },
    k: (accel) => `<kbd>${escHtml(ctx.kbdLabel(accel))}</kbd>`,
    mod: () => escHtml(ctx.mod),
    shortcuts: () => shortcutTableHtml(ctx.rows, lang),
  };
  const nav = GUIDE_SECTIONS.map((s) => `<button type="button" data-sec="${s.id}">${escHtml(s.button[lang])}</button>`).join('');
  const sections = GUIDE_SECTIONS.map((s) => `<section id="${s.id}"><h4>${escHtml(s.title[lang])}</h4>${s.body(g).join('')}</section>`).join('');
  return `<h3>${escHtml(GUIDE_TEXT.title[lang])}</h3><p class="lead">${GUIDE_TEXT.lead[lang]}</p>`
    + `<nav class="guide-nav">${nav}</nav><div class="guide-body">${sections}</div>`
    + `<div class="acts"><button type="button" class="primary" data-act="close">${escHtml(GUIDE_TEXT.close[lang])}</button></div>`;
}
