// Korean of messages built from pieces ("Saved " + name): regular expressions over the whole
// collapsed text, tried in this order after the exact table; the first that matches is applied
// as a replacement ($1, $2 … stand for its groups). Order matters where one message is a
// longer form of another ("Saved … (PDF/A-2b…)" before "Saved …").
//
// A new message built from pieces gets a pattern here, next to the messages of its kind.

// Operation names in "… failed: message".
const FAILED_KO = {
  Compare: '비교', Copy: '복사', Export: '내보내기', Extract: '따로 저장', OCR: 'OCR', 'PDF/A': 'PDF/A', Redaction: '가리기',
  Split: '나누기', 'Text extraction': '글자 추출', Signing: '서명', Operation: '작업',
  Watermark: '워터마크', 'Page numbers': '쪽 번호', 'Header & footer': '머리말·꼬리말',
};
// Decorations in "… added", "No … to remove".
const DECO_KO = { 'page numbers': '쪽 번호', watermark: '워터마크', 'header & footer': '머리말·꼬리말' };
const DECO_DONE_KO = { removed: '를 없앴습니다', updated: '를 바꿨습니다', added: '를 넣었습니다' };
// Actions a document's restrictions or its company protection refuse, in "…doesn't allow …".
const ACTION_KO = {
  printing: '인쇄', 'changing the document': '문서 변경', 'copying its text and pictures': '글자와 그림 복사',
  'adding comments or signatures': '주석이나 서명 추가', 'filling in forms': '양식 채우기',
  'inserting, deleting or rotating pages': '쪽 넣기·지우기·돌리기', 'saving changes or copies': '변경이나 사본 저장',
  'exporting an unprotected copy': '보호 없는 사본 내보내기', 'PDF/A copies': 'PDF/A 사본',
};
const actionKo = (what) => ACTION_KO[what] || what;
// Page operations in "Rotated 3 pages" and the like.
const PAGE_OP_KO = {
  Rotated: '돌렸습니다', Deleted: '지웠습니다', 'Moved page': '쪽을 옮겼습니다', Inserted: '넣었습니다',
  Appended: '이어 붙였습니다', Cropped: '잘랐습니다', 'Crop removed from': '자르기를 없앴습니다',
  Recognised: '인식했습니다', Extract: '따로 저장',
};

