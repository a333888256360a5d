// The guide dialog: how to use the workbench, with its shortcut table, in the interface
// language; built when it opens, so it shows the menus and keys the page has right then.
import { LANG_SUBMENU, MENUS, STYLE_SUBMENU, appItem, isApple, kbdLabel, menuTitle, offered } from '../commands/index.js';
import { closeModal, modalBox, showModal, uiLang } from '../ui/index.js';
import { guideHtml, shortcutRows } from './guide-html.js';

/** What the guide's text needs of the menus, in `lang`. */
export function guideContext(lang) {
  const label = (id, english = id) => (appItem(id) || { label: english }).label;
  const mod = isApple() ? '⌘' : 'Ctrl';
  const rows = shortcutRows({
    menus: MENUS, lang, title: menuTitle, label, kbdLabel, mod,
    // The accelerators of the PDF menus as this environment offers them.
    offered: (o) => offered(o) && !o.hwpOnly,
  });
  return {
    title: menuTitle, label, kbdLabel, mod, rows,
    submenu: (name) => (name === 'lang' ? LANG_SUBMENU : STYLE_SUBMENU)[lang],
  };
}

function showSection(dlg, id, behavior) {
  const section = dlg.querySelector(`section#${id}`);
  if (section && typeof section.scrollIntoView === 'function') section.scrollIntoView({ behavior, block: 'start' });
}

/** Shows the guide; with a section id ("g-keys") it opens scrolled to that section. */
export function openGuide(sectionId) {
  const lang = uiLang();
  const dlg = modalBox(guideHtml(lang, guideContext(lang)), 'wide notr guide');
  dlg.querySelector('[data-act="close"]').onclick = () => closeModal();
  for (const b of dlg.querySelectorAll('[data-sec]')) b.onclick = () => showSection(dlg, b.dataset.sec, 'smooth');
  showModal(dlg);
  if (typeof sectionId === 'string') showSection(dlg, sectionId, 'auto');
  return dlg;
}
