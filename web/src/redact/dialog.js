// The Redact dialog: find and mark words and personal numbers, draw marks by hand, apply.
import { pageAnnos } from '../comments/index.js';
import { errText, isCancelled, state } from '../document/index.js';
import { findRegex } from '../find/index.js';
import { services } from '../services.js';
import { closeModal, escHtml, modalBox, showModal, toast, uiLang } from '../ui/index.js';
import { applyRedactions } from './apply.js';
import { addMarks, findMatchMarks, redactMarks } from './marks.js';
import { REDACT_PATTERNS, redactPattern } from './patterns.js';

/** {marks, pages}: the marks of the document and the pages that hold them. */
export function markCounts() {
  const pages = redactMarks();
  const marks = pages.reduce((n, i) => n + pageAnnos(i).filter((a) => a.type === 'redact').length, 0);
  return { marks, pages: pages.length };
}

export function redactDialogHtml({ marks, pages }) {
  const so = marks ? '<b>' + marks + ' marks</b> on ' + pages + ' page(s) so far.' : 'No marks yet.';
  return '<h3>Redact</h3>'
    + '<p class="lead">Mark what must disappear, check the red boxes, then apply. Applying removes the content under the marks for good once you save (Undo works until then).</p>'
    + '<label class="fld" for="rdQuery">Find and mark</label>'
    + '<input type="text" id="rdQuery" placeholder="Word or phrase (e.g. a name)" autocomplete="off" spellcheck="false">'
    + '<p class="fld">Or mark every</p>'
    + REDACT_PATTERNS.map((p) => '<label class="check"><input type="checkbox" data-pattern="' + escHtml(p.key) + '"> <span class="notr">'
      + escHtml(uiLang() === 'ko' ? p.ko : p.en) + '</span></label>').join('')
    + '<p class="note">Draw marks by hand with the Redact tool (Comment ▸ Redact area). ' + so + '</p>'
    + '<label class="check"><input type="checkbox" id="rdStrip" checked> <span>Also remove document info, XMP metadata, attachments and scripts</span></label>'
    + '<div class="acts"><button type="button" class="aside" data-act="draw">Draw marks…</button>'
    + '<button type="button" data-act="close">Close</button><button type="button" data-act="mark">Mark</button>'
    + '<button type="button" class="danger" data-act="apply"' + (marks ? '' : ' disabled') + '>Apply redactions</button></div>';
}

/** Marks the query's matches and every ticked kind of number as one undo step; answers the
 *  count of matches. */
export async function markChosen(query, keys) {
  const patterns = [findRegex(String(query || '').trim()), ...keys.map(redactPattern)].filter(Boolean);
  let count = 0;
  const found = [];
  for (const pattern of patterns) {
    const result = await findMatchMarks(pattern);
    count += result.count;
    found.push(...result.found);
  }
  addMarks(found);
  return count;
}

/** Comment ▸ Redact…: only with a document whose restrictions allow changing it. */
export function openRedact() {
  if (!state.bytes || state.hwp || !services.allowed('modify')) return;
  const dlg = modalBox(redactDialogHtml(markCounts()));
  const act = (name) => dlg.querySelector(`[data-act="${name}"]`);
  act('close').onclick = () => closeModal();
  act('draw').onclick = () => {
    closeModal();
    services.setTool('redact');
    toast('Drag over what to remove; then Comment ▸ Redact… ▸ Apply');
  };
  act('mark').onclick = async () => {
    const query = dlg.querySelector('#rdQuery').value;
    const keys = [...dlg.querySelectorAll('[data-pattern]')].filter((box) => box.checked).map((box) => box.dataset.pattern);
    closeModal();
    const n = await markChosen(query, keys);
    if (!n) {
      toast('Nothing found to mark');
      return;
    }
    toast('Marked ' + n + ' match' + (n === 1 ? '' : 'es') + ' — check them, then Apply');
    openRedact();
  };
  act('apply').onclick = () => {
    const strip = dlg.querySelector('#rdStrip').checked;
    closeModal();
    applyRedactions(strip).catch((err) => {
      if (!isCancelled(err)) toast('Redaction failed: ' + errText(err), true);
    });
  };
  dlg.querySelector('#rdQuery').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') act('mark').click();
  });
  showModal(dlg);
  dlg.querySelector('#rdQuery').focus();
}
