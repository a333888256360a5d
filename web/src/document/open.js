// Opening documents: every way in (Open, drop, the shell's hand-over, new-tab staging, the
// photo question) ends in `openFiles`. PDFs and pictures are opened here; HWP, Office, old
// Hangul and company-protected files go to their own features (through `services`), which say
// so while they are not built.
import { PDFDocument } from 'pdf-lib';
import { addImagePage, fileLock, isHwpFile, isImageFile, isMipName, isOfficeFile, isPdfFile,
  lockedFileNotice, markContentKinds } from '../formats/index.js';
import { logAs, logCaught } from '../log.js';
import { carryLabels, readPageLabels } from '../pdf/page-labels.js';
import { parsePdf, writePdf } from '../pdf/pdf-io.js';
import { deniedPhrases } from '../pdf/security/index.js';
import { services } from '../services.js';
import { closeModal, confirmModal, escHtml, modalBox, showModal, toast, uiLang } from '../ui/index.js';
import { updateUI } from './docstate.js';
import { setUndoEnabled } from './history.js';
import { selectOnly } from './pageops.js';
import { queueChange, queueOperation } from './queue.js';
import { loadBytes, releaseDoc, releaseUnneededRenderers } from './reload.js';
import { pdfName } from './save.js';
import { isDirty, state } from './state.js';
import { errText, isCancelled, structuralNow } from './structural.js';
import { parsedOf } from './working.js';

export function plural(n, word) {
  return n + ' ' + word + (n === 1 ? '' : 's');
}

/** The toast before the first of several files opens alone. */
export function oneAtATime(file, files, kind) {
  if (files.length < 2) return;
  const ko = uiLang() === 'ko';
  if (kind === 'hwp') toast(ko ? file.name + '을(를) 엽니다 — 한글 파일은 한 번에 하나씩 열립니다.' : 'Opening ' + file.name + ' — HWP files open one at a time.');
  else toast('Opening ' + file.name + ' — Office files open one at a time.');
}

/** A pdf-lib document of a PDF to insert (decrypted; needs that file's "assemble" right). */
export async function loadPdfFile(file) {
  const bytes = await services.openableBytes(new Uint8Array(await file.arrayBuffer()), file.name, null, 'assemble');
  try {
    return await parsePdf(bytes);
  } catch (err) {
    throw new Error("Couldn't read " + file.name + ' as a PDF (' + errText(err) + ')');
  }
}

/** The question for two or more photos, built in the page's language. */
export function slAsk(files) {
  const ko = uiLang() === 'ko';
  const n = files.length;
  const dlg = modalBox('<h3></h3><p class="lead"></p><div class="acts">'
    + '<button type="button" data-act="plain"></button><button type="button" class="primary" data-act="slides"></button></div>', 'notr');
  dlg.querySelector('h3').textContent = ko ? '사진 ' + n + '장' : n + ' photos';
  dlg.querySelector('.lead').textContent = ko
    ? '발표 슬라이드를 찍은 사진인가요? 타르보이 사진마다 슬라이드를 찾아 반듯하게 펴고, 같은 슬라이드를 찍은 사진을 합쳐(머리 등에 가려진 부분은 채워서) 슬라이드 묶음으로 만들 수 있습니다.'
    : 'Are these photos of presentation slides? Tarvo can find each slide, straighten it, combine photos of the same slide (filling parts hidden by heads) and make a slide deck.';
  const plain = dlg.querySelector('[data-act="plain"]');
  const slides = dlg.querySelector('[data-act="slides"]');
  plain.textContent = ko ? '그림 그대로 PDF로' : 'Pictures as they are (PDF)';
  slides.textContent = ko ? '슬라이드로 복원 (베타)' : 'Restore as slides (beta)';
  plain.onclick = () => {
    closeModal();
    openFiles(files, { plain: true });
  };
  slides.onclick = () => {
    closeModal();
    services.openSlides(files);
  };
  showModal(dlg);
  slides.focus();
  return dlg;
}

/** A yes/no question through the page's confirmation dialog: resolves true on the danger
 *  button, false on Cancel or any other closing. */
export function confirmAsk(title, messageHtml, yesLabel) {
  return new Promise((resolve) => {
    const dlg = confirmModal(title, messageHtml, () => resolve(true), yesLabel);
    dlg._onclose = () => resolve(false);
  });
}

/** Before an open replaces a changed document: ask. */
export async function mayReplaceDocument() {
  if (!state.bytes || state.hwp || !isDirty()) return true;
  return confirmAsk('Unsaved changes', '<b class="notr">' + escHtml(pdfName()) + '</b> has unsaved changes. Unsaved changes to this PDF will be lost.', 'Discard changes');
}