export const UI_KO_RE = [
  [/^(\d+) pages?$/, '$1쪽'],
  [/^Comments·(\d+)$/, '주석·$1'],
  [/^(\d+) pages? · (\d+) selected$/, '$1쪽 · $2쪽 선택'],
  [/^Page (\d+)$/, '$1쪽'],
  [/^(\d+) page\(s\) selected$/, '$1쪽 선택됨'],
  [/^(HWPX?) · (\d+) pages?$/, '$1 · $2쪽'],
  [/^Couldn't open (.+?): (.*)$/s, '$1을(를) 열지 못했습니다: $2'],
  [/^Couldn't open: (.*)$/s, '열지 못했습니다: $1'],
  [/^(Compare|Copy|Export|Extract|OCR|PDF\/A|Redaction|Split|Text extraction|Signing|Operation|Watermark|Page numbers|Header & footer) failed: (.*)$/s,
    (_, op, message) => FAILED_KO[op] + '에 실패했습니다: ' + message],
  [/^Save failed: (.*)$/s, '저장하지 못했습니다: $1'],
  [/^Couldn't make the PDF: (.*)$/s, 'PDF를 만들지 못했습니다: $1'],
  [/^Couldn't reduce: (.*)$/s, '줄이지 못했습니다: $1'],
  [/^Couldn't share: (.*)$/s, '공유하지 못했습니다: $1'],
  [/^Couldn't reopen the HWP editor: (.*)$/s, '한글 편집기를 다시 열지 못했습니다: $1'],
  // Saves of a company-protected document; before the plain "Saved …", which they extend.
  [/^Saved (.+) — protected like the original$/, '$1 저장했습니다 — 원본과 같이 보호됨'],
  [/^Saved (.+) — this copy is NOT protected$/, '$1 저장했습니다 — 이 사본은 보호되지 않습니다'],
  [/^Saved (.+) \(PDF\/A-2b(?:, (\d+) page\(s\) as pictures)?\)$/,
    (_, name, pictures) => name + ' 저장 (PDF/A-2b' + (pictures ? ', ' + pictures + '쪽은 그림으로' : '') + ')'],
  [/^Saved (.+)$/, '$1 저장했습니다'],
  [/^Opened as (.+) — not saved yet$/, '$1(으)로 열었습니다 — 아직 저장 안 됨'],
  [/^Opening (.+) — HWP files open one at a time\.$/, '$1을(를) 엽니다 — 한글 파일은 한 번에 하나씩 열립니다.'],
  [/^Opening (.+)…$/, '$1 여는 중…'],
  [/^Opened with restrictions from the author: no (.*)$/, '작성자가 제한한 문서입니다: $1 불가'],
  [/^Applying redactions to (\d+) pages?…$/, '$1쪽에 가리기를 적용하는 중…'],
  [/^Redacted (\d+) pages? \((\d+) unused objects removed\)\. Save to make it permanent\.$/,
    '$1쪽을 가렸습니다(쓰지 않는 개체 $2개 없앰). 저장하면 확정됩니다.'],
  [/^Marked (\d+) match(?:es)? — check them, then Apply$/, '$1곳을 표시했습니다 — 확인한 뒤 적용하세요'],
  // The Redact dialog's count: "<b>7 marks</b> on 2 page(s) so far."
  [/^(\d+) marks$/, '표시 $1개'],
  [/^on (\d+) page\(s\) so far\.$/, '(지금까지 $1쪽)'],
  [/^(• )?Fonts not embedded: (.+) \(pages (.+)\)\.$/, '$1들어 있지 않은 글꼴: $2 ($3쪽).'],
  [/^Exporting page (\d+) of (\d+)(.*)…$/, '$2쪽 중 $1쪽 내보내는 중$3…'],
  [/^Making the PDF — page (\d+) of (\d+)…$/, 'PDF 만드는 중 — $2쪽 중 $1쪽…'],
  [/^Preparing to print — page (\d+) of (\d+)…$/, '인쇄 준비 중 — $2쪽 중 $1쪽…'],
  [/^Preview — (\d+) pages? to print$/, '미리 보기 — $1쪽 인쇄'],
  [/^All pages \((\d+)\)$/, '모든 쪽 ($1)'],
  [/^Page \(1–(\d+)\)$/, '쪽 (1–$1)'],
  [/^Enter a page number from 1 to (\d+)\.$/, '1부터 $1 사이의 쪽 번호를 넣으세요.'],
  [/^Current page \((\d+)\)$/, '현재 쪽 ($1)'],
  [/^Selected pages \((\d+)\)$/, '선택한 쪽 ($1)'],
  [/^Couldn't prepare the pages for printing: (.*)$/, '인쇄할 쪽을 준비하지 못했습니다: $1'],
  [/^Couldn't show the preview: (.*)$/, '미리 보기를 보여 주지 못했습니다: $1'],
  [/^Recognising page (\d+) of (\d+)(.*)$/, '$2쪽 중 $1쪽 인식 중$3'],
  [/^Rendering (\d+) pages?…$/, '$1쪽 그리는 중…'],
  [/^Preparing (\d+) pages? for printing…$/, '인쇄할 $1쪽 준비 중…'],
  [/^Splitting into (\d+) files…$/, '파일 $1개로 나누는 중…'],
  [/^No text differences with (.+)$/, '$1과(와) 글자 차이가 없습니다'],
  // Lazy, so a trailing ellipsis is the message's own and not part of the name.
  [/^Comparing with (.+?)…?$/, '$1과(와) 비교 중…'],
  // The comparison's count in its bar and in its report, and the report's key to green.
  [/^(\d+) changes?$/, '변경 $1개'],
  [/^(\d+) changes?\.$/, '변경 $1개.'],
  [/^= only in (.+)\.$/, '= $1에만 있음.'],
  [/^Nothing to reduce — the file is already compact \((.+)\)\.$/, '줄일 것이 없습니다 — 이미 작은 파일입니다 ($1).'],
  [/^Reduced (.+) → (.+) \((\d+)% smaller(.*)$/, '$1 → $2로 줄였습니다 ($3% 작아짐$4'],
  [/^Picture pasted on page (\d+) — drag to place$/, '그림을 $1쪽에 붙였습니다 — 끌어서 놓으세요'],
  [/^Text pasted on page (\d+) — drag to place, double-click to edit$/, '글자를 $1쪽에 붙였습니다 — 끌어서 놓고, 두 번 눌러 고치세요'],
  [/^(Signature|Stamp) placed on page (\d+) — drag to position$/,
    (_, what, page) => (what === 'Signature' ? '서명' : '도장') + '을 ' + page + '쪽에 놓았습니다 — 끌어서 위치를 맞추세요'],
  [/^Press (.+)V to paste — this browser only allows pasting from the keyboard\.$/, '$1V를 눌러 붙이세요 — 이 브라우저는 키보드로만 붙일 수 있습니다.'],
  [/^Blocked a link of an unsupported type: (.*)$/, '지원하지 않는 종류의 링크를 막았습니다: $1'],
  [/^Author: (.*)$/, '작성자: $1'],
  [/^Signed PDF saved · PAdES B-T, timestamp (.*)$/, '서명한 PDF를 저장했습니다 · PAdES B-T, 시각 도장 $1'],
  [/^(Page numbers|Watermark|Header & footer) (removed|updated|added)$/,
    (_, kind, done) => DECO_KO[kind.toLowerCase()] + DECO_DONE_KO[done]],
  [/^No (page numbers|watermark|header & footer) to remove$/, (_, kind) => '없앨 ' + DECO_KO[kind] + '가 없습니다'],
  [/^only Latin characters are supported in (page numbers|watermark|header & footer) for now$/,
    (_, kind) => '지금은 ' + DECO_KO[kind] + '에 라틴 문자만 쓸 수 있습니다'],
  [/^This document has a watermark on (\d+) of (\d+) page\(s\)\. Change it or remove it\.$/,
    '이 문서는 $2쪽 가운데 $1쪽에 워터마크가 있습니다. 바꾸거나 없애세요.'],
  [/^Same pages as now \((\d+)\)$/, '지금과 같은 쪽 ($1)'],
  [/^(Rotated|Deleted|Moved page|Inserted|Appended|Cropped|Crop removed from|Recognised|Extract) (.*)$/,
    (_, op, rest) => PAGE_OP_KO[op] + ': ' + rest],
  [/^Korean font download failed \(HTTP (\d+)\)$/, '한글 글꼴을 받지 못했습니다 (HTTP $1)'],
  [/^Timestamp server error \(HTTP (\d+)\)$/, '시각 서버 오류 (HTTP $1)'],
  [/^Timestamp refused by server \(status (.*)$/, '시각 서버가 거절했습니다 (상태 $1'],
  [/^Page (\d+) of (\d+)$/, '$2쪽 중 $1쪽'],
  [/^Removes (\d+) pages?\.$/, '$1쪽을 지웁니다.'],
  [/^Margins come from the area you selected on page (\d+)\.$/, '여백은 $1쪽에서 고른 영역에서 왔습니다.'],
  [/^Save (.+\.(?:hwpx?|pdf))$/i, '$1 저장'],
  // Messages of the page that the list above does not cover.
  [/^Opening (.+) — Office files open one at a time\.$/, '$1을(를) 엽니다 — Office 파일은 한 번에 하나씩 열립니다.'],
  [/^At each top-level bookmark \((\d+)\)$/, '맨 위 책갈피마다 ($1)'],
  [/^Back to the slides \((\d+)\)$/, '슬라이드로 돌아가기 ($1)'],
  [/^Redaction marks on (\d+) page\(s\) are not applied yet$/, '$1쪽의 가리기 표시가 아직 적용되지 않았습니다'],
  [/^The saved file keeps your organization's protection \(Microsoft Purview(?: · (.+))?\)\.$/,
    (_, label) => '저장한 파일에는 조직의 보호(Microsoft Purview' + (label ? ' · ' + label : '') + ')가 그대로 남습니다.'],
  [/^This copy doesn't include it — use the Windows installer from (.+) \(not the portable \.exe or the Store copy\)\.$/,
    '이 판에는 들어 있지 않습니다 — $1의 Windows 설치 프로그램을 쓰세요(포터블 .exe나 Store판 말고).'],
  [/^Opened with your organization's protection(?: \((.+?)\))?(?: — signed in as (.+?))?( · read-only)?$/,
    (_, label, user, readOnly) => '조직의 보호가 걸린 문서를 열었습니다' + (label ? ' (' + label + ')' : '')
      + (user ? ' — 로그인: ' + user : '') + (readOnly ? ' · 읽기 전용' : '')],
  [/^Your organization's protection on this document doesn't allow (.+?)( \(.+\))?\.$/,
    (_, what, ext) => '조직의 보호 설정 때문에 이 문서에서는 할 수 없습니다: ' + actionKo(what) + (ext || '') + '.'],
  [/^This PDF doesn't allow (.+?)\. Enter the owner password to unlock it\.$/,
    (_, what) => '이 PDF는 다음을 허용하지 않습니다: ' + actionKo(what) + '. 권한 암호를 넣어 잠금을 푸세요.'],
  [/^(.+) doesn't allow (.+?)\. Enter its owner password to use its pages\.$/,
    (_, name, what) => name + '은(는) 다음을 허용하지 않습니다: ' + actionKo(what) + '. 쪽을 쓰려면 권한 암호를 넣으세요.'],
  [/^This PDF doesn't allow (.+?)\.$/, (_, what) => '이 PDF는 다음을 허용하지 않습니다: ' + actionKo(what) + '.'],
  // The document's subtitle: pages, selection, protection.
  [/^(\d+) pages?(?: · (\d+) selected)?(?: · 🔒 (protected|restricted))?(?: · 🔒 (.+?)( \(restricted\))?)?$/,
    (_, pages, selected, lock, label, labelRestricted) => pages + '쪽'
      + (selected ? ' · ' + selected + '쪽 선택' : '')
      + (lock ? ' · 🔒 ' + (lock === 'restricted' ? '제한됨' : '보호됨') : '')
      + (label ? ' · 🔒 ' + label + (labelRestricted ? ' (제한됨)' : '') : '')],
];
