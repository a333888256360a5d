// Title-bar document tabs: what the tabs folder offers the rest of the page.
export { tabsOn } from './bridge-tabs.js';
export { DOC_TABS, renderDocTabs, windowTabCount } from './strip.js';
export { TABDRAG, tabDragStart } from './drag.js';
export { tabGhostCard } from './ghost-card.js';
export { openInTabs, openTabFiles, tabHasDoc } from './open-tabs.js';
export { startDocTabs, tabToNewWindow } from './start.js';
