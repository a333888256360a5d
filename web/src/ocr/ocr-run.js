// Recognize text (OCR): the dialog, and the run that renders each chosen page, recognises it on
// this device and writes the words back as an invisible text layer, as one undoable change.
import { errText, isCancelled, queueOperation, state, structuralNow } from '../document/index.js';
import { pageTextIndex } from '../find/index.js';
import { canvasPng, renderCanvas } from '../layout/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { pageOf, releaseCanvas } from '../stage/index.js';
import { closeModal, modalBox, radioChoice, showModal, toast } from '../ui/index.js';
import { createOcrWorker } from './engine.js';
import { closeOcrProgress, ocrProgress } from './progress.js';
import { addTextLayer } from './text-layer.js';
import { inkCharacters, joinHangul, ocrScale, progressOf, recognisedWords } from './words.js';

// A page with fewer non-space characters than this counts as having no text.
export const TEXT_PAGE_CHARS = 8;

// The recognition languages offered: [value (codes joined by "+"), label].
export const OCR_LANGUAGES = [['kor+eng', 'Korean + English'], ['eng', 'English']];

/** The indices of the pages whose text has fewer than 8 non-space characters. */
export async function pagesWithoutText() {
  const out = [];
  for (let i = 0; i < state.numPages; i++) {
    const index = await pageTextIndex(i);
    if (inkCharacters(index.str) < TEXT_PAGE_CHARS) out.push(i);
  }
  return out;
}

/** "1 word", "2 words". */
function counted(n, word) {
  return n + ' ' + word + (n === 1 ? '' : 's');
}

/** The words of one page as recognised by `worker`, in page points. */
async function recognisePage(worker, i, until) {
  const page = await pageOf(state.pages[i], i);
  const vp = page.getViewport({ scale: 1 });
  const sc = ocrScale(vp.width, vp.height);
  const canvas = await renderCanvas(page, sc, false);
  try {
    // Handed over as its PNG, which is what the engine reads of a canvas: the renderer's canvases
    // come from its own frame, whose elements the engine does not take for elements at all.
    const result = await Promise.race([worker.recognize(await canvasPng(canvas)), until]);
    if (!result) return null;
    return joinHangul(recognisedWords(result.data.words, sc));
  } finally {
    releaseCanvas(canvas);
  }
}

/**
 * Recognises pages `indices` in the languages `langs` (codes) and adds their words as an
 * invisible text layer, once the document operations asked for before it are done. Fails with
 * "cancelled" when the user cancels; the document changes only at the end, in one step.
 */
export function runOcr(indices, langs) {
  return queueOperation(() => runOcrNow(indices, langs));
}

async function runOcrNow(indices, langs) {
  if (!indices.length) {
    toast('No pages to recognise.');
    return false;
  }
  const run = { cancelled: false, worker: null, stop: null };
  // Settles with nothing when the user cancels, so no wait on the engine outlives the run.
  const until = new Promise((resolve) => { run.stop = resolve; });
  const stopWorker = (worker) => Promise.resolve().then(() => worker.terminate()).catch((err) => logCaught('ending the OCR worker', err));
  const cancel = () => {
    if (run.cancelled) return;
    run.cancelled = true;
    run.stop(null);
    if (run.worker) stopWorker(run.worker);
    closeOcrProgress();
    toast('OCR cancelled');
  };
  ocrProgress('Loading the OCR engine…', 0, cancel);
  let p = 0;
  let last = '';
  const logger = (message) => {
    if (run.cancelled) return;
    const shown = progressOf(message, p, indices.length, last);
    if (message && message.status) last = message.status;
    if (shown) ocrProgress(shown.text, shown.fraction);
  };
  const results = [];
  try {
    const creating = createOcrWorker(langs, logger);
    run.worker = await Promise.race([creating, until]);
    if (!run.worker) creating.then(stopWorker, () => {}); // cancelled while it loaded
    for (p = 0; p < indices.length && !run.cancelled; p++) {
      const words = await recognisePage(run.worker, indices[p], until);
      if (words) results.push({ i: indices[p], words });
    }
  } catch (err) {
    if (run.cancelled) throw new Error('cancelled');
    throw err;
  } finally {
    if (run.worker && !run.cancelled) await stopWorker(run.worker);
  }
  if (run.cancelled) throw new Error('cancelled');
  // The recognition is over: what remains is one change of the document, not to be cancelled.
  ocrProgress('Adding the text layer…', 1).querySelector('button').hidden = true;
  const n = results.reduce((sum, r) => sum + r.words.length, 0);
  try {
    return await structuralNow((doc) => addTextLayer(doc, results),
      'Recognised ' + counted(n, 'word') + ' on ' + counted(results.length, 'page'), 'modify');
  } finally {
    closeOcrProgress();
  }
}

/** Tools ▸ Recognize text (OCR)…: the pages (those without text first) and the language. */
export async function openOcr() {
  if (!state.bytes || state.hwp || !services.allowed('modify')) return;
  const bare = await pagesWithoutText();
  const current = state.current;
  const selected = state.selected.size > 1 ? [...state.selected].sort((a, b) => a - b) : null;
  const all = Array.from({ length: state.numPages }, (_, k) => k);
  const preselect = bare.length ? 'bare' : selected ? 'selected' : 'current';
  const dlg = modalBox('<h3>Recognize text (OCR)</h3>'
    + '<p class="lead">Turns scanned pages into searchable, copyable text. Recognition runs on this device; the first time, the OCR engine and language data (about 5–8 MB) are downloaded.</p>'
    + '<label class="fld">Pages</label>'
    + (bare.length ? radioChoice('ocPages', 'bare', 'Pages without text (' + bare.length + ')', true) : '')
    + radioChoice('ocPages', 'current', 'Current page (' + (current + 1) + ')', preselect === 'current')
    + (selected ? radioChoice('ocPages', 'selected', 'Selected pages (' + selected.length + ')', preselect === 'selected') : '')
    + radioChoice('ocPages', 'all', 'All pages (' + all.length + ')', false)
    + '<label class="fld">Language</label>'
    + OCR_LANGUAGES.map(([value, label], k) => radioChoice('ocLang', value, label, k === 0)).join('')
    + (bare.length ? '' : '<p class="lead">Every page already has text; recognising it again adds a second, invisible copy.</p>')
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="ocr">Recognize</button></div>');
  const value = (name) => dlg.querySelector('input[name="' + name + '"]:checked').value;
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="ocr"]').onclick = () => {
    const which = value('ocPages');
    const pages = { bare, current: [current], selected, all }[which] || [current];
    const langs = value('ocLang').split('+');
    closeModal();
    runOcr(pages, langs).catch((err) => {
      closeOcrProgress();
      if (!isCancelled(err)) toast('OCR failed: ' + errText(err), true);
    });
  };
  showModal(dlg);
}
