// What the page tells the user about company-protected documents: the notices that explain
// why one can't be opened here, and the refusals of what the rights don't allow.
import { lockNotice } from '../formats/index.js';
import { escHtml, toast, uiLang } from '../ui/index.js';

// The product site, where the installer copy with protection support is offered; the same site
// serves the update feed.
export const PRODUCT_SITE = 'tarvo.app';

// The explanation every notice leads with, in Korean only.
export const MIP_WHAT = /* notr */ '이 문서는 회사 정보 보호(<b>Microsoft Purview / Azure Information Protection</b>)로 보호되어 있습니다. '
  + '회사 계정으로 로그인해 권한을 확인해야 열 수 있습니다.';

// What the user can open the file with instead, [Korean, English].
const ALTERNATIVE = {
  office: ['Word·Excel·PowerPoint(회사 계정으로 로그인)', 'Word, Excel or PowerPoint (signed in with the work account)'],
  pdf: ['Microsoft Edge 또는 Adobe Acrobat(Purview 지원)', 'Microsoft Edge or Adobe Acrobat'],
};

// The helper's failure codes that get a text of their own, [Korean, English].
const FAILURES = {
  'no-rights': ['이 회사 계정에는 이 문서를 볼 권한이 없습니다. 문서를 보낸 사람이나 회사 IT에 권한을 요청하세요.',
    'Your work account is not allowed to open this document. Ask the sender or your IT for access.'],
  'not-protected': ['Microsoft Purview로 보호된 파일이 아닙니다.', 'This file is not protected with Microsoft Purview.'],
};

/** The two paragraphs of a notice: Korean first, then English in smaller type (trusted HTML). */
function bothLanguages(ko, en) {
  return '<p>' + ko + '</p><p style="font-size:13px">' + en + '</p>';
}

/** The notice dialog about `name`; `extra` is trusted HTML. Closing it cancels the open. */
export function mipNotice(name, extra) {
  const title = uiLang() === 'ko' ? '회사 보호 문서 (Microsoft Purview / AIP)' : 'Protected by your organization';
  return lockNotice(title, '<p class="lead"><b>' + escHtml(name) + '</b> — ' + MIP_WHAT + '</p>' + extra);
}

/** The notice for a platform that cannot open such documents at all. */
export function noPlatformNotice(name, office) {
  const [ko, en] = ALTERNATIVE[office ? 'office' : 'pdf'];
  return mipNotice(name, bothLanguages(
    '회사 보호 문서는 지금은 <b>Windows용 Tarvo</b>(설치 프로그램판)에서만 열 수 있습니다. 이 컴퓨터에서는 ' + ko + '을(를) 쓰세요.',
    'Company-protected documents open only in Tarvo for Windows (installer copy) for now. On this computer use ' + en + '.'));
}

/** The notice for a copy of the program that lacks the protection helper. */
export function noHelperNotice(name) {
  return mipNotice(name, bothLanguages(
    '회사 보호 문서는 <b>설치 프로그램으로 설치한 Windows용 Tarvo</b>(' + PRODUCT_SITE + '의 설치 프로그램 .exe)에서 열 수 있습니다. '
      + '포터블 .exe와 Microsoft Store판에는 이 기능이 들어 있지 않습니다.',
    'Company-protected documents open in Tarvo for Windows installed with the installer from ' + PRODUCT_SITE
      + ". The portable .exe and the Microsoft Store copy don't include this."));
}

/** The notice for a failed open: one paragraph in the page's language, the helper's text escaped. */
export function openFailedNotice(name, reply) {
  const ko = uiLang() === 'ko';
  const known = FAILURES[reply.code];
  const text = known ? known[ko ? 0 : 1] : (ko ? '열지 못했습니다: ' : "Couldn't open it: ") + (reply.error || 'unknown error');
  return mipNotice(name, '<p>' + escHtml(text) + '</p>');
}

/** Refuses an action under company protection, naming it in the error toast. */
export function mipDenied(what) {
  toast("Your organization's protection on this document doesn't allow " + what + '.', true);
}
