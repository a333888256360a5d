// The rail's three tabs: page thumbnails, bookmarks and the comments list.
import { drawComments } from '../comments/index.js';
import { state } from '../document/index.js';
import { bus } from '../events.js';
import { $ } from './page.js';

export const RAIL_TABS = { pages: 'tabPages', outline: 'tabOutline', comments: 'tabComments' };

/** Shows rail tab t ("pages", "outline" or "comments"); the comments list is drawn when shown. */
export function setRailTab(t) {
  if (!RAIL_TABS[t]) t = 'pages';
  state.railTab = t;
  for (const [name, id] of Object.entries(RAIL_TABS)) {
    const tab = $(id);
    if (tab) tab.classList.toggle('on', name === t);
  }
  const show = (id, on) => {
    const el = $(id);
    if (el) el.hidden = !on;
  };
  show('thumbs', t === 'pages');
  show('selAll', t === 'pages');
  show('outline', t === 'outline');
  show('comments', t === 'comments');
  if (t === 'comments') drawComments();
  bus.emit('railtab');
}
