// Translating one interface text: the exact table, the ordered patterns, sentence splitting and
// the reverse table for English.
import test from 'node:test';
import assert from 'node:assert/strict';
import { translateText, collapseText, splitSentences } from '../../web/src/lang/translate.js';
import { UI_KO, UI_EN, KO_TABLES } from '../../web/src/lang/tables.js';

const ko = (text) => translateText(text, 'ko');
const en = (text) => translateText(text, 'en');

test('exact entries, including the ones whose Korean is fixed by the product', () => {
  const CASES = [
    ['Select', '선택'], ['Pen', '펜'], ['Text', '글상자'], ['Highlight', '형광펜'], ['Pages', '쪽'],
    ['Bookmarks', '책갈피'], ['Comments', '주석'], ['Save', '저장'], ['Undo', '되돌리기'], ['Copy', '복사'],
    ['Paste', '붙이기'], ['Cancel', '취소'], ['OK', '확인'], ['Close', '닫기'], ['Apply', '적용'],
    ['Delete', '지우기'], ['Yes', '예'], ['No', '아니요'], ['Top left', '왼쪽 위'], ['Bottom right', '오른쪽 아래'],
    ['Undone', '되돌렸습니다'], ['No results', '결과 없음'], ['Open link?', '링크를 열까요?'],
    ['Form cleared', '양식을 지웠습니다'],
    ["Couldn't read this PDF — it may be encrypted or damaged.", '이 PDF를 읽을 수 없습니다 — 암호가 걸렸거나 손상됐을 수 있습니다.'],
    ["Signature locked — it can't be moved or copied", '서명이 잠겼습니다 — 옮기거나 복사할 수 없습니다'],
    ['Owner password needed', '권한 암호 필요'], ['Restricted by the author', '작성자가 제한함'],
    ['Unlocked — all actions are allowed', '잠금 해제됨 — 모든 동작 허용'],
    ['Loading the Korean font…', '한글 글꼴을 불러오는 중…'], ['Tarvo sample', '타르보 예시'],
    ['Pages print as they look now, including annotations and watermarks.', '주석과 워터마크를 포함해 지금 보이는 대로 인쇄합니다.'],
    ['E-mail', '이메일'], ['Korean + English', '한국어 + English'],
  ];
  for (const [text, want] of CASES) assert.equal(ko(text), want, text);
});

test('fragments with an empty Korean text are translations, not misses', () => {
  assert.equal(ko('Save a copy of'), '');
  assert.equal(ko(' Every '), '  ');
  assert.equal(en('Save a copy of'), null);
});

test('whitespace: looked up collapsed, given back around the translation', () => {
  assert.equal(ko('  Zoom\n   in\t'), '  확대\t');
  assert.equal(ko('\n Cancel'), '\n 취소');
  assert.equal(ko('   '), null);
  assert.equal(ko(''), null);
  assert.equal(collapseText(' a \n\t b  '), 'a b');
});

