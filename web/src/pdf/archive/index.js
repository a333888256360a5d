// The archive copy's PDF side: fonts a page draws without carrying them, annotations written in
// such fonts, what an archive may not hold, the output profile, the information and XMP
// metadata.
export * from './archive-rules.js';
export * from './flatten-annots.js';
export * from './fonts.js';
export * from './icc.js';
export * from './xmp.js';
