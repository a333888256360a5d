// What the company-protection folder offers the rest of the page.
export * from './download.js';
export * from './kind.js';
export * from './notices.js';
export * from './rights.js';
export * from './session.js';
export * from './setup.js';
