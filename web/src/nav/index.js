// What the nav folder offers the rest of the page: destinations and the link boxes, the opener
// of web addresses, the bookmark pane, the navigation pane, Go to page and full screen.
export * from './destinations.js';
export * from './link-boxes.js';
export * from './nav-pane.js';
export * from './open-url.js';
export * from './outline-tree.js';
export * from './outline.js';
export * from './page-links.js';
export * from './url-policy.js';
