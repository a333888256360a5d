// Synchronized scrolling: what the sync folder offers the rest of the page.
export { SYNC, setSyncScroll, startSyncScroll, syncHook, syncScrollOn } from './scroll-sync.js';