test('every pattern, in order, on a message built from pieces', () => {
  const CASES = [
    ['3 pages', '3쪽'], ['1 page', '1쪽'],
    ['Comments·4', '주석·4'],
    ['12 pages · 3 selected', '12쪽 · 3쪽 선택'],
    ['Page 3', '3쪽'],
    ['2 page(s) selected', '2쪽 선택됨'],
    ['HWPX · 5 pages', 'HWPX · 5쪽'], ['HWP · 1 page', 'HWP · 1쪽'],
    ["Couldn't open a.pdf: bad\nxref", 'a.pdf을(를) 열지 못했습니다: bad xref'],
    ["Couldn't open: no such file", '열지 못했습니다: no such file'],
    ['Compare failed: x', '비교에 실패했습니다: x'], ['Export failed: x', '내보내기에 실패했습니다: x'],
    ['Extract failed: x', '따로 저장에 실패했습니다: x'], ['OCR failed: x', 'OCR에 실패했습니다: x'],
    ['PDF/A failed: x', 'PDF/A에 실패했습니다: x'], ['Redaction failed: x', '가리기에 실패했습니다: x'],
    ['Split failed: x', '나누기에 실패했습니다: x'], ['Text extraction failed: x', '글자 추출에 실패했습니다: x'],
    ['Signing failed: Wrong passphrase or unsupported .p12.', '서명에 실패했습니다: Wrong passphrase or unsupported .p12.'],
    ['Operation failed: x', '작업에 실패했습니다: x'],
    ['Save failed: disk full', '저장하지 못했습니다: disk full'],
    ["Couldn't make the PDF: x", 'PDF를 만들지 못했습니다: x'],
    ["Couldn't reduce: x", '줄이지 못했습니다: x'],
    ["Couldn't share: x", '공유하지 못했습니다: x'],
    ["Couldn't reopen the HWP editor: x", '한글 편집기를 다시 열지 못했습니다: x'],
    ['Saved a.pdf (PDF/A-2b)', 'a.pdf 저장 (PDF/A-2b)'],
    ['Saved a.pdf (PDF/A-2b, 2 page(s) as pictures)', 'a.pdf 저장 (PDF/A-2b, 2쪽은 그림으로)'],
    ['Saved report.pdf', 'report.pdf 저장했습니다'],
    ['Opened as a.pdf — not saved yet', 'a.pdf(으)로 열었습니다 — 아직 저장 안 됨'],
    ['Opening a.hwp — HWP files open one at a time.', 'a.hwp을(를) 엽니다 — 한글 파일은 한 번에 하나씩 열립니다.'],
    ['Opening a.docx…', 'a.docx 여는 중…'],
    ['Opened with restrictions from the author: no printing, copying', '작성자가 제한한 문서입니다: printing, copying 불가'],
    ['Applying redactions to 2 pages…', '2쪽에 가리기를 적용하는 중…'],
    ['Redacted 1 page (7 unused objects removed). Save to make it permanent.', '1쪽을 가렸습니다(쓰지 않는 개체 7개 없앰). 저장하면 확정됩니다.'],
    ['Marked 1 match — check them, then Apply', '1곳을 표시했습니다 — 확인한 뒤 적용하세요'],
    ['Marked 5 matches — check them, then Apply', '5곳을 표시했습니다 — 확인한 뒤 적용하세요'],
    ['Exporting page 2 of 9 (pictures)…', '9쪽 중 2쪽 내보내는 중 (pictures)…'],
    ['Making the PDF — page 1 of 4…', 'PDF 만드는 중 — 4쪽 중 1쪽…'],
    ['Preparing to print — page 3 of 4…', '인쇄 준비 중 — 4쪽 중 3쪽…'],
    ['Preview — 2 pages to print', '미리 보기 — 2쪽 인쇄'],
    ['All pages (12)', '모든 쪽 (12)'],
    ['Page (1–12)', '쪽 (1–12)'],
    ['Enter a page number from 1 to 12.', '1부터 12 사이의 쪽 번호를 넣으세요.'],
    ['Current page (3)', '현재 쪽 (3)'],
    ['Selected pages (2)', '선택한 쪽 (2)'],
    ["Couldn't prepare the pages for printing: x", '인쇄할 쪽을 준비하지 못했습니다: x'],
    ["Couldn't show the preview: x", '미리 보기를 보여 주지 못했습니다: x'],
    ['Recognising page 2 of 5 (kor+eng)', '5쪽 중 2쪽 인식 중 (kor+eng)'],
    ['Rendering 3 pages…', '3쪽 그리는 중…'],
    ['Preparing 1 page for printing…', '인쇄할 1쪽 준비 중…'],
    ['Splitting into 4 files…', '파일 4개로 나누는 중…'],
    ['No text differences with b.pdf', 'b.pdf과(와) 글자 차이가 없습니다'],
    ['Nothing to reduce — the file is already compact (2 MB).', '줄일 것이 없습니다 — 이미 작은 파일입니다 (2 MB).'],
    ['Reduced 9 MB → 2 MB (78% smaller)', '9 MB → 2 MB로 줄였습니다 (78% 작아짐)'],
    ['Picture pasted on page 2 — drag to place', '그림을 2쪽에 붙였습니다 — 끌어서 놓으세요'],
    ['Text pasted on page 2 — drag to place, double-click to edit', '글자를 2쪽에 붙였습니다 — 끌어서 놓고, 두 번 눌러 고치세요'],
    ['Signature placed on page 3 — drag to position', '서명을 3쪽에 놓았습니다 — 끌어서 위치를 맞추세요'],
    ['Stamp placed on page 1 — drag to position', '도장을 1쪽에 놓았습니다 — 끌어서 위치를 맞추세요'],
    ['Press Ctrl+V to paste — this browser only allows pasting from the keyboard.', 'Ctrl+V를 눌러 붙이세요 — 이 브라우저는 키보드로만 붙일 수 있습니다.'],
    ['Blocked a link of an unsupported type: javascript:', '지원하지 않는 종류의 링크를 막았습니다: javascript:'],
    ['Author: Kim', '작성자: Kim'],
    ['Signed PDF saved · PAdES B-T, timestamp 12:00', '서명한 PDF를 저장했습니다 · PAdES B-T, 시각 도장 12:00'],
    ['Page numbers removed', '쪽 번호를 없앴습니다'], ['Watermark updated', '워터마크를 바꿨습니다'],
    ['Header & footer added', '머리말·꼬리말를 넣었습니다'],
    ['No watermark to remove', '없앨 워터마크가 없습니다'], ['No header & footer to remove', '없앨 머리말·꼬리말가 없습니다'],
    ['Rotated 3 pages', '돌렸습니다: 3 pages'], ['Moved page 2', '쪽을 옮겼습니다: 2'],
    ['Crop removed from 1 page', '자르기를 없앴습니다: 1 page'], ['Extract 2 pages', '따로 저장: 2 pages'],
    ['Korean font download failed (HTTP 404)', '한글 글꼴을 받지 못했습니다 (HTTP 404)'],
    ['Timestamp server error (HTTP 500)', '시각 서버 오류 (HTTP 500)'],
    ['Timestamp refused by server (status 2)', '시각 서버가 거절했습니다 (상태 2)'],
    ['Page 2 of 7', '7쪽 중 2쪽'],
    ['Removes 3 pages.', '3쪽을 지웁니다.'],
    ['Margins come from the area you selected on page 4.', '여백은 4쪽에서 고른 영역에서 왔습니다.'],
    ['Save Report.HWPX', 'Report.HWPX 저장'], ['Save a.pdf', 'a.pdf 저장'],
  ];
  for (const [text, want] of CASES) assert.equal(ko(text), want, text);
});

