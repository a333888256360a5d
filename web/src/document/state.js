// The page's one document state. The working PDF is `state.bytes`, a complete file held in
// memory. Byte arrays are treated as immutable once they are the working bytes: undo snapshots
// share them instead of copying, so anything that writes into bytes in place must work on a
// fresh array of its own (the renderer, too, always receives its own copy).

export const state = {
  bytes: null,
  doc: null,
  numPages: 0,
  current: 0,
  scale: 1.1,
  fit: 'custom',
  name: 'sample.pdf',
  dir: '', // the folder the document came from or was last saved in; '' when it has none
  selected: new Set(),
  anchor: 0,
  history: [],
  annos: {},
  form: {},
  tool: 'select',
  color: '#2b50e0',
  hlColor: '#ffe14d',
  penW: 3,
  edits: 0,
  savedEdits: 0,
  selAnno: null,
  view: 'cont',
  pages: [],
  // True while an archive copy is built: text written into PDFs then always embeds its font.
  embedAll: false,
};

// Comment ids: one counter for the page's whole life, never reused.
export let uid = 1;

/** A new comment id. */
export function nextUid() {
  return uid++;
}

// Automation that adds comments of its own advances the counter (`uid++` on the page).
export const surfaceSetters = {
  uid: (value) => {
    uid = value;
  },
};

/** A page record with its element set; sizes are A4 placeholders until the page is measured. */
export function pageRecord(elements) {
  return { page: null, w1: 595, h1: 842, rendered: false, sized: false, ...elements };
}

export function isDirty() {
  return state.edits !== state.savedEdits;
}

/** The selected pages in ascending order, or the current page alone. */
export function targetIndices() {
  if (!state.selected.size) return [state.current];
  return [...state.selected].sort((a, b) => a - b);
}

export function hasAnnos() {
  return Object.values(state.annos).some((list) => Array.isArray(list) && list.length > 0);
}

/** The stem of every output file name. */
export function baseName() {
  return String(state.name || '').replace(/\.pdf$/i, '') || 'document';
}

/** A document name as a PDF file name: ".pdf" appended unless it already ends so (any case). */
export function withPdfExt(name) {
  const s = String(name || '');
  return /\.pdf$/i.test(s) ? s : s + '.pdf';
}

/** Finds a comment by id: {i, a} or null. */
export function findAnno(id) {
  for (const [i, list] of Object.entries(state.annos)) {
    const a = (list || []).find((x) => x.id === id);
    if (a) return { i: Number(i), a };
  }
  return null;
}
