// What the security folder offers the rest of the page.
export * from './gate.js';
export * from './open-protected.js';
export * from './password-dialog.js';
export * from './protect-dialog.js';
