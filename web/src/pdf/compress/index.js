// Size reduction's PDF side: which pictures may be re-encoded, and their replacements.
export * from './picture-rules.js';