/** The first file's name with its last extension replaced by ".pdf". */
export function pictureDocName(name) {
  const s = String(name || '');
  const dot = s.lastIndexOf('.');
  return (dot > 0 ? s.slice(0, dot) : s) + '.pdf';
}

/** A new PDF with every picture of the list as a page, in list order. */
export async function picturesPdf(pictures) {
  const doc = await PDFDocument.create();
  for (const file of pictures) await addImagePage(doc, file, doc.getPageCount());
  return writePdf(doc);
}

// What an open replaces: kept so that a file that turns out unreadable leaves the shown
// document as it was, with its name, comments, form values and undo history.
export const DOC_STATE_FIELDS = ['history', 'edits', 'savedEdits', 'selected', 'current', 'anchor', 'annos', 'form', 'selAnno',
  'crypt', 'perms', 'name', 'dir', 'sample'];

export function saveDocState() {
  const saved = { bytes: state.bytes };
  for (const k of DOC_STATE_FIELDS) saved[k] = state[k];
  return saved;
}

/** Puts the previous document back after a failed open. When the renderer already shows the
 *  new file (it opened but has no pages), the previous bytes are loaded again, or, when there
 *  were none, the page is left without a document. */
export async function restoreDocState(saved) {
  const replaced = state.bytes !== saved.bytes;
  if (replaced && saved.bytes) {
    try {
      await loadBytes(saved.bytes, saved.name, { imported: true });
    } catch (err) {
      logCaught('showing the previous document again', err); // nothing better is left to show
    }
  } else if (replaced) {
    releaseDoc(state.doc);
    state.doc = null;
    state.bytes = null;
    state.numPages = 0;
  }
  for (const k of DOC_STATE_FIELDS) state[k] = saved[k];
  setUndoEnabled();
  updateUI();
}

/** Loads the new working bytes; a file the renderer can't read, or one without pages, fails
 *  and leaves the previous document in place. */
export async function replaceDocument(made) {
  const saved = saveDocState();
  resetDocumentState(made.info);
  state.dir = made.dir || '';
  try {
    await loadBytes(made.bytes, made.name);
    if (!state.numPages) throw new Error(made.name + ' has no pages');
  } catch (err) {
    await restoreDocState(saved);
    throw err;
  }
  services.mipForget();
}

export function resetDocumentState(info) {
  state.history = [];
  state.edits = 0;
  state.savedEdits = 0;
  state.selected = new Set();
  state.current = 0;
  state.anchor = 0;
  state.annos = {};
  state.form = {};
  state.selAnno = null;
  state.crypt = info && info.sec ? { sec: info.sec, key: info.key, owner: info.owner } : null;
  state.perms = (info && info.perms) || null;
  state.dir = '';
  state.historyTrimmed = false;
  releaseUnneededRenderers();
  setUndoEnabled();
}

/** The new working bytes and name, and the files left to append. `raw` holds the bytes of the
 *  first file when it is a PDF. */
export async function newDocument(docs, raw) {
  const first = docs[0];
  if (raw) {
    const info = {};
    const bytes = await services.openableBytes(raw, first.name, info);
    return { bytes, raw, info, name: first.name, dir: first._dir, rest: docs.slice(1), fromPictures: false };
  }
  const pictures = docs.filter((f) => !isPdfFile(f));
  const bytes = await picturesPdf(pictures);
  return {
    bytes, raw: new Uint8Array(0), info: {}, name: pictureDocName(first.name), dir: first._dir, rest: docs.filter(isPdfFile), fromPictures: true,
  };
}

/** The locks of every file; false when one of them stops the whole open. */
export async function passLocks(files) {
  for (const file of files) {
    const kind = await fileLock(file);
    if (kind === 'aip') file._aip = true;
    else if (kind) {
      lockedFileNotice(file, kind);
      return false;
    }
  }
  return true;
}

/** HWP, old Hangul, protected and Office files each open alone; true when one was sent on. */
export async function routeOtherKinds(files) {
  const hwp = files.find((f) => isHwpFile(f) && !f._oldHwp);
  if (hwp) {
    oneAtATime(hwp, files, 'hwp');
    await services.openHwp(hwp);
    return true;
  }
  const oldHwp = files.find((f) => f._oldHwp);
  if (oldHwp) {
    oneAtATime(oldHwp, files, 'hwp');
    await services.openOffice(oldHwp);
    return true;
  }
  const mip = files.find((f) => isMipName(f) || f._aip);
  if (mip) {
    await services.openMip(mip, new Uint8Array(await mip.arrayBuffer()));
    return true;
  }
  const office = files.find(isOfficeFile);
  if (office) {
    oneAtATime(office, files, 'office');
    await services.openOffice(office);
    return true;
  }
  return false;
}

