// The HWP editor page: starts the engine, builds the chrome, and answers its host.
import { startEngine, openDocument, engineFailure, engineVersion } from './engine.js';
import { EditorSession, positionFromHit } from './session.js';
import { PageView } from './view.js';
import { buildMenuBar, buildToolbar, buildFormatBar, markStates, showCharState, wireMenus } from './chrome.js';
import { wireInput } from './input.js';
import { dispatch } from './commands.js';
import { agentHandlers } from './agent.js';
import { pickLanguage, text, LOCALE_KEY } from './i18n.js';
import { listenForHost } from '../../rhwp-editor/transport.js';
import { EVENT } from '../../rhwp-editor/document-agent-contract.js';

// The faces laid out before a document opens, so that text is measured in the fonts it is
// drawn with (the others load when a document first asks for them).
const PRELOAD_FONTS = ['16px "Nanum Gothic"', 'bold 16px "Nanum Gothic"', '16px "Nanum Myeongjo"',
  'bold 16px "Nanum Myeongjo"', '16px "Pretendard"'];
// HWP units per CSS pixel (7200 per inch, 96 px per inch).
const HWPUNIT_PER_PX = 75;

function textMeasurer(doc) {
  const ctx = doc.createElement('canvas').getContext('2d');
  let last = '';
  return (font, value) => {
    if (font !== last) { ctx.font = font; last = font; }
    return ctx.measureText(value).width;
  };
}

