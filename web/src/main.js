// The page's entry: the one module that runs code when the page loads. It connects the parts
// that follow each other's changes, then starts the page once its markup is there.
import { bus } from './events.js';
import { startPage } from './ui/index.js';
import { wireOverlay, renderOverlay } from './comments/index.js';
import { syncDesktopMenu, refreshRibbon } from './commands/index.js';
import { renderForm } from './forms/index.js';
import { refindAfterReload, renderFind, wireFindBar } from './find/index.js';
import { clearDiff, renderDiff } from './compare/index.js';
import { buildOutline, loadLinks, renderLinks } from './nav/index.js';
import { onPendingChanges, reportDoc } from './document/index.js';
import { focusStageOnOpen } from './stage/index.js';
import { onPagePaste, relayoutRegion } from './stamps/index.js';

// A page's comments are wired when the stage makes it and drawn whenever it is laid out or drawn.
bus.on('pagecreated', wireOverlay);
bus.on('pagelayout', renderOverlay);
bus.on('pagerendered', renderOverlay);
// Links and form controls follow the page's layout; a page's links and widgets are read, in one
// pass over its annotations, when it is first drawn.
bus.on('pagelayout', renderLinks);
bus.on('pagelayout', renderForm);
bus.on('pagerendered', loadLinks);
// Find marks follow the page's layout; an open search runs again in a reloaded document.
bus.on('pagelayout', renderFind);
bus.on('loaded', refindAfterReload);
// Compare marks share the find layer; a reload ends a comparison (its marks point at the old pages).
bus.on('pagelayout', renderDiff);
bus.on('loaded', clearDiff);
// The bookmark pane follows the document.
bus.on('loaded', buildOutline);
// The marked area follows its page's layout; a paste on the page puts pictures and text on it.
bus.on('pagelayout', relayoutRegion);
document.addEventListener('paste', onPagePaste);
// The menus, the ribbon and the shell's copy of the menus follow the document and the tools; the
// shell hears of unsaved changes at once (a close right after an edit must ask about it), the
// menu states when activity pauses.
bus.on('document', reportDoc);
onPendingChanges(reportDoc);
bus.on('document', syncDesktopMenu);
bus.on('document', refreshRibbon);
bus.on('tool', refreshRibbon);
bus.on('railtab', refreshRibbon);
bus.on('loaded', focusStageOnOpen);

document.addEventListener('DOMContentLoaded', wireFindBar);
document.addEventListener('DOMContentLoaded', startPage);
