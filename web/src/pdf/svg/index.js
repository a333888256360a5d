// SVG pages to vector PDF, and where its fonts come from.
export { svgPagesPdf } from './svg-pages-pdf.js';
export { svgFontNote } from './font-note.js';
export { WEB_FONTS } from './font-set.js';
export { localFontsRequester, webFontLoader } from './font-sources.js';
export { SvgRefused } from './xml.js';
