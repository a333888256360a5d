// Applying the marks: every marked page rebuilt, hidden document information removed on request,
// what nothing refers to any more dropped, and the result loaded as the working document in one
// undo step.
import { bytesWithEdits, permitted, queueChange, replaceDocumentNow, state } from '../document/index.js';
import { toast } from '../ui/index.js';
import { gcDoc, stripHiddenInfo } from '../pdf/redact/index.js';
import { writePdf } from '../pdf/pdf-io.js';
import { marksByPage } from './marks.js';
import { REDACT_DPI, rebuildPages } from './rebuild.js';

/**
 * Applies every mark, after the document operations asked for before it; with `stripMeta` the
 * document information, XMP metadata, attachments and scripts go too. A failure leaves the
 * document, its comments and its undo history as they were, and is thrown on for the caller to
 * report. Answers true when the marks were applied.
 */
export function applyRedactions(stripMeta) {
  return queueChange(() => applyRedactionsNow(stripMeta));
}

async function applyRedactionsNow(stripMeta) {
  const marks = marksByPage();
  const pages = Object.keys(marks).map(Number);
  if (!state.bytes || state.hwp || !permitted('modify')) return false;
  if (!pages.length) {
    toast('Nothing is marked for redaction.', true);
    return false;
  }
  let removed = 0;
  return replaceDocumentNow(async () => {
    toast('Applying redactions to ' + pages.length + ' page' + (pages.length === 1 ? '' : 's') + '…');
    // The marks are comments too, but no annotation is ever written for them.
    const doc = await rebuildPages(await bytesWithEdits(), pages, marks, REDACT_DPI);
    if (stripMeta) stripHiddenInfo(doc);
    removed = gcDoc(doc);
    return writePdf(doc);
  }, {
    note: () => 'Redacted ' + pages.length + ' page' + (pages.length === 1 ? '' : 's') + ' (' + removed + ' unused objects removed). Save to make it permanent.',
  });
}
