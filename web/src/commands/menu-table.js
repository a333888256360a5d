// Every user command of the workbench, as one menu model. The page's menus, the ribbon, the
// native menu model, the accelerators and the guide's shortcut table all read this table.
// An entry is [id, English label, action, options] or "-". Actions run their feature through
// `services`, so a feature that is not built yet answers with its stand-in and tests can put a
// recorder in its place.
import { errText, state } from '../document/index.js';
import { logAs } from '../log.js';
import { services } from '../services.js';
import { ZOOM_STEP } from '../stage/index.js';
import { $, toast, uiLang } from '../ui/index.js';
import { editCmd, isClassic, movePageMenu, pasteFromMenu, setMenuStyle } from './menus.js';

export function hwpOpen() {
  return !!state.hwp;
}

export function pdfOpen() {
  return !!state.bytes && !state.hwp;
}

export function clickEl(id) {
  const el = $(id);
  if (el) el.click();
}

/** A user command through the desktop bridge; a failure is shown (a command the shell does not
 *  carry out yet as one plain sentence). */
export function bridgeCall(method, ...args) {
  const result = bridgeSend(method, ...args);
  if (result) {
    result.catch((err) => {
      const text = errText(err);
      toast(services.shellNotBuiltSentence(method, text) || text, true);
    });
  }
  return result;
}

/** A background message to the desktop bridge (menu sync); a failure changes nothing here. */
export function bridgeSend(method, ...args) {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge[method] !== 'function') return null;
  const result = Promise.resolve(bridge[method](...args));
  result.catch(logAs('bridge ' + method));
  return result;
}

export function useTool(t) {
  services.setTool(t);
}

export function showView(v) {
  services.setView(v);
}

export function showFit(mode) {
  services.setFit(mode);
}

/** The rail tab `t`, or the page thumbnails when `t` is the one shown. */
export function toggleRailTab(t) {
  services.setRailTab(state.railTab === t ? 'pages' : t);
}

export function railTabShown(t) {
  return state.railTab === t && !$('app').classList.contains('norail');
}

export function formShown() {
  return pdfOpen() && !!services.hasForm();
}

export function anyDocOpen() {
  return pdfOpen() || hwpOpen();
}

export function servedFromWeb() {
  return /^https?:$/.test(location.protocol);
}

