// The exact tables of the page's interface texts.
//
// `UI_KO`: English text → Korean, one table file per concern under ko/, merged here in the
// order listed (a key written twice: the later file holds). Keys are whole interface texts with
// whitespace runs collapsed to one space and no leading or trailing whitespace; a long dialog
// text may instead have one entry per sentence. A Korean value may be empty: a fragment that
// Korean word order puts elsewhere. A value equal to its key keeps the text as it is.
//
// `UI_EN`: the few interface texts written in Korean, with their English forms; used only when
// the interface is English.
import { KO_ARCHIVE } from './ko/archive.js';
import { KO_COMMENTS } from './ko/comments.js';
import { KO_COMMON } from './ko/common.js';
import { KO_COMPARE } from './ko/compare.js';
import { KO_DECORATIONS } from './ko/decorations.js';
import { KO_EXPORT } from './ko/export.js';
import { KO_FILES } from './ko/files.js';
import { KO_FIND } from './ko/find.js';
import { KO_FORMS } from './ko/forms.js';
import { KO_HELP } from './ko/help.js';
import { KO_HWP } from './ko/hwp.js';
import { KO_MIP } from './ko/mip.js';
import { KO_NAVIGATION } from './ko/navigation.js';
import { KO_NOT_BUILT } from './ko/not-built.js';
import { KO_OCR } from './ko/ocr.js';
import { KO_PAGES } from './ko/pages.js';
import { KO_PRINTING } from './ko/printing.js';
import { KO_PROTECTION } from './ko/protection.js';
import { KO_REDACTION } from './ko/redaction.js';
import { KO_SIGNATURES } from './ko/signatures.js';
import { KO_SLIDES } from './ko/slides.js';
import { KO_TOOLBAR } from './ko/toolbar.js';

/** The concern tables by file name under ko/, in merge order (the source scan names them). */
export const KO_TABLES = {
  'common.js': KO_COMMON,
  'toolbar.js': KO_TOOLBAR,
  'files.js': KO_FILES,
  'navigation.js': KO_NAVIGATION,
  'find.js': KO_FIND,
  'pages.js': KO_PAGES,
  'printing.js': KO_PRINTING,
  'comments.js': KO_COMMENTS,
  'decorations.js': KO_DECORATIONS,
  'forms.js': KO_FORMS,
  'protection.js': KO_PROTECTION,
  'redaction.js': KO_REDACTION,
  'signatures.js': KO_SIGNATURES,
  'archive.js': KO_ARCHIVE,
  'export.js': KO_EXPORT,
  'ocr.js': KO_OCR,
  'compare.js': KO_COMPARE,
  'hwp.js': KO_HWP,
  'help.js': KO_HELP,
  'slides.js': KO_SLIDES,
  'mip.js': KO_MIP,
  'not-built.js': KO_NOT_BUILT,
};

export const UI_KO = Object.assign({}, ...Object.values(KO_TABLES));

export const UI_EN = {
  // Kinds of text that redaction marks all at once.
  '주민등록번호 / 외국인등록번호': 'Resident / alien registration number',
  '전화번호': 'Phone number',
  '카드번호': 'Card number',
  '계좌번호(숫자-숫자-숫자)': 'Account number (digits-digits-digits)',
  'E-mail': 'E-mail',
  // Rows of the About box's component table.
  'NanumGothic 글꼴': 'NanumGothic font',
  'pdf.js CMaps / 표준 글꼴': 'pdf.js CMaps / standard fonts',
  'rhwp — 한글 HWP/HWPX 편집기 0.8.7': 'rhwp — HWP/HWPX editor 0.8.7',
  'MIT (안의 CanvasKit BSD-3-Clause, 글꼴 SIL OFL 1.1 등)': 'MIT (CanvasKit inside: BSD-3-Clause, fonts SIL OFL 1.1 and others)',
  // The recognition languages.
  '한국어 + English': 'Korean + English',
  // The HWP editor's save formats.
  'HWPX — 한글 문서 (.hwpx)': 'HWPX — Hangul document (.hwpx)',
  'HWP — 한글 97–2022 (.hwp)': 'HWP — Hangul 97–2022 (.hwp)',
};
