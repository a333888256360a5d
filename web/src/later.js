// Stand-ins for features that are not built yet, one per entry point that the rest of the page
// calls, each saying what it waits for. Only services.js imports this module; when a feature is
// built, services.js takes the entry from the feature's folder instead and the stand-in goes.
// A user who reaches a command whose feature is missing is told so in one plain sentence; its
// Korean form stands beside it for the page's Korean tables. Queries answer what the page
// means without the feature (nothing to leave, no form, everything allowed …).
import { toast } from './ui/index.js';

/** Tells the user that a command's feature is not built yet. */
function notYet([en]) {
  toast(en);
}

/** A file the page cannot open until its feature is built: an error toast naming its kind. */
function cannotOpen([en]) {
  toast(en, true);
}

// The sentences, English and Korean.
const SAY = {
  ai: ['The AI assistant is not available yet.', 'AI 도우미는 아직 사용할 수 없습니다.'],
  slides: ['Slides from photos is not available yet.', '사진으로 슬라이드 만들기는 아직 사용할 수 없습니다.'],
  updates: ['Checking for updates is not available yet.', '업데이트 확인은 아직 사용할 수 없습니다.'],
};

// Files whose readers are not built yet.
const CANNOT_OPEN = {
  oldHwp: ["Old Hangul documents can't be opened in this version of Tarvo yet.", '이 버전의 Tarvo에서는 아직 옛 한글 문서를 열 수 없습니다.'],
  office: ["Word, Excel and PowerPoint files can't be opened in this version of Tarvo yet.", '이 버전의 Tarvo에서는 아직 Word·Excel·PowerPoint 파일을 열 수 없습니다.'],
};

// Shell commands that the desktop shell matches but does not carry out yet; it answers them with
// the command's name followed by this text.
const SHELL_NOT_BUILT = ': not available in this version';

// What the user is told when one of them is asked for.
const SHELL_SAY = ['This is not available yet.', '이 기능은 아직 사용할 수 없습니다.'];

/** The plain sentence for a bridge call that the shell answered as not built yet, or null when
 *  the failure is a real one (its text is shown as it is). */
export function shellNotBuiltSentence(method, failureText) {
  if (!String(failureText).endsWith(SHELL_NOT_BUILT)) return null;
  return SHELL_SAY[0];
}

// ---- Slides from photos -------------------------------------------------------------------------

/** Waits for slides from photos. */
export function openSlides() {
  notYet(SAY.slides);
}
/** Waits for slides from photos. */
export function slAddFiles() {
  notYet(SAY.slides);
}
/** Waits for slides from photos. */
export function slCamera() {
  notYet(SAY.slides);
}
/** Waits for slides from photos. */
export function slPickPhotos() {
  notYet(SAY.slides);
}
/** Waits for slides from photos: its window's nudge keys (none without it). */
export function slNudgeKey() {
  return false;
}
/** Waits for slides from photos: its window's own undo. */
export function slUndo() {}
/** Waits for slides from photos: whether photos may become slides (the open flow asks only
 *  then). */
export function slidesAvailable() {
  return false;
}
/** Waits for slides from photos: whether its window is open. */
export function slidesOpen() {
  return false;
}
/** Waits for slides from photos: whether its window has steps to undo. */
export function slidesUndoable() {
  return false;
}
/** Waits for slides from photos: the slides made so far. */
export function slidesCount() {
  return 0;
}

// ---- AI assistant -------------------------------------------------------------------------------

/** Waits for the AI assistant. */
export function aiToggle() {
  notYet(SAY.ai);
}
/** Waits for the AI assistant. */
export function aiQuick() {
  notYet(SAY.ai);
}
/** Waits for the AI assistant. */
export function aiSettings() {
  notYet(SAY.ai);
}

// ---- Office files -------------------------------------------------------------------------------

/** Waits for the office readers (old Hangul files go there too). */
export function openOffice(file) {
  cannotOpen(file && file._oldHwp ? CANNOT_OPEN.oldHwp : CANNOT_OPEN.office);
}

// ---- Updates ---------------------------------------------------------------------------------

/** Waits for the update check. */
export function checkUpdates() {
  notYet(SAY.updates);
}