export const MENUS = [
  ['File', [
    ['newTab', 'New tab', () => bridgeCall('tabNew'), { accel: 'CmdOrCtrl+T', desktop: true, hwp: true, always: true }],
    ['newWin', 'New window', () => bridgeCall('newWindow'), { accel: 'CmdOrCtrl+N', desktop: true, hwp: true }],
    ['closeTab', 'Close tab', () => bridgeCall('tabClose'), { accel: 'CmdOrCtrl+W', desktop: true, hwp: true, always: true }],
    ['tabToWin', 'Move tab to new window', () => services.tabToNewWindow(),
      { on: () => services.windowTabCount() > 1, desktop: true, hwp: true }],
    ['open', 'Open… (PDF, pictures, HWP/HWPX, Word/Excel/PowerPoint)', () => clickEl('fileOpen'), { accel: 'CmdOrCtrl+O', hwp: true }],
    ['merge', 'Append PDFs / pictures…', () => clickEl('fileMerge'), { on: pdfOpen }],
    ['slides', 'Slides from photos (beta)…', () => services.openSlides(), { hwp: true }],
    '-',
    ['save', 'Save', () => services.saveDoc(false), { accel: 'CmdOrCtrl+S', on: pdfOpen, hwp: true }],
    ['saveAs', 'Save As…', () => services.saveDoc(true), { accel: 'Shift+CmdOrCtrl+S', on: pdfOpen, hwp: true }],
    ['hwpPdf', 'Save HWP document as PDF…', () => services.hwpPdfDirect(), { hwpOnly: true }],
    ['hwpPrint', 'Print…', () => services.hwpPrint(), { accel: 'CmdOrCtrl+P', hwpOnly: true }],
    ['hwpWork', 'Convert to PDF and edit here', () => services.hwpToWorkbench(), { hwpOnly: true }],
    ['hwpClose', 'Close HWP document', () => services.closeHwp(), { hwpOnly: true }],
    '-',
    ['print', 'Print…', () => services.printDirect(), { accel: 'CmdOrCtrl+P', on: pdfOpen }],
    ['printOpts', 'Print with options (pages, quality, preview)…', () => services.openPrint(), { on: pdfOpen }],
    ['protect', 'Protect (password)…', () => services.openProtect(), { on: pdfOpen }],
    ['pdfa', 'Save as PDF/A (archive)…', () => services.openPdfA(), { on: pdfOpen }],
    ['compress', 'Reduce file size…', () => services.openCompress(), { on: pdfOpen }],
    ['mipSetup', 'Company protection (Microsoft Purview / AIP)…', () => services.openMipSetup(),
      { desktop: true, hwp: true }],
    '-',
    ['export', 'Export to Word / Excel / PowerPoint…', () => services.openExport(), { on: pdfOpen }],
    ['pageImages', 'Export pages as pictures…', () => services.openPageImages(), { on: pdfOpen }],
    ['text', 'Extract text (.txt)', () => services.extractText(), { on: pdfOpen }],
    ['ocr', 'Recognize text (OCR)…', () => services.openOcr(), { on: pdfOpen }],
    ['info', 'Document info…', () => services.openInfo(), { accel: 'CmdOrCtrl+D', on: pdfOpen }],
    ['compare', 'Compare with another PDF…', () => clickEl('fileCompare'), { on: pdfOpen }],
    '-',
    ['home', 'Tarvo home page', () => clickEl('homeLink'), { on: servedFromWeb, web: true, hwp: true }],
  ]],
  ['Edit', [
    ['undo', 'Undo', () => editCmd('undo'), { accel: 'CmdOrCtrl+Z', on: () => (services.slidesOpen() ? services.slidesUndoable() : state.history.length > 0), always: true }],
    '-',
    ['find', 'Find…', () => services.openFind(), { accel: 'CmdOrCtrl+F', on: pdfOpen }],
    ['editText', 'Edit text (cover & retype)', () => useTool('edittext'), { on: pdfOpen, check: () => state.tool === 'edittext' }],
    '-',
    ['copy', 'Copy selected area', () => editCmd('copy'), { accel: 'CmdOrCtrl+C', on: () => !!state.region, always: true }],
    ['copyText', 'Copy text of selected area', () => services.copyRegion('text'), { on: () => !!state.region }],
    ['paste', 'Paste', () => pasteFromMenu(), { accel: 'CmdOrCtrl+V', on: pdfOpen, role: 'paste' }],
    '-',
    ['selAll', 'Select all pages', () => clickEl('selAll'), { on: pdfOpen }],
    ['range', 'Select page range…', () => services.openRange(), { on: pdfOpen }],
  ]],
  ['View', [
    ['vCont', 'Continuous scroll', () => showView('cont'), { check: () => state.view === 'cont' }],
    ['vSingle', 'Single page', () => showView('single'), { check: () => state.view === 'single' }],
    ['vSpread', 'Two pages', () => showView('spread'), { check: () => state.view === 'spread' }],
    ['vSpreadC', 'Two pages, cover alone', () => showView('spreadc'), { check: () => state.view === 'spreadc' }],
    '-',
    ['fitPage', 'Fit page', () => showFit('page'), { accel: 'CmdOrCtrl+0', check: () => state.fit === 'page' }],
    ['fitWidth', 'Fit width', () => showFit('width'), { accel: 'CmdOrCtrl+2', check: () => state.fit === 'width' }],
    ['actual', 'Actual size (100%)', () => showFit('actual'), { accel: 'CmdOrCtrl+1', check: () => state.fit === 'actual' }],
    ['zIn', 'Zoom in', () => services.zoomBy(ZOOM_STEP), { accel: 'CmdOrCtrl+=' }],
    ['zOut', 'Zoom out', () => services.zoomBy(-ZOOM_STEP), { accel: 'CmdOrCtrl+-' }],
    '-',
    ['bookmarks', 'Bookmarks panel', () => toggleRailTab('outline'), { check: () => railTabShown('outline') }],
    ['navPane', 'Navigation pane', () => services.toggleNavPane(),
      { accel: 'F4', check: () => !$('app').classList.contains('norail') }],
    ['goPage', 'Go to page…', () => services.openGoPage(), { accel: 'Shift+CmdOrCtrl+N', on: pdfOpen }],
    ['fullscreen', 'Full screen', () => services.toggleFullscreen(),
      { accel: 'CmdOrCtrl+L', web: true, check: () => !!document.fullscreenElement }],
    '-',
    ['syncScroll', 'Synchronized scrolling (other windows)', () => services.setSyncScroll(!services.syncScrollOn()),
      { desktop: true, hwp: true, check: () => services.syncScrollOn() }],
    ['theme', 'Dark / light theme', () => clickEl('bTheme'), { hwp: true }],
  ]],
  ['Page', [
    ['rotate', 'Rotate clockwise', () => services.rotate(90), { accel: 'Shift+CmdOrCtrl+=', on: pdfOpen }],
    ['rotateL', 'Rotate counterclockwise', () => services.rotate(-90), { accel: 'Shift+CmdOrCtrl+-', on: pdfOpen }],
    ['up', 'Move page up', () => movePageMenu('bUp'), { on: () => pdfOpen() && state.selected.size <= 1 && state.current > 0 }],
    ['down', 'Move page down', () => movePageMenu('bDown'),
      { on: () => pdfOpen() && state.selected.size <= 1 && state.current < state.numPages - 1 }],
    '-',
    ['blank', 'Insert blank page', () => services.insertBlank(), { on: pdfOpen }],
    ['insert', 'Insert PDFs / pictures after this page…', () => clickEl('fileInsert'), { accel: 'Shift+CmdOrCtrl+I', on: pdfOpen }],
    '-',
    ['extract', 'Extract selected pages…', () => services.extract(), { accel: 'Shift+CmdOrCtrl+E', on: pdfOpen }],
    ['split', 'Split into several PDFs…', () => services.openSplit(), { on: pdfOpen }],
    ['delete', 'Delete selected pages…', () => services.del(),
      { accel: 'Shift+CmdOrCtrl+D', on: () => pdfOpen() && state.numPages > 1, danger: true }],
    '-',
    ['crop', 'Crop pages…', () => services.openCrop(), { accel: 'Shift+CmdOrCtrl+T', on: pdfOpen }],
    '-',
    ['numbers', 'Page numbers…', () => services.openNumbers(), { on: pdfOpen }],
    ['watermark', 'Watermark…', () => services.openWatermark(), { on: pdfOpen }],
    ['headerFooter', 'Header & footer / Bates…', () => services.openHeaderFooter(), { on: pdfOpen }],
  ]],
  ['Comment', [
    ['tSelect', 'Select', () => useTool('select'), { accel: 'V', check: () => state.tool === 'select' }],
    ['tPen', 'Pen', () => useTool('pen'), { accel: 'P', check: () => state.tool === 'pen' }],
    ['tText', 'Text', () => useTool('text'), { accel: 'T', check: () => state.tool === 'text' }],
    ['tHighlight', 'Highlight', () => useTool('highlight'), { accel: 'H', check: () => state.tool === 'highlight' }],
    ['tUnderline', 'Underline text', () => useTool('underline'), { accel: 'U', check: () => state.tool === 'underline' }],
    ['tStrike', 'Strike out text', () => useTool('strike'), { accel: 'K', check: () => state.tool === 'strike' }],
    ['tMarker', 'Marker', () => useTool('marker'), { accel: 'M', check: () => state.tool === 'marker' }],
    ['tNote', 'Sticky note', () => useTool('note'), { accel: 'N', check: () => state.tool === 'note' }],
    '-',
    ['tRect', 'Rectangle', () => useTool('rect'), { accel: 'R', check: () => state.tool === 'rect' }],
    ['tEllipse', 'Ellipse', () => useTool('ellipse'), { accel: 'O', check: () => state.tool === 'ellipse' }],
    ['tLine', 'Line', () => useTool('line'), { accel: 'L', check: () => state.tool === 'line' }],
    ['tArrow', 'Arrow', () => useTool('arrow'), { accel: 'A', check: () => state.tool === 'arrow' }],
    '-',
    ['stamp', 'Stamp…', () => services.openStamp(), { on: pdfOpen }],
    '-',
    ['tRedact', 'Redact area (mark)', () => useTool('redact'), { check: () => state.tool === 'redact' }],
    ['redact', 'Redact… (find, mark, apply)', () => services.openRedact(), { on: pdfOpen }],
    '-',
    ['commentsPanel', 'Comments panel', () => toggleRailTab('comments'), { check: () => railTabShown('comments') }],
    ['author', 'Comment author name…', () => services.openAuthor(), {}],
  ]],
  ['Sign', [
    ['sign', 'Draw signature…', () => services.openSignature(), { on: pdfOpen }],
    ['certify', 'Digitally sign with certificate…', () => services.openCertify(), { on: pdfOpen }],
    ['sigPanel', 'Signature panel (verify)…', () => services.openSigPanel(), { on: pdfOpen }],
    '-',
    ['formHi', 'Highlight form fields', () => toggleFormHighlight(), { on: formShown, check: () => !!state.formHi }],
    ['formReset', 'Clear form', () => services.resetForm(), { on: formShown }],
  ]],
  ['AI', [
    ['aiChat', 'AI Assistant panel', () => services.aiToggle(),
      { hwp: true, check: () => $('app').classList.contains('aiopen') }],
    '-',
    ['aiSummary', 'Summarize this document', () => services.aiQuick('summary'), { on: anyDocOpen, hwp: true }],
    ['aiTranslate', 'Translate this document into Korean', () => services.aiQuick('ko'), { on: anyDocOpen, hwp: true }],
    ['aiTranslateEn', 'Translate this document into English', () => services.aiQuick('en'), { on: anyDocOpen, hwp: true }],
    '-',
    ['aiSettings', 'AI account (Claude API key)…', () => services.aiSettings(), { hwp: true }],
  ]],
  ['Help', [
    ['guide', 'Tarvo guide (how to use)', () => services.openGuide(), { hwp: true }],
    ['keys', 'Keyboard shortcuts', () => services.openGuide('g-keys'), { hwp: true }],
    ['update', 'Check for updates…', () => services.checkUpdates(), { desktop: true, hwp: true }],
    // Only the Store edition shows padlocks in the file manager; this system has none.
    ['locks', 'Padlocks in File Explorer…', () => {}, { desktop: true, store: true, hwp: true }],
    '-',
    ['about', 'About Tarvo (version, licenses)', () => services.openAbout(), { hwp: true }],
  ]],
];