/** Opens a list of files: the one way in for Open, drops, the shell's hand-over and new tabs.
 *  It waits for the document operations asked for before it. */
export function openFiles(files, opts = {}) {
  return queueOperation(() => openFilesNow(files, opts));
}

/** The unqueued form of openFiles, for an operation that is already running (the document
 *  tabs open the first of several files here while they are being opened). */
export async function openFilesNow(files, opts = {}) {
  files = Array.from(files || []);
  if (!files.length) return;
  try {
    await markContentKinds(files);
    if (!(await passLocks(files))) return;
    if (await services.openInTabs(files, opts)) return;
    if (await routeOtherKinds(files)) return;

    const docs = files.filter((f) => isPdfFile(f) || isImageFile(f));
    if (!docs.length) {
      toast('Open a PDF, pictures, an HWP/HWPX or a Word/Excel/PowerPoint file.', true);
      return;
    }
    // The first PDF is read once: to see whether it is company-protected, and to open it.
    const raw = isPdfFile(docs[0]) ? new Uint8Array(await docs[0].arrayBuffer()) : null;
    if (raw && (await services.mipKind(raw))) {
      await services.openMip(docs[0], raw);
      return;
    }
    const allPictures = docs.every((f) => !isPdfFile(f));
    if (allPictures && services.slidesOpen()) {
      services.slAddFiles(docs);
      return;
    }
    if (allPictures && docs.length >= 2 && !opts.plain && services.slidesAvailable()) {
      slAsk(docs);
      return;
    }
    if (state.hwp && !(await services.leaveHwp())) return;
    if (!(await mayReplaceDocument())) return;

    const made = await newDocument(docs, raw);
    await replaceDocument(made);
    if (made.fromPictures) state.edits = Math.max(1, state.edits);
    updateUI();
    Promise.resolve().then(() => services.checkSignaturesOnOpen(made.raw, openedParse(made))).catch(logAs('checking signatures on open'));
    const denied = deniedPhrases(state.perms);
    if (denied.length) {
      toast(uiLang() === 'ko'
        ? '작성자가 제한한 문서입니다: ' + denied.join(', ') + ' 불가'
        : 'Opened with restrictions from the author: no ' + denied.join(', '));
    }
    if (made.rest.length) await insertFilesNow(made.rest, state.numPages, 'Appended ' + plural(made.rest.length, 'file'));
  } catch (err) {
    if (!isCancelled(err)) toast("Couldn't open: " + errText(err), true);
  }
}

/** The parse the open kept of a file that needed no decryption: the signature check reads the
 *  same objects from it (taking comments out leaves signature fields as they were). */
function openedParse(made) {
  const parsed = made.bytes === made.raw ? parsedOf(state.bytes) : null;
  return parsed && parsed.doc;
}

/** Inserts PDFs and pictures at page index `at` as one structural change, after the document
 *  operations asked for before it. */
export function insertFiles(files, at, note) {
  return queueChange(() => insertFilesNow(files, at, note));
}

/** `insertFiles` inside an operation that already holds the document queue; `at` past the end
 *  (the document lost pages meanwhile) appends. */
export async function insertFilesNow(files, at, note) {
  files = Array.from(files || []);
  await markContentKinds(files);
  if (files.some(isMipName)) {
    toast("Documents protected by Microsoft Purview can't be added to another PDF.", true);
    return;
  }
  const docs = files.filter((f) => isPdfFile(f) || isImageFile(f));
  if (!docs.length) {
    toast('Choose PDF or picture files.', true);
    return;
  }
  at = Math.max(0, Math.min(at, state.numPages));
  const done = await structuralNow(async (doc) => {
    let pos = at;
    for (const file of docs) {
      if (isPdfFile(file)) {
        const src = await loadPdfFile(file);
        const pages = await doc.copyPages(src, src.getPageIndices());
        for (const page of pages) doc.insertPage(pos++, page);
        carryLabels(doc, pages, readPageLabels(src));
      } else {
        await addImagePage(doc, file, pos++);
      }
    }
  }, note || 'Inserted ' + plural(docs.length, 'file'), 'assemble');
  if (done) selectOnly(at);
}

/** Appends files at the end of the document (its end when the operations before it are done). */
export function mergeFiles(files) {
  files = Array.from(files || []);
  const what = files.length === 1 ? files[0].name : files.length + ' files';
  return queueChange(() => insertFilesNow(files, state.numPages, 'Appended ' + what));
}