test("the page's other built messages, including the ones that extend \"Saved …\"", () => {
  const CASES = [
    ['3 pages  ·  2 selected  ·  🔒 restricted', '3쪽 · 2쪽 선택 · 🔒 제한됨'],
    ['7 pages · 🔒 protected', '7쪽 · 🔒 보호됨'],
    ['1 page · 🔒 Confidential (restricted)', '1쪽 · 🔒 Confidential (제한됨)'],
    ['Opening a.docx — Office files open one at a time.', 'a.docx을(를) 엽니다 — Office 파일은 한 번에 하나씩 열립니다.'],
    ['At each top-level bookmark (4)', '맨 위 책갈피마다 (4)'],
    ['Back to the slides (2)', '슬라이드로 돌아가기 (2)'],
    ['Redaction marks on 2 page(s) are not applied yet', '2쪽의 가리기 표시가 아직 적용되지 않았습니다'],
    ["The saved file keeps your organization's protection (Microsoft Purview · Secret).", '저장한 파일에는 조직의 보호(Microsoft Purview · Secret)가 그대로 남습니다.'],
    ['Saved a.pdf — protected like the original', 'a.pdf 저장했습니다 — 원본과 같이 보호됨'],
    ['Saved a.pdf — this copy is NOT protected', 'a.pdf 저장했습니다 — 이 사본은 보호되지 않습니다'],
    ["Opened with your organization's protection (Secret) — signed in as kim@x.kr · read-only",
      '조직의 보호가 걸린 문서를 열었습니다 (Secret) — 로그인: kim@x.kr · 읽기 전용'],
    ["Your organization's protection on this document doesn't allow exporting an unprotected copy (.docx).",
      '조직의 보호 설정 때문에 이 문서에서는 할 수 없습니다: 보호 없는 사본 내보내기 (.docx).'],
    ["This PDF doesn't allow printing. Enter the owner password to unlock it.", '이 PDF는 다음을 허용하지 않습니다: 인쇄. 권한 암호를 넣어 잠금을 푸세요.'],
    ["a.pdf doesn't allow inserting, deleting or rotating pages. Enter its owner password to use its pages.",
      'a.pdf은(는) 다음을 허용하지 않습니다: 쪽 넣기·지우기·돌리기. 쪽을 쓰려면 권한 암호를 넣으세요.'],
    ["This PDF doesn't allow filling in forms.", '이 PDF는 다음을 허용하지 않습니다: 양식 채우기.'],
  ];
  for (const [text, want] of CASES) assert.equal(ko(text), want, text);
});