function start() {
  const doc = document;
  const lang = pickLanguage(location.search, globalThis.localStorage, navigator.language);
  try { localStorage.setItem(LOCALE_KEY, lang); } catch { /* storage may be off */ }
  doc.documentElement.lang = lang;

  const container = doc.getElementById('scroll-container');
  const formatBar = doc.getElementById('format-bar');
  const status = doc.getElementById('status-bar');
  const sink = doc.getElementById('input-sink');
  const view = new PageView(container);
  let reported = { dirty: false, pageCount: 0 };
  let agent = null;
  let lastCopied = null;
  let findQuery = '';

  const ed = {
    lang,
    session: null,
    view,
    zoom: () => view.zoom,
    zoomTo: (z) => view.setZoom(z),
    zoomBy: (d) => view.zoomStep(d),
    fit: (kind) => view.fit(kind),
    formatBarShown: () => !formatBar.hidden,
    toggleFormatBar() { formatBar.hidden = !formatBar.hidden; },
    setMarks(which, on) {
      const s = ed.session;
      s.showMarks[which] = on;
      if (which === 'para') s.doc.setShowParagraphMarks(on);
      if (which === 'ctrl') s.doc.setShowControlCodes(on);
      if (which === 'borders') s.doc.setShowTransparentBorders(on);
      view.refresh();
    },
    focus() { sink.focus({ preventScroll: true }); },

    async open(bytes, name) {
      await fontsReady;
      let session;
      try {
        session = new EditorSession(openDocument(bytes, lang), name);
      } catch (err) {
        throw err.code ? err : engineFailure(err, lang, bytes);
      }
      const old = ed.session;
      ed.session = session;
      view.show(session);
      if (old) old.free();
      ed.moved();
      ed.stateMaybeChanged();
      return session.pageCount();
    },

    run(id) {
      try {
        if (dispatch(id, ed)) ed.changed();
      } catch (err) {
        ed.flash(engineFailure(err, lang).message);
      }
      ed.focus();
    },

    /** After an edit: pages drawn again, caret shown, states and the host told. */
    changed() {
      view.refresh();
      ed.moved();
      ed.stateMaybeChanged();
    },

    /** After the caret or the selection moved. */
    moved() {
      view.drawSelection();
      view.revealCaret();
      const c = view.caretRect;
      if (c) {
        sink.style.left = `${c.x}px`;
        sink.style.top = `${c.y}px`;
        sink.style.height = `${c.height}px`;
      }
      showCharState(formatBar, ed.session);
      markStates(doc.getElementById('icon-toolbar'), ed);
      markStates(formatBar, ed);
      status.textContent = ed.session
        ? `${text('page', lang)} ${view.currentPage() + 1} / ${ed.session.pageCount()} · ${Math.round(view.zoom * 100)}%`
        : '';
    },

    stateMaybeChanged() {
      const s = ed.session;
      const now = { dirty: !!s?.dirty, pageCount: s ? s.pageCount() : 0 };
      if (now.dirty === reported.dirty && now.pageCount === reported.pageCount) return;
      reported = now;
      agent?.emit(EVENT.stateChanged, now);
    },

    copy() {
      ed.focus();
      lastCopied = ed.session.copy();
      // Puts the text on the system clipboard through the field's copy event where allowed.
      try { doc.execCommand('copy'); } catch { /* the engine's clipboard still holds it */ }
    },
    cut() {
      ed.copy();
      ed.session.deleteSelection();
    },
    async paste() {
      let value = null;
      try { value = await navigator.clipboard.readText(); } catch { value = null; }
      if (value === null || value === lastCopied) {
        if (ed.session.clipboardText()) ed.session.pasteInternal();
      } else {
        ed.session.insertText(value);
      }
      ed.changed();
    },
    /** Text from the system clipboard; our own copy pastes with its formatting. */
    pasteText(value) {
      const s = ed.session;
      if (value && value === lastCopied && s.clipboardText()) s.pasteInternal();
      else if (value) s.insertText(value);
      else return;
      ed.changed();
    },

    openFind() {
      const bar = doc.getElementById('find-bar');
      bar.hidden = false;
      const input = bar.querySelector('input');
      input.focus();
      input.select();
    },
    findNext() {
      const s = ed.session;
      if (!findQuery) { ed.openFind(); return; }
      const from = s.range()?.[1] || s.caret;
      const para = from.cell ? from.cell.parentPara : from.para;
      const found = JSON.parse(s.doc.searchText(findQuery, from.sec, para, from.cell ? 0 : from.off, true, false, true));
      if (!found.found) { ed.flash(text('notFound', lang)); return; }
      const c = found.cellContext;
      const hit = {
        sectionIndex: found.sec, paragraphIndex: found.para, charOffset: found.charOffset,
        parentParaIndex: c?.parentPara,
        cellPath: c ? [{ controlIndex: c.ctrlIdx, cellIndex: c.cellIdx, cellParaIndex: c.cellPara }] : null,
      };
      const start = positionFromHit(hit);
      s.place(start);
      s.place({ ...start, off: start.off + found.length }, true);
      ed.moved();
    },

    pickImage() {
      const input = doc.createElement('input');
      input.type = 'file';
      input.accept = 'image/png,image/jpeg,image/gif,image/bmp';
      input.onchange = async () => {
        const file = input.files[0];
        if (!file) return;
        try {
          const bitmap = await createImageBitmap(file);
          const bytes = new Uint8Array(await file.arrayBuffer());
          const s = ed.session;
          const width = Math.min(bitmap.width, 600);
          const height = Math.round(bitmap.height * (width / bitmap.width));
          s.checkpoint();
          s.doc.insertPictureEx(JSON.stringify({
            sectionIdx: s.caret.sec, paraIdx: s.caret.para, charOffset: s.caret.off,
            width: width * HWPUNIT_PER_PX, height: height * HWPUNIT_PER_PX,
            naturalWidthPx: bitmap.width, naturalHeightPx: bitmap.height,
            extension: (file.name.split('.').pop() || 'png').toLowerCase(),
          }), bytes);
          s.changed();
          ed.changed();
        } catch (err) {
          ed.flash(text('imageFailed', lang) + engineFailure(err, lang).message);
        }
      };
      input.click();
    },

    about() {
      const dialog = doc.getElementById('about');
      dialog.querySelector('.about-title').textContent = text('about', lang);
      dialog.querySelector('.about-engine').textContent = `${text('aboutEngine', lang)}: @rhwp/core ${engineVersion()} (MIT)`;
      dialog.showModal();
    },

    flash(message) {
      const note = doc.getElementById('note');
      note.textContent = message;
      note.hidden = false;
      clearTimeout(ed.flashTimer);
      ed.flashTimer = setTimeout(() => { note.hidden = true; }, 4000);
    },
  };

  buildMenuBar(doc.getElementById('menu-bar'), lang);
  buildToolbar(doc.getElementById('icon-toolbar'), lang);
  buildFormatBar(formatBar, lang);
  wireMenus(doc, { run: (id) => ed.run(id), refreshStates: (root) => markStates(root, ed) });
  wireInput({ doc, sink, container, view, ed });
  const findBar = doc.getElementById('find-bar');
  const findInput = findBar.querySelector('input');
  findInput.placeholder = text('find', lang);
  findBar.querySelector('.find-next').textContent = text('findNext', lang);
  findBar.querySelector('.find-close').textContent = text('close', lang);
  findBar.addEventListener('submit', (ev) => {
    ev.preventDefault();
    findQuery = findInput.value;
    if (ed.session) ed.findNext();
  });
  findBar.querySelector('.find-close').addEventListener('click', () => { findBar.hidden = true; ed.focus(); });
  doc.getElementById('about').addEventListener('click', (ev) => {
    if (ev.target.closest('.about-close') || ev.target.id === 'about') doc.getElementById('about').close();
  });
  container.addEventListener('scroll', () => {
    if (ed.session) status.textContent = `${text('page', lang)} ${view.currentPage() + 1} / ${ed.session.pageCount()} · ${Math.round(view.zoom * 100)}%`;
  }, { passive: true });
  ed.moved();

  const engineReady = startEngine({ wasm: new URL('core/rhwp_bg.wasm', location.href), measure: textMeasurer(doc) });
  const fontsReady = Promise.all([engineReady, ...PRELOAD_FONTS.map((f) => doc.fonts.load(f).catch(() => null))]);
  globalThis.__rhwpEditor = ed;
  // Answer the host only once the engine can open documents.
  engineReady.then(() => {
    agent = listenForHost({ win: window, parent: window.parent, origin: location.origin, handlers: agentHandlers(ed) });
  }, (err) => {
    ed.flash(String(err && err.message ? err.message : err));
  });
}

start();
