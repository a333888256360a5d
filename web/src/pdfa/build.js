// Building the archive copy (PDF/A-2b) of the working document: every font the workbench draws
// with embedded, pages in fonts the file lacks turned into pictures with invisible text (or the
// copy refused), what an archive may not hold taken out, an output intent and metadata that
// agree with the document information. The working document is not changed.
import { PDFCheckBox, PDFDropdown, PDFOptionList, PDFRadioGroup, PDFTextField } from 'pdf-lib';
import { baseName, hasAnnos, state } from '../document/index.js';
import { logCaught } from '../log.js';
import {
  cleanArchiveCatalog, cleanArchiveObjects, cleanArchivePages, dropUnselectedLooseFonts, finishArchiveTrailer, flattenForeignFontAnnots, nonEmbeddedFontPages,
  setArchiveMetadata, setOutputIntent, srgbIcc,
} from '../pdf/archive/index.js';
import { gcDoc } from '../pdf/redact/index.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { randomBytes } from '../pdf/security/index.js';
import { rebuildPages } from '../redact/index.js';
import { services } from '../services.js';
import { docFonts, embedCjk } from '../ui/index.js';
import { fontProblem } from './problems.js';

// Resolution of pages turned into pictures for the archive copy.
export const PDFA_RASTER_DPI = 200;
const FILE_ID_BYTES = 16;

const loadArchive = (bytes) => parsePdf(bytes, { updateMetadata: false });

/** The labels of page numbers drawn with settings `o` on N pages. */
export function numberLabels(o, count) {
  const start = Number(o.start) || 1;
  return Array.from({ length: count }, (_, i) => String(o.fmt || '{n}').replace(/\{n\}/g, String(start + i)).replace(/\{N\}/g, String(count)));
}

/** Decorations drawn earlier with standard fonts are drawn again with embedded ones (each kind
 *  removed first). Answers whether anything was redrawn. */
export async function redrawDecorations(doc) {
  const meta = services.getDecoMeta(doc) || {};
  const count = doc.getPageCount();
  if (meta.wm) {
    const pages = services.findDeco(doc, 'wm');
    services.stripDeco(doc, 'wm');
    const { bold } = await docFonts(doc, [], [meta.wm.text]);
    services.drawWatermark(doc, bold, pages, meta.wm);
  }
  if (meta.num) {
    services.stripDeco(doc, 'num');
    const { reg } = await docFonts(doc, numberLabels(meta.num, count), []);
    services.drawNumbers(doc, reg, meta.num);
  }
  if (meta.hf) {
    services.stripDeco(doc, 'hf');
    const { reg } = await docFonts(doc, services.hfTexts(meta.hf, count), []);
    services.drawHF(doc, reg, meta.hf);
  }
  return !!(meta.wm || meta.num || meta.hf);
}

/** Every text a field shows or may show: text values and the options of lists. */
function fieldTexts(form) {
  const texts = [];
  for (const field of form.getFields()) {
    if (field instanceof PDFTextField) texts.push(field.getText() || '');
    else if (field instanceof PDFDropdown || field instanceof PDFOptionList) texts.push(...field.getOptions());
  }
  return texts;
}

/** The form's fields with new appearances in the embedded font (check boxes and radio groups
 *  their default ones); the bytes unchanged when there is no form or anything fails. */
export async function embeddedFieldAppearances(bytes) {
  try {
    const doc = await loadArchive(bytes);
    const form = doc.getForm();
    const fields = form.getFields();
    if (!fields.length) return bytes;
    const font = await embedCjk(doc, 'reg', fieldTexts(form));
    for (const field of fields) {
      if (field instanceof PDFTextField || field instanceof PDFDropdown || field instanceof PDFOptionList) field.updateAppearances(font);
      else if (field instanceof PDFCheckBox || field instanceof PDFRadioGroup) field.updateAppearances();
    }
    return await writePdf(doc, { updateFieldAppearances: false });
  } catch (err) {
    logCaught('form appearances for the archive copy', err);
    return bytes;
  }
}

/** The document's title, author and subject ('' each when absent or unreadable). */
function infoOf(doc) {
  const read = (get) => {
    try {
      return get() || '';
    } catch (err) {
      logCaught('reading the document info', err);
      return '';
    }
  };
  return { title: read(() => doc.getTitle()), author: read(() => doc.getAuthor()), subject: read(() => doc.getSubject()) };
}

/** The working bytes with form values, comments and decorations written as the archive copy
 *  needs them (fonts embedded). */
async function archiveSource() {
  let bytes = await services.applyForm(state.bytes, false);
  const doc = await loadArchive(bytes);
  if (await redrawDecorations(doc)) bytes = await writePdf(doc);
  if (hasAnnos()) bytes = await services.bake(bytes, false);
  bytes = await services.finalizeDeco(bytes);
  return embeddedFieldAppearances(bytes);
}

/** Pages in fonts the file lacks turned into pictures (their annotations in such fonts drawn in
 *  first): {doc, rasterized}. */
async function rasterizeForeignFonts(bytes, byPage) {
  const doc = await loadArchive(bytes);
  const pages = doc.getPages();
  const indices = [...byPage.keys()].sort((a, b) => a - b);
  for (const i of indices) flattenForeignFontAnnots(doc, pages[i]);
  return { doc: await rebuildPages(await writePdf(doc), indices, {}, PDFA_RASTER_DPI), rasterized: indices.length };
}

async function buildArchive(raster) {
  const now = new Date();
  const bytes = await archiveSource();
  let doc = await loadArchive(bytes);
  const info = infoOf(doc);
  const byPage = nonEmbeddedFontPages(doc);
  let rasterized = 0;
  if (byPage.size) {
    if (!raster) return { problems: [fontProblem(byPage)], rasterized: 0 };
    ({ doc, rasterized } = await rasterizeForeignFonts(bytes, byPage));
    const left = nonEmbeddedFontPages(doc);
    if (left.size) return { problems: [fontProblem(left)], rasterized: 0 };
  }
  cleanArchiveCatalog(doc);
  cleanArchiveObjects(doc);
  cleanArchivePages(doc);
  dropUnselectedLooseFonts(doc);
  setOutputIntent(doc, srgbIcc(now));
  setArchiveMetadata(doc, { ...info, title: info.title || baseName() }, now);
  finishArchiveTrailer(doc, randomBytes(FILE_ID_BYTES));
  gcDoc(doc);
  return { bytes: await writePdf(doc, { updateFieldAppearances: false }), problems: [], rasterized };
}

/** The archive copy: {bytes (absent when refused), problems, rasterized}. Fonts are embedded
 *  for everything drawn while it is built. */
export async function buildPdfA(raster) {
  state.embedAll = true;
  try {
    return await buildArchive(raster);
  } finally {
    state.embedAll = false;
  }
}