// The View menu's two submenus (PDF mode; the HWP editor's View menu and ribbon reuse them).
export const STYLE_ITEMS = [
  ['styleRibbon', 'Ribbon (big buttons)', () => setMenuStyle('ribbon'), { hwp: true, check: () => !isClassic() }],
  ['styleClassic', 'Classic menus', () => setMenuStyle('classic'), { hwp: true, check: () => isClassic() }],
];
export const LANG_ITEMS = [
  ['langKo', '한국어', () => services.setLang('ko'), { hwp: true, check: () => uiLang() === 'ko' }],
  ['langEn', 'English', () => services.setLang('en'), { hwp: true, check: () => uiLang() === 'en' }],
];
export const STYLE_SUBMENU = { en: 'Menu style', ko: '메뉴 모양' };
export const LANG_SUBMENU = { en: 'Language (언어)', ko: '언어 (Language)' };

export const MENU_KO = { File: '파일', Edit: '편집', View: '보기', Page: '쪽', Comment: '주석', Sign: '서명', AI: 'AI 도우미', Help: '도움말' };

export const ITEM_KO = {
  newTab: '새 탭', newWin: '새 창', closeTab: '탭 닫기', tabToWin: '탭을 새 창으로 옮기기',
  open: '열기… (PDF, 그림, HWP/HWPX, Word·Excel·PowerPoint)', merge: 'PDF·그림 이어 붙이기…',
  slides: '사진으로 슬라이드 만들기 (베타)…', save: '저장', saveAs: '다른 이름으로 저장…', hwpPdf: 'PDF로 저장…',
  hwpPrint: '인쇄…', hwpWork: 'PDF로 바꿔서 여기서 편집', hwpClose: '한글 문서 닫기', print: '인쇄…',
  printOpts: '옵션을 골라 인쇄 (쪽·품질·미리 보기)…', protect: '암호로 보호…', pdfa: 'PDF/A(보존용)로 저장…',
  compress: '파일 크기 줄이기…', mipSetup: '회사 보호 문서 (Microsoft Purview / AIP)…',
  export: 'Word / Excel / PowerPoint로 내보내기…', pageImages: '쪽을 그림으로 내보내기…', text: '글자 추출(.txt)',
  ocr: '글자 인식(OCR)…', info: '문서 정보…', compare: '다른 PDF와 비교…', home: '타르보 홈페이지',
  undo: '되돌리기', find: '찾기…', editText: '글자 고치기(덮고 다시 쓰기)', copy: '선택 영역 복사',
  copyText: '선택 영역의 글자 복사', paste: '붙이기', selAll: '모든 쪽 선택', range: '쪽 범위 선택…',
  vCont: '이어서 보기', vSingle: '한 쪽씩', vSpread: '두 쪽씩', vSpreadC: '두 쪽씩(표지는 따로)',
  fitPage: '쪽 맞춤', fitWidth: '폭 맞춤', actual: '실제 크기(100%)', zIn: '확대', zOut: '축소',
  bookmarks: '책갈피 창', navPane: '탐색 창', goPage: '쪽으로 이동…', fullscreen: '전체 화면',
  syncScroll: '동시 스크롤 (다른 창과 함께)', theme: '어두운 / 밝은 화면',
  rotate: '시계 방향으로 돌리기', rotateL: '시계 반대 방향으로 돌리기', up: '쪽을 위로', down: '쪽을 아래로',
  blank: '빈 쪽 넣기', insert: '이 쪽 뒤에 PDF·그림 넣기…', extract: '선택한 쪽 따로 저장…',
  split: '여러 PDF로 나누기…', delete: '선택한 쪽 지우기…', crop: '쪽 자르기…', numbers: '쪽 번호…',
  watermark: '워터마크…', headerFooter: '머리말·꼬리말 / Bates 번호…',
  tSelect: '선택', tPen: '펜', tText: '글상자', tHighlight: '형광펜', tUnderline: '글자 밑줄', tStrike: '글자 취소선',
  tMarker: '마커', tNote: '메모', tRect: '사각형', tEllipse: '타원', tLine: '선', tArrow: '화살표', stamp: '도장…',
  tRedact: '가릴 영역 표시', redact: '가리기… (찾기, 표시, 적용)', commentsPanel: '주석 창', author: '주석 작성자 이름…',
  sign: '서명 그리기…', certify: '인증서로 디지털 서명…', sigPanel: '서명 창(확인)…', formHi: '양식 칸 강조',
  formReset: '양식 지우기', aiChat: 'AI 도우미 창', aiSummary: '이 문서 요약', aiTranslate: '이 문서를 한국어로 번역',
  aiTranslateEn: '이 문서를 영어로 번역', aiSettings: 'AI 계정 (Claude API 키)…', guide: '타르보 사용 안내',
  keys: '단축키', update: '업데이트 확인…', locks: '탐색기 자물쇠 표시…', about: '타르보 정보(버전, 라이선스)',
  styleRibbon: '리본 (큰 단추)', styleClassic: '클래식 메뉴', langKo: '한국어', langEn: 'English',
};

/** Form highlighting on or off; every page's controls are drawn again. */
export function toggleFormHighlight() {
  state.formHi = !state.formHi;
  state.pages.forEach((_, i) => services.renderForm(i));
}
