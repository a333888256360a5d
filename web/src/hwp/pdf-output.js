// The HWP document as a vector PDF: every page the editor draws as SVG, written by the one
// SVG-to-PDF writer. Used by saving as PDF, by the conversion into the working PDF, by printing
// and by the AI assistant.
import { state } from '../document/index.js';
import { svgFontNote, svgPagesPdf } from '../pdf/svg/index.js';
import { svgPdfHost, uiLang } from '../ui/index.js';
import { hwpBase } from './session.js';

export const HWP_PDF_PRODUCER = 'Tarvo (rhwp)';

/**
 * The open HWP document as PDF bytes. `onPage(p, n)` is told before each page; `opts.useLocal`
 * false keeps this computer's fonts out, `opts.printing` changes only the progress text. The
 * font report of the run is kept in `hwpPdfBytes.last`.
 */
export async function hwpPdfBytes(onPage, opts = {}) {
  const editor = state._hwpEd;
  if (!state.hwp || !editor) throw new Error('No HWP document is open');
  const pages = (await editor.pageCount()) || state.hwp.pages;
  const bytes = await svgPagesPdf(pages, (p) => editor.getPageSvg(p), onPage || null, { ...opts, host: svgPdfHost() },
    { title: hwpBase(), producer: HWP_PDF_PRODUCER });
  hwpPdfBytes.last = svgPagesPdf.last;
  return bytes;
}

/** The note on the fonts of the last PDF made, in the page language ('' when there is none). */
export function hwpPdfFontNote() {
  return svgFontNote(hwpPdfBytes.last, uiLang());
}
