// The print dialog: which pages, the quality, turning landscape pages, and a preview of the first
// pages before anything is printed.
import { errText, field, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { renderCanvas } from '../layout/index.js';
import { services } from '../services.js';
import { releaseCanvas, renderRatio } from '../stage/index.js';
import { closeModal, modalBox, showModal, toast } from '../ui/index.js';
import { printBytes, printPages } from './print-pages.js';
import { PREVIEW_MAX, chosenPages, previewCountText, previewScale } from './print-rules.js';

// The preview waits for typing in the range to pause this long.
const RANGE_PAUSE_MS = 300;

function option(value, text, selected = false) {
  const el = document.createElement('option');
  el.value = value;
  el.textContent = text;
  el.selected = selected;
  return el;
}

function dialogHtml(hwp) {
  return '<h3>Print</h3><p class="lead">'
    + (hwp ? 'The HWP pages print as they look in the editor.' : 'Pages print as they look now, including annotations and watermarks.')
    + '</p><label class="fld" for="prScope">Pages</label><select id="prScope"></select>'
    + '<div id="prRangeBox" hidden>' + field('Range', 'prRange', '') + '</div>'
    + '<label class="fld" for="prDpi">Quality</label><select id="prDpi"></select>'
    + '<label class="check"><input type="checkbox" id="prRot" checked> <span>Turn landscape pages to fit the paper</span></label>'
    + '<div class="fld"><label>Preview</label></div><div id="prPrev" class="prprev" aria-label="Preview"></div>'
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" data-act="pdf">Save as PDF…</button>'
    + '<button type="button" class="primary" data-act="print">Print…</button></div>';
}

/** The scope choices: all pages, the current one (PDF), the selection when it holds several
 *  pages (chosen first), a range. */
function fillScope(select, { count, hwp }) {
  const several = !hwp && state.selected.size > 1;
  select.append(option('all', 'All pages (' + count + ')'));
  if (!hwp) select.append(option('current', 'Current page (' + (state.current + 1) + ')'));
  if (several) select.append(option('sel', 'Selected pages (' + state.selected.size + ')', true));
  select.append(option('range', 'Range…'));
}

/**
 * The print dialog for the PDF document, or for `src` {bytes, pages, name}, an HWP document's
 * vector PDF. Refused without a document, and for the PDF without the "print" permission.
 */
export function openPrint(src) {
  const hwp = !!(src && src.bytes);
  if (!hwp && (!state.doc || !services.allowed('print'))) return null;
  const count = hwp ? src.pages : state.numPages;
  const dlg = modalBox(dialogHtml(hwp));
  const $d = (sel) => dlg.querySelector(sel);
  fillScope($d('#prScope'), { count, hwp });
  $d('#prDpi').append(option('150', 'Standard (150 dpi)', true), option('300', 'High (300 dpi)'));
  $d('#prRange').placeholder = 'e.g. 1-3, 7';

  const preview = new PreviewRuns($d('#prPrev'), () => (hwp ? src.bytes : printBytes()));
  const pages = () => chosenPages($d('#prScope').value, {
    count, current: state.current, selected: state.selected, rangeText: $d('#prRange').value,
  });
  const again = () => preview.run(pages());
  let rangeTimer = 0;
  $d('#prScope').addEventListener('change', () => {
    $d('#prRangeBox').hidden = $d('#prScope').value !== 'range';
    again();
  });
  $d('#prRange').addEventListener('input', () => {
    clearTimeout(rangeTimer);
    rangeTimer = setTimeout(again, RANGE_PAUSE_MS);
  });
  dlg._onclose = () => {
    clearTimeout(rangeTimer);
    preview.end();
  };
  $d('[data-act="cancel"]').onclick = () => closeModal();
  $d('[data-act="pdf"]').onclick = () => {
    closeModal();
    if (hwp) services.saveHwpDialog('pdf');
    else services.saveDoc(true);
  };
  $d('[data-act="print"]').onclick = () => {
    const chosen = pages();
    if (!chosen.length) {
      toast('No valid pages to print.', true);
      return;
    }
    const dpi = Number($d('#prDpi').value);
    const turn = $d('#prRot').checked;
    closeModal();
    printPages(chosen, dpi, turn, hwp ? src.bytes : undefined);
  };
  showModal(dlg);
  again();
  return dlg;
}

/**
 * The dialog's preview: each run draws the first pages of a choice, numbered so that a run that
 * is no longer the latest stops (and frees its canvas) instead of overwriting a newer one. The
 * preview document is opened once, on first need, and released when the dialog closes.
 */
class PreviewRuns {
  constructor(host, bytes) {
    this.host = host;
    this.bytes = bytes;
    this.doc = null;
    this.latest = 0;
    this.ended = false;
  }

  document() {
    if (!this.doc) this.doc = Promise.resolve(this.bytes()).then((b) => services.pdfjsOpen(b.slice()));
    return this.doc;
  }

  current(n) {
    return n === this.latest && !this.ended;
  }

  async run(pages) {
    const n = ++this.latest;
    const host = this.host;
    host.replaceChildren();
    const countLine = document.createElement('div');
    countLine.className = 'prcount';
    countLine.textContent = previewCountText(pages.length);
    host.appendChild(countLine);
    if (!pages.length) return;
    try {
      const doc = await this.document();
      for (const i of pages.slice(0, PREVIEW_MAX)) {
        if (!this.current(n)) return;
        const page = await doc.getPage(i + 1);
        const height = page.getViewport({ scale: 1 }).height;
        const canvas = await renderCanvas(page, previewScale(height, renderRatio()), false, pdfjsLib.AnnotationMode.ENABLE);
        if (!this.current(n)) {
          releaseCanvas(canvas);
          return;
        }
        host.appendChild(previewFigure(canvas, i));
      }
      if (pages.length > PREVIEW_MAX && this.current(n)) host.appendChild(moreNote(pages.length - PREVIEW_MAX));
    } catch (err) {
      if (!this.current(n)) return;
      logCaught('print preview', err);
      const failed = document.createElement('div');
      failed.className = 'prfail';
      failed.textContent = "Couldn't show the preview: " + errText(err);
      host.appendChild(failed);
    }
  }

  /** Ends the current run and releases the preview document. */
  end() {
    this.ended = true;
    const doc = this.doc;
    this.doc = null;
    if (doc) doc.then((d) => d.destroy(), () => {}).catch((err) => logCaught('closing the print preview', err));
  }
}

function previewFigure(canvas, i) {
  const figure = document.createElement('figure');
  figure.className = 'prpage';
  canvas.style.height = '150px';
  canvas.style.width = 'auto';
  const caption = document.createElement('figcaption');
  caption.textContent = String(i + 1);
  figure.append(canvas, caption);
  return figure;
}

function moreNote(left) {
  const more = document.createElement('div');
  more.className = 'prmore';
  more.textContent = '+' + left;
  return more;
}
