// The bookmark pane: the document's outline as rows that jump to their destinations (or open
// their web addresses), with groups that open and close. Titles reach the page as text only.
import { state } from '../document/index.js';
import { logCaught } from '../log.js';
import { $ } from '../ui/index.js';
import { gotoDest } from './destinations.js';
import { openUrl } from './open-url.js';
import { groupStartsOpen, outlineSize } from './outline-tree.js';

// Indentation of one level of the tree.
const INDENT_PX = 12;
const OPEN_MARK = '▾';
const CLOSED_MARK = '▸';

function followBookmark(item, button) {
  for (const el of $('outline').querySelectorAll('.olitem.on')) el.classList.remove('on');
  button.classList.add('on');
  const url = item.url || item.unsafeUrl;
  if (item.dest) gotoDest(item.dest);
  else if (url) openUrl(url);
}

function bookmarkRow(item, level) {
  const row = document.createElement('div');
  row.className = 'olrow';
  const toggle = document.createElement('button');
  toggle.type = 'button';
  toggle.className = 'oltog';
  toggle.tabIndex = -1;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'olitem';
  const title = String(item.title ?? '').trim() ? String(item.title) : '(untitled)';
  button.textContent = title;
  button.title = title;
  button.style.paddingLeft = 6 + level * INDENT_PX + 'px';
  if (item.bold) button.style.fontWeight = '600';
  if (item.italic) button.style.fontStyle = 'italic';
  button.addEventListener('click', () => followBookmark(item, button));
  row.append(toggle, button);
  return { row, toggle };
}

function setGroupOpen(group, toggle, open) {
  group.hidden = !open;
  toggle.textContent = open ? OPEN_MARK : CLOSED_MARK;
}

/** The rows of the tree under `host`, built without recursion. */
function fillTree(host, items) {
  const n = outlineSize(items);
  const stack = [{ list: items, into: host, level: 0 }];
  while (stack.length) {
    const { list, into, level } = stack.pop();
    for (const item of list) {
      if (!item) continue;
      const { row, toggle } = bookmarkRow(item, level);
      into.appendChild(row);
      const kids = Array.isArray(item.items) ? item.items : [];
      if (!kids.length) continue;
      const group = document.createElement('div');
      group.className = 'olgroup';
      into.appendChild(group);
      setGroupOpen(group, toggle, groupStartsOpen(n, level));
      toggle.addEventListener('click', () => setGroupOpen(group, toggle, group.hidden));
      stack.push({ list: kids, into: group, level: level + 1 });
    }
  }
}

/** Fills the bookmark pane from the document's outline (an unreadable one counts as none). */
export async function buildOutline() {
  const pane = $('outline');
  const doc = state.doc;
  if (!pane) return;
  let items = null;
  try {
    items = doc ? await doc.getOutline() : null;
  } catch (err) {
    logCaught('reading the bookmarks', err);
  }
  if (doc !== state.doc) return; // a newer document builds its own
  pane.replaceChildren();
  const tab = $('tabOutline');
  if (!Array.isArray(items) || !items.length) {
    state.outline = null;
    const empty = document.createElement('p');
    empty.className = 'olempty';
    empty.textContent = 'This PDF has no bookmarks.';
    pane.appendChild(empty);
    if (tab) tab.classList.remove('has');
    return;
  }
  state.outline = items;
  if (tab) tab.classList.add('has');
  fillTree(pane, items);
}