test('a name that ends in an ellipsis-free comparison is not given a second ellipsis', () => {
  assert.equal(ko('Comparing with b.pdf…'), 'b.pdf과(와) 비교 중…');
  assert.equal(ko('Comparing with b.pdf'), 'b.pdf과(와) 비교 중…');
  assert.equal(ko('Comparing with a…b.pdf…'), 'a…b.pdf과(와) 비교 중…');
});

test('the exact table comes before the patterns', () => {
  // "Extract text" would match the page-operation pattern ("Extract …").
  assert.equal(ko('Extract text'), '글자 추출');
  assert.equal(ko('Inserted a blank page'), '빈 쪽을 넣었습니다');
});

test('a text of several sentences is translated sentence by sentence, or not at all', () => {
  assert.equal(ko('Annotations are flattened first; you can undo. Cancel'), '주석은 먼저 쪽에 합쳐집니다. 되돌릴 수 있습니다. 취소');
  assert.equal(ko('Removes 2 pages. Annotations are flattened first; you can undo.'),
    '2쪽을 지웁니다. 주석은 먼저 쪽에 합쳐집니다. 되돌릴 수 있습니다.');
  assert.equal(ko('Metadata embedded in the PDF.  Edits apply to the working document; save to keep them.'),
    'PDF에 들어 있는 메타데이터입니다. 고친 내용은 작업 중인 문서에 적용됩니다. 남기려면 저장하세요.');
  // One sentence without an entry: the whole text stays English.
  assert.equal(ko('Metadata embedded in the PDF. Something nobody wrote down.'), null);
  // Breaks after ". ! ? : )" and only before a capital, "(", a quotation mark; so "e.g. six"
  // and a closing quotation mark followed by more text do not break.
  assert.deepEqual(splitSentences('One. Two! (Three) “Four” "Five" e.g. six: Seven? “Eight.”'),
    ['One.', 'Two!', '(Three)', '“Four” "Five" e.g. six:', 'Seven?', '“Eight.”']);
});

test('untranslatable texts stay as they are', () => {
  for (const text of ['Nothing like this exists', 'report.pdf', '42', 'Pagez 3']) assert.equal(ko(text), null, text);
});

test('English shows English: only the texts written in Korean are turned back', () => {
  assert.equal(en('Cancel'), null);
  assert.equal(en('Saved report.pdf'), null);
  assert.equal(en('전화번호'), 'Phone number');
  assert.equal(en(' 한국어 + English '), ' Korean + English ');
  assert.equal(en('HWPX — 한글 문서 (.hwpx)'), 'HWPX — Hangul document (.hwpx)');
  assert.equal(en('E-mail'), 'E-mail');
  // A Korean text the reverse table does not know stays Korean.
  assert.equal(en('저장'), null);
  // The Korean forms written in the tables are not turned back by them.
  assert.equal(ko('전화번호'), null);
});

test('the tables: keys collapsed, values text, no key given two different Korean forms', () => {
  const seen = new Map();
  for (const [file, table] of Object.entries(KO_TABLES)) {
    for (const [key, value] of Object.entries(table)) {
      assert.equal(key, collapseText(key), `ko/${file}: the key ${JSON.stringify(key)} must be written collapsed`);
      assert.equal(typeof value, 'string', `ko/${file}: ${JSON.stringify(key)}`);
      if (seen.has(key) && seen.get(key).value !== value) {
        assert.fail(`${JSON.stringify(key)} is in ko/${seen.get(key).file} and ko/${file} with different Korean`);
      }
      seen.set(key, { file, value });
    }
  }
  assert.equal(Object.keys(UI_KO).length, seen.size);
  for (const key of Object.keys(UI_EN)) assert.equal(key, collapseText(key));
});
