// The comments panel of the rail, the note dialog and the comment author setting. Texts and
// author names from files are shown as text, never as markup.
import { field, findAnno, pushHistory, state } from '../document/index.js';
import { revealAt } from '../stage/index.js';
import { $, closeModal, modalBox, settingSet, showModal, toast } from '../ui/index.js';
import { ANNO_LABEL, annoKind, annoText, annoTop } from './comments-model.js';
import { commentsLocked, removeAnno, renderOverlay, selectAnno } from './overlay.js';
import { setTool } from './tools.js';

// Requests to refresh the panel within this time are merged into one rebuild.
export const PANEL_REFRESH_MS = 60;
// Longer comment texts are cut in the panel.
export const PANEL_TEXT_MAX = 90;
// A comment chosen in the panel is brought to this fraction of the stage height.
export const REVEAL_FRAC = 0.3;

export let commentsTimer = 0;

export function refreshComments() {
  clearTimeout(commentsTimer);
  commentsTimer = setTimeout(drawComments, PANEL_REFRESH_MS);
}

/** The comments the panel lists, by page in ascending order: every one but signatures. */
export function listedComments() {
  return Object.keys(state.annos).map(Number).filter((i) => !Number.isNaN(i)).sort((p, q) => p - q)
    .map((i) => ({ i, list: (state.annos[i] || []).filter((a) => annoKind(a) !== 'signature') }))
    .filter((g) => g.list.length);
}

/** Marks the selected comment's row in the list as it stands, without building it again. */
export function markSelectedRow() {
  const host = $('comments');
  if (!host) return;
  for (const row of host.querySelectorAll('.crow.sel')) row.classList.remove('sel');
  const id = state.selAnno;
  if (id === null || id === undefined) return;
  const row = host.querySelector(`.crow[data-id="${Number(id)}"]`);
  if (row) row.classList.add('sel');
}

export function cutText(text) {
  const s = String(text || '');
  return s.length > PANEL_TEXT_MAX ? s.slice(0, PANEL_TEXT_MAX) + '…' : s;
}

/** The rail tab's count, and the list itself while the rail shows it. */
export function drawComments() {
  const groups = listedComments();
  const count = groups.reduce((n, g) => n + g.list.length, 0);
  const tab = $('tabComments');
  if (tab) tab.textContent = count ? `Comments·${count}` : 'Comments';
  const host = $('comments');
  if (!host || state.railTab !== 'comments') return;
  if (!count) {
    const empty = document.createElement('p');
    empty.className = 'cempty';
    empty.textContent = 'No comments yet. Use Highlight, Note, shapes or Text from the toolbar.';
    host.replaceChildren(empty);
    return;
  }
  const nodes = [];
  for (const { i, list } of groups) {
    const head = document.createElement('div');
    head.className = 'chead';
    head.textContent = 'Page ' + (i + 1);
    nodes.push(head);
    for (const a of list) nodes.push(commentRow(i, a));
  }
  host.replaceChildren(...nodes);
}

export function commentRow(i, a) {
  const row = document.createElement('div');
  row.className = 'crow';
  row.classList.toggle('sel', a.id === state.selAnno);
  row.dataset.id = String(a.id);
  const dot = document.createElement('span');
  dot.className = 'cdot';
  dot.style.background = a.color || '#888';
  const label = document.createElement('b');
  label.textContent = ANNO_LABEL[annoKind(a)] || annoKind(a);
  const text = document.createElement('span');
  text.className = 'ctext notr'; // a comment's own text: never translated
  const shown = cutText(annoText(a));
  text.textContent = shown ? ' — ' + shown : '';
  row.append(dot, label, text);
  if (a.meta && a.meta.T) {
    const who = document.createElement('span');
    who.className = 'cauthor notr';
    who.textContent = a.meta.T;
    row.appendChild(who);
  }
  const del = document.createElement('button');
  del.type = 'button';
  del.className = 'cdel';
  del.title = 'Delete';
  del.textContent = '×';
  del.addEventListener('click', (e) => {
    e.stopPropagation();
    removeAnno(i, a.id);
  });
  row.appendChild(del);
  row.addEventListener('click', () => {
    revealAt(i, annoTop(a), REVEAL_FRAC);
    setTool('select');
    selectAnno(a.id);
  });
  row.addEventListener('dblclick', () => {
    const live = findAnno(a.id);
    if (live) editComment(live.i, live.a);
  });
  return row;
}

/** The note dialog: `done(text)` runs on OK (also Ctrl/Cmd+Enter); Cancel runs nothing. */
export function editNote(a, done) {
  const dlg = modalBox('<h3>Note</h3><p class="lead nby notr" hidden></p>'
    + '<textarea rows="6" placeholder="Type a comment"></textarea>'
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="ok">OK</button></div>');
  const author = a.meta && a.meta.T;
  if (author) {
    const by = dlg.querySelector('.nby');
    by.textContent = /* notr */ 'by ' + author;
    by.hidden = false;
  }
  const area = dlg.querySelector('textarea');
  area.value = a.type === 'note' || a.type === 'text' ? a.text || '' : a.contents || '';
  const ok = () => {
    const text = area.value;
    closeModal();
    done(text);
  };
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="ok"]').onclick = ok;
  area.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      ok();
    }
  });
  showModal(dlg);
  setTimeout(() => area.focus(), 30);
  return dlg;
}

/** A note's text edited in the dialog: one undo step; a blank text deletes the note. */
export function editNoteText(i, a) {
  if (commentsLocked()) return;
  editNote(a, (text) => {
    const live = findAnno(a.id);
    if (!live) return;
    if (!text.trim()) {
      removeAnno(live.i, a.id);
      return;
    }
    pushHistory();
    live.a.text = text;
    renderOverlay(live.i);
  });
}

/** Double-click on a comment in the panel or on a drawing: its text or remark in the dialog. */
export function editComment(i, a) {
  if (a.type === 'text') {
    toast('Double-click the text on the page to edit it');
    return;
  }
  if (a.type === 'stamp' || a.type === 'image' || commentsLocked()) return;
  if (a.type === 'note') {
    editNoteText(i, a);
    return;
  }
  editNote(a, (text) => {
    const live = findAnno(a.id);
    if (!live) return;
    pushHistory();
    if (text.trim()) live.a.contents = text;
    else delete live.a.contents;
    renderOverlay(live.i);
  });
}

/** The comment author setting, kept in this browser's storage. */
export function openAuthor() {
  const dlg = modalBox('<h3>Comment author</h3>'
    + '<p class="lead">Shown as the author of comments you add (Acrobat displays it). Kept in this browser only.</p>'
    + field('Name', 'auName', state.author || '')
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="save">Save</button></div>');
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="save"]').onclick = () => {
    const name = dlg.querySelector('#auName').value.trim();
    state.author = name;
    settingSet('tarvo-author', name);
    closeModal();
    toast(name ? 'Author: ' + name : 'No author name');
  };
  showModal(dlg);
  setTimeout(() => dlg.querySelector('#auName').focus(), 30);
}
