// Which pages draw text in fonts that the file does not carry. Only fonts a content stream
// actually selects count, so a stale entry in a page's resources does not hold up an archive
// copy. No DOM here.
import { PDFArray, PDFDict, PDFName } from 'pdf-lib';
import { resourceEntry, walkPageContent } from '../content-ops.js';

const N = (name) => PDFName.of(name);
const FONT_FILES = ['FontFile', 'FontFile2', 'FontFile3'];

/** Whether a font dictionary carries its glyphs: Type 3, or a descriptor (for Type 0, that of
 *  its first descendant) with a font file. */
export function fontIsEmbedded(font) {
  const subtype = font.lookup(N('Subtype'));
  if (subtype === N('Type3')) return true;
  let described = font;
  if (subtype === N('Type0')) {
    const descendants = font.lookup(N('DescendantFonts'));
    const first = descendants instanceof PDFArray && descendants.size() ? descendants.lookup(0) : undefined;
    if (!(first instanceof PDFDict)) return false;
    described = first;
  }
  const descriptor = described.lookup(N('FontDescriptor'));
  return descriptor instanceof PDFDict && FONT_FILES.some((key) => descriptor.has(N(key)));
}

/** A font's name for the user: its BaseFont, or "?" without one. */
export function fontLabel(font) {
  const base = font.lookup(N('BaseFont'));
  return base instanceof PDFName ? base.decodeText() : '?';
}

/** Page index → the set of names of the fonts the page selects that are not embedded (only pages
 *  that have any). */
export function nonEmbeddedFontPages(doc) {
  const out = new Map();
  doc.getPages().forEach((page, index) => {
    const names = new Set();
    walkPageContent(doc.context, page.node, (op, operands, resources) => {
      if (op !== 'Tf' || typeof operands[0] !== 'string') return;
      const font = doc.context.lookup(resourceEntry(resources, 'Font', operands[0]));
      if (font instanceof PDFDict && !fontIsEmbedded(font)) names.add(fontLabel(font));
    });
    if (names.size) out.set(index, names);
  });
  return out;
}

/**
 * Takes out of the resources the content walks every font entry that no text there selects and
 * whose font the file does not carry (a decoration drawn again in an embedded font leaves its old
 * standard font named beside it): an archive names no font it lacks, used or not. Answers how
 * many entries went.
 */
export function dropUnselectedLooseFonts(doc) {
  const selected = new Map(); // resources → the font names a Tf selects from them
  for (const page of doc.getPages()) {
    walkPageContent(doc.context, page.node, (op, operands, resources) => {
      if (!(resources instanceof PDFDict)) return;
      if (!selected.has(resources)) selected.set(resources, new Set());
      if (op === 'Tf' && typeof operands[0] === 'string') selected.get(resources).add(operands[0]);
    });
  }
  let dropped = 0;
  for (const [resources, names] of selected) {
    const fonts = resources.lookup(N('Font'));
    if (!(fonts instanceof PDFDict)) continue;
    for (const key of fonts.keys()) {
      const font = fonts.lookup(key);
      if (names.has(key.decodeText()) || !(font instanceof PDFDict) || fontIsEmbedded(font)) continue;
      fonts.delete(key);
      dropped += 1;
    }
  }
  return dropped;
}
