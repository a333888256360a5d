// The title-bar strip of the window's document tabs, drawn in every page of the window from the
// list the shell pushes; its clicks, closes and the tab-switching keys.
import { $, SVG_NS, uiLang } from '../ui/index.js';
import { kbdLabel } from '../commands/index.js';
import { tell } from './bridge-tabs.js';
import { TABDRAG, tabDragStart } from './drag.js';
import { switchTarget, tabSwitchStep } from './strip-rules.js';

/** The latest tab list of this window (`tabEntry` objects), null before the first. */
export let DOC_TABS = null;

const say = (en, ko) => (uiLang() === 'ko' ? ko : en);

function icon(path, size) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('width', String(size));
  svg.setAttribute('height', String(size));
  svg.setAttribute('viewBox', `0 0 ${size} ${size}`);
  svg.setAttribute('aria-hidden', 'true');
  const line = document.createElementNS(SVG_NS, 'path');
  line.setAttribute('d', path);
  line.setAttribute('stroke', 'currentColor');
  line.setAttribute('stroke-width', '1.5');
  line.setAttribute('stroke-linecap', 'round');
  line.setAttribute('fill', 'none');
  svg.appendChild(line);
  return svg;
}

// Names come from files: they reach the page only as text and attributes.
function tabElement(entry) {
  const el = document.createElement('div');
  el.className = 'dtab' + (entry.active ? ' on' : '') + (entry.dirty ? ' dirty' : '');
  el.setAttribute('role', 'tab');
  el.setAttribute('aria-selected', entry.active ? 'true' : 'false');
  el.dataset.id = entry.id;
  const name = entry.name || say('New tab', '새 탭');
  el.title = entry.dirty ? name + say(' — unsaved', ' — 저장하지 않음') : name;
  const label = document.createElement('span');
  label.className = 'nm';
  label.textContent = name;
  const close = document.createElement('span');
  close.className = 'x';
  close.title = say('Close tab', '탭 닫기');
  close.appendChild(icon('M2 2l6 6M8 2L2 8', 10));
  el.append(label, close);

  el.addEventListener('mousedown', (e) => {
    if (e.button !== 1) return;
    e.preventDefault();
    tell('tabClose', entry.id);
  });
  el.addEventListener('click', (e) => {
    if (TABDRAG.justDropped) return;
    if (close.contains(e.target)) tell('tabClose', entry.id);
    else if (!entry.active) tell('tabSelect', entry.id);
  });
  el.addEventListener('pointerdown', (e) => tabDragStart(e, el, entry, DOC_TABS));
  return el;
}

function newTabButton() {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'dtadd';
  button.title = say('New tab', '새 탭') + ' (' + kbdLabel('CmdOrCtrl+T') + ')';
  button.appendChild(icon('M7 2v10M2 7h10', 14));
  button.addEventListener('click', () => tell('tabNew'));
  return button;
}

/** Draws the strip from a tab list, replacing what was there. */
export function renderDocTabs(list) {
  DOC_TABS = Array.isArray(list) ? list : [];
  const strip = $('docTabs');
  strip.replaceChildren(...DOC_TABS.map(tabElement), newTabButton());
  const active = strip.querySelector('.dtab.on');
  if (active) requestAnimationFrame(() => active.scrollIntoView({ block: 'nearest', inline: 'nearest' }));
}

/** Ctrl+Tab and friends, ahead of the page's other key handlers, while the window has tabs. */
export function onTabSwitchKey(e) {
  if (!DOC_TABS || DOC_TABS.length < 2) return;
  const step = tabSwitchStep(e);
  if (!step) return;
  e.preventDefault();
  e.stopPropagation();
  const id = switchTarget(DOC_TABS, step);
  if (id) tell('tabSelect', id);
}

/** How many tabs this window has (0 before the shell sent a list). */
export function windowTabCount() {
  return DOC_TABS ? DOC_TABS.length : 0;
}
