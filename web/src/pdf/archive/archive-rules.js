// What an archive copy may not hold, taken out of a pdf-lib document: scripts, attachments,
// actions that run or change something, form-appearance regeneration, picture interpolation,
// hidden or unprintable annotations, media annotations; and what it must hold: an output intent
// with its ICC profile and a file identifier. No DOM here.
import { PDFArray, PDFDict, PDFHexString, PDFName, PDFNumber, PDFStream, PDFString } from 'pdf-lib';
import { ICC_DESCRIPTION } from './icc.js';

const N = (name) => PDFName.of(name);

const CATALOG_FORBIDDEN = ['OpenAction', 'AA', 'Collection', 'Requirements'];
const NAME_TREES_FORBIDDEN = ['JavaScript', 'EmbeddedFiles'];
const FORM_FORBIDDEN = ['NeedAppearances', 'XFA'];
export const ANNOT_SUBTYPES = new Set(['Link', 'Text', 'FreeText', 'Line', 'Square', 'Circle', 'Polygon', 'PolyLine',
  'Highlight', 'Underline', 'Squiggly', 'StrikeOut', 'Stamp', 'Caret', 'Ink', 'Popup', 'Widget', 'FileAttachment']);
// Actions that run something, play media or change the document.
const FORBIDDEN_ACTIONS = new Set(['JavaScript', 'Launch', 'Sound', 'Movie', 'ResetForm', 'ImportData', 'Hide', 'Rendition', 'Trans', 'GoTo3DView']);
// Annotation flags: Invisible, Hidden, Print, NoView, ToggleNoView.
export const ANNOT_INVISIBLE = 1;
export const ANNOT_HIDDEN = 2;
export const ANNOT_PRINT = 4;
export const ANNOT_NOVIEW = 32;
export const ANNOT_TOGGLE_NOVIEW = 256;
// Annotation kinds an archive page may not carry (matched within the Subtype's name).
const MEDIA_ANNOTS = ['FileAttachment', 'Sound', 'Movie', 'Screen', '3D', 'RichMedia'];
// The output intent's condition.
export const OUTPUT_CONDITION = 'sRGB';

/** Catalog: no opening or document actions, portfolio or requirements; no scripts or embedded
 *  files among the name trees; a form that neither regenerates appearances nor carries XFA. */
export function cleanArchiveCatalog(doc) {
  const { catalog } = doc;
  for (const key of CATALOG_FORBIDDEN) catalog.delete(N(key));
  const names = catalog.lookup(N('Names'));
  if (names instanceof PDFDict) for (const key of NAME_TREES_FORBIDDEN) names.delete(N(key));
  const form = catalog.lookup(N('AcroForm'));
  if (form instanceof PDFDict) for (const key of FORM_FORBIDDEN) form.delete(N(key));
}

/** Whether a dictionary is an annotation: typed so, or of an annotation subtype. */
export function isAnnotation(dict) {
  if (dict.lookup(N('Type')) === N('Annot')) return true;
  const subtype = dict.lookup(N('Subtype'));
  return subtype instanceof PDFName && ANNOT_SUBTYPES.has(subtype.decodeText());
}

/** Flags of an archived annotation: printed, never invisible, hidden or out of view. */
export function archiveFlags(flags) {
  return ((flags | 0) | ANNOT_PRINT) & ~(ANNOT_INVISIBLE | ANNOT_HIDDEN | ANNOT_NOVIEW | ANNOT_TOGGLE_NOVIEW);
}

/** An annotation made archivable: its flags, only its normal appearance, no trigger actions and
 *  no forbidden action. File attachments are left as they are (they leave their pages). */
export function archiveAnnotation(annot) {
  if (annot.lookup(N('Subtype')) === N('FileAttachment')) return;
  const flags = annot.lookup(N('F'));
  annot.set(N('F'), PDFNumber.of(archiveFlags(flags instanceof PDFNumber ? flags.asNumber() : 0)));
  const ap = annot.lookup(N('AP'));
  if (ap instanceof PDFDict) {
    ap.delete(N('D'));
    ap.delete(N('R'));
  }
  annot.delete(N('AA'));
  const action = annot.lookup(N('A'));
  const kind = action instanceof PDFDict ? action.lookup(N('S')) : undefined;
  if (kind instanceof PDFName && FORBIDDEN_ACTIONS.has(kind.decodeText())) annot.delete(N('A'));
}

/** Every object: interpolation off; every annotation (indirect, or written inside a page's
 *  Annots) made archivable. */
export function cleanArchiveObjects(doc) {
  const { context } = doc;
  const annots = new Set();
  for (const [, object] of context.enumerateIndirectObjects()) {
    const dict = object instanceof PDFStream ? object.dict : object;
    if (!(dict instanceof PDFDict)) continue;
    if (dict.has(N('Interpolate'))) dict.set(N('Interpolate'), context.obj(false));
    if (object instanceof PDFDict && isAnnotation(dict)) annots.add(dict);
  }
  for (const page of doc.getPages()) {
    const list = page.node.lookup(N('Annots'));
    if (!(list instanceof PDFArray)) continue;
    for (let k = 0; k < list.size(); k++) {
      const annot = list.lookup(k);
      if (annot instanceof PDFDict) annots.add(annot);
    }
  }
  for (const annot of annots) archiveAnnotation(annot);
}

/** Pages lose their media and attachment annotations and their trigger actions. */
export function cleanArchivePages(doc) {
  for (const page of doc.getPages()) {
    const { node } = page;
    node.delete(N('AA'));
    const list = node.lookup(N('Annots'));
    if (!(list instanceof PDFArray)) continue;
    const kept = list.asArray().filter((value) => {
      const annot = doc.context.lookup(value);
      const subtype = annot instanceof PDFDict ? annot.lookup(N('Subtype')) : undefined;
      const name = subtype instanceof PDFName ? subtype.decodeText() : '';
      return !MEDIA_ANNOTS.some((media) => name.includes(media));
    });
    if (kept.length !== list.size()) node.set(N('Annots'), doc.context.obj(kept));
  }
}

/** The catalog's one output intent: sRGB with the profile `icc` (bytes) embedded. */
export function setOutputIntent(doc, icc) {
  const { context } = doc;
  const profile = context.register(context.flateStream(icc, { N: 3 }));
  const intent = context.obj({
    Type: 'OutputIntent',
    S: 'GTS_PDFA1',
    OutputConditionIdentifier: PDFString.of(OUTPUT_CONDITION),
    Info: PDFString.of(ICC_DESCRIPTION),
    DestOutputProfile: profile,
  });
  doc.catalog.set(N('OutputIntents'), context.obj([intent]));
}

/** Without the workbench's decoration settings, and with a file identifier (made from `random`,
 *  16 bytes, for both halves) when the trailer has none. */
export function finishArchiveTrailer(doc, random) {
  doc.catalog.delete(N('TarvoDeco'));
  const { trailerInfo } = doc.context;
  if (trailerInfo.ID) return;
  const hex = [...random].map((b) => b.toString(16).padStart(2, '0')).join('');
  trailerInfo.ID = doc.context.obj([PDFHexString.of(hex), PDFHexString.of(hex)]);
}
