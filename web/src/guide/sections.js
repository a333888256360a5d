// The guide's sections, written in both languages. A section's body is built with helpers that
// pick the interface language (`t`), write a menu path in the menus' own words (`m`) and show a
// shortcut as key caps (`k`), so the guide always names the menus and keys the page really has.
// Texts are trusted HTML of this module; nothing from outside is put into them.

/** The guide's sections in order: id, title and button label in both languages, body. */
export const GUIDE_SECTIONS = [
  {
    id: 'g-start',
    title: { en: '1. Open and save', ko: '1. 열기와 저장' },
    button: { en: 'Start', ko: '시작' },
    body: (g) => [
      g.t({
        en: `Open a PDF, pictures, an HWP/HWPX document or a Word, Excel or PowerPoint file with ${g.m('File', 'open')} (${g.k('CmdOrCtrl+O')}), or drop the files on the page. Pictures become a new PDF with one page each. A PDF with a password asks for it before it opens; HWP and HWPX documents open in the HWP editor (section 8).`,
        ko: `${g.m('File', 'open')}(${g.k('CmdOrCtrl+O')})로 PDF, 그림, HWP/HWPX 문서, Word·Excel·PowerPoint 파일을 열거나 파일을 화면에 끌어다 놓으세요. 그림은 한 장이 한 쪽인 새 PDF가 됩니다. 암호가 걸린 PDF는 열기 전에 암호를 묻습니다. HWP·HWPX 문서는 한글 편집기에서 열립니다(8장).`,
      }),
      g.t({
        en: `In the desktop app every document has its own tab in the title bar. Files you double-click open as tabs of the window you used last; an empty tab is used first. Click a tab to switch to it, drag it along the strip to reorder, and close it with its ×. Drag a tab out of the strip to give it a new window, or onto another Tarvo window to move it there; ${g.m('File', 'tabToWin')} does the same from the menu. ${g.m('View', 'syncScroll')} scrolls the other windows along with this one. ${g.m('File', 'newTab')} (${g.k('CmdOrCtrl+T')}), ${g.m('File', 'closeTab')} (${g.k('CmdOrCtrl+W')}), the next and previous tab with ${g.k('Ctrl+Tab')} and ${g.k('Ctrl+Shift+Tab')}, ${g.m('File', 'newWin')} (${g.k('CmdOrCtrl+N')}). Closing a tab or window whose document has unsaved changes asks first. To open PDFs with Tarvo by double-clicking, choose it as the default app for PDF files in your desktop's settings.`,
        ko: `데스크톱 앱에서는 문서마다 제목 표시줄에 탭이 하나씩 생깁니다. 두 번 눌러 연 파일은 마지막에 쓴 창의 탭으로 열리며, 빈 탭이 있으면 먼저 씁니다. 탭을 눌러 옮겨 가고, 탭 줄을 따라 끌어 순서를 바꾸고, ×로 닫습니다. 탭을 줄 밖으로 끌어 내면 새 창이 되고, 다른 타르보 창 위에 놓으면 그 창으로 옮겨집니다. ${g.m('File', 'tabToWin')}도 같은 일을 합니다. ${g.m('View', 'syncScroll')}을 켜면 다른 창이 이 창과 함께 스크롤됩니다. ${g.m('File', 'newTab')}(${g.k('CmdOrCtrl+T')}), ${g.m('File', 'closeTab')}(${g.k('CmdOrCtrl+W')}), 다음·이전 탭은 ${g.k('Ctrl+Tab')}·${g.k('Ctrl+Shift+Tab')}, ${g.m('File', 'newWin')}(${g.k('CmdOrCtrl+N')}). 저장하지 않은 변경이 있는 탭이나 창을 닫으면 먼저 묻습니다. PDF를 두 번 눌러 타르보로 열려면 데스크톱 설정에서 PDF 파일의 기본 앱으로 타르보를 고르세요.`,
      }),
      g.t({
        en: `${g.m('File', 'save')} (${g.k('CmdOrCtrl+S')}) saves a copy under a new name or replaces the file you opened; ${g.m('File', 'saveAs')} (${g.k('Shift+CmdOrCtrl+S')}) always asks for a name. Comments are saved as standard PDF comments that other PDF programs show and edit; tick "Flatten comments into the pages" in the Save dialog to make them part of the pages instead. ${g.m('Edit', 'undo')} (${g.k('CmdOrCtrl+Z')}) takes back your changes one by one.`,
        ko: `${g.m('File', 'save')}(${g.k('CmdOrCtrl+S')})는 새 이름으로 사본을 저장하거나 연 파일을 덮어씁니다. ${g.m('File', 'saveAs')}(${g.k('Shift+CmdOrCtrl+S')})는 늘 이름을 묻습니다. 주석은 다른 PDF 프로그램에서도 보이고 고칠 수 있는 표준 PDF 주석으로 저장됩니다. 쪽에 합치려면 저장 창에서 "주석을 쪽에 합치기"를 고르세요. ${g.m('Edit', 'undo')}(${g.k('CmdOrCtrl+Z')})는 바꾼 것을 하나씩 되돌립니다.`,
      }),
      g.t({
        en: `The tabs under the title bar hold the ribbon's buttons; click the open tab again to fold the ribbon away, or choose classic menus in ${g.m('View', '@style')}. On a narrow window the ribbon opens over the page when you click a tab.`,
        ko: `제목 표시줄 아래의 탭마다 리본 단추가 있습니다. 열린 탭을 한 번 더 누르면 리본이 접히고, ${g.m('View', '@style')}에서 클래식 메뉴로 바꿀 수 있습니다. 창이 좁으면 탭을 누를 때 리본이 화면 위에 열립니다.`,
      }),
      g.t({
        en: `${g.m('AI', 'aiChat')} opens a chat about the open document, with quick actions that summarize or translate it. It works with your own Claude API key: enter it under ${g.m('AI', 'aiSettings')} and agree to sending documents to the AI provider. Until then nothing is sent anywhere.`,
        ko: `${g.m('AI', 'aiChat')}은 연 문서에 대해 묻고 답하는 대화 창이며, 요약과 번역을 바로 시키는 단추도 있습니다. 내 Claude API 키로 동작합니다. ${g.m('AI', 'aiSettings')}에 키를 넣고 문서를 AI 제공자에게 보내는 데 동의하세요. 그 전에는 아무것도 보내지 않습니다.`,
      }),
    ],
  },
  {
    id: 'g-view',
    title: { en: '2. View and find', ko: '2. 보기와 찾기' },
    button: { en: 'View', ko: '보기' },
    body: (g) => [
      g.t({
        en: `The ${g.m('View')} menu shows the pages one after another (${g.m('View', 'vCont')}), one at a time, two side by side or two with the cover alone. ${g.m('View', 'fitPage')} (${g.k('CmdOrCtrl+0')}), ${g.m('View', 'fitWidth')} (${g.k('CmdOrCtrl+2')}), ${g.m('View', 'actual')} (${g.k('CmdOrCtrl+1')}), ${g.m('View', 'zIn')} (${g.k('CmdOrCtrl+=')}) and ${g.m('View', 'zOut')} (${g.k('CmdOrCtrl+-')}) set the zoom; the bar at the bottom of the pages does the same.`,
        ko: `${g.m('View')} 메뉴에서 쪽을 이어서(${g.m('View', 'vCont')}), 한 쪽씩, 두 쪽씩, 표지를 따로 둔 두 쪽씩 볼 수 있습니다. ${g.m('View', 'fitPage')}(${g.k('CmdOrCtrl+0')}), ${g.m('View', 'fitWidth')}(${g.k('CmdOrCtrl+2')}), ${g.m('View', 'actual')}(${g.k('CmdOrCtrl+1')}), ${g.m('View', 'zIn')}(${g.k('CmdOrCtrl+=')}), ${g.m('View', 'zOut')}(${g.k('CmdOrCtrl+-')})로 배율을 바꿉니다. 쪽 아래의 막대도 같은 일을 합니다.`,
      }),
      g.t({
        en: `${g.mod()} with the mouse wheel, or a pinch on the trackpad, zooms around the pointer; + and − alone zoom too. Hold Space and drag, or drag with the middle button, to move the page like a hand.`,
        ko: `${g.mod()}를 누른 채 마우스 휠을 돌리거나 트랙패드를 오므리고 벌리면 마우스 위치를 기준으로 확대·축소합니다. +와 −만 눌러도 됩니다. Space를 누른 채 끌거나 가운데 단추로 끌면 손으로 밀듯이 화면을 옮깁니다.`,
      }),
      g.t({
        en: `The rail on the left shows the page thumbnails, the bookmarks and the comments; ${g.m('View', 'navPane')} (${g.k('F4')}) shows or hides it. ${g.m('Edit', 'find')} (${g.k('CmdOrCtrl+F')}) finds text, Korean included; Enter and ${g.k('F3')} go to the next match, ${g.k('Shift+F3')} to the previous one. ${g.m('File', 'print')} (${g.k('CmdOrCtrl+P')}) prints the pages as you see them, with their comments.`,
        ko: `왼쪽 막대에는 쪽 미리 보기, 책갈피, 주석이 있습니다. ${g.m('View', 'navPane')}(${g.k('F4')})으로 보이거나 숨깁니다. ${g.m('Edit', 'find')}(${g.k('CmdOrCtrl+F')})로 한글을 포함한 글자를 찾습니다. Enter와 ${g.k('F3')}은 다음, ${g.k('Shift+F3')}은 이전 결과로 갑니다. ${g.m('File', 'print')}(${g.k('CmdOrCtrl+P')})는 보이는 그대로 주석과 함께 인쇄합니다.`,
      }),
    ],
  },
  {
    id: 'g-page',
    title: { en: '3. Arrange pages', ko: '3. 쪽 정리' },
    button: { en: 'Pages', ko: '쪽 정리' },
    body: (g) => [
      g.t({
        en: `Drag the thumbnails to put pages in a new order. Click a thumbnail to select its page; Shift-click selects a run of pages and ${g.mod()}-click adds or removes one. ${g.m('Edit', 'range')} selects pages by typing a range such as 1-3, 7.`,
        ko: `미리 보기를 끌어 쪽 순서를 바꿉니다. 미리 보기를 누르면 그 쪽이 선택되고, Shift를 누른 채 누르면 이어진 쪽들이, ${g.mod()}를 누른 채 누르면 한 쪽씩 더하거나 뺍니다. ${g.m('Edit', 'range')}에서 1-3, 7처럼 범위를 입력해 고를 수도 있습니다.`,
      }),
      g.t({
        en: `The ${g.m('Page')} menu works on the selected pages, or on the current page when none is selected: rotate, move up or down, insert a blank page or other files, save pages as a new PDF (${g.m('Page', 'extract')}), split the document, delete, crop, and add page numbers, a watermark or a header and footer with Bates numbers. ${g.m('File', 'merge')} adds files at the end; ${g.m('File', 'pageImages')} saves pages as pictures.`,
        ko: `${g.m('Page')} 메뉴는 선택한 쪽에, 선택한 쪽이 없으면 현재 쪽에 적용됩니다. 돌리기, 위아래로 옮기기, 빈 쪽이나 다른 파일 넣기, 쪽을 새 PDF로 저장하기(${g.m('Page', 'extract')}), 문서 나누기, 지우기, 자르기, 그리고 쪽 번호·워터마크·Bates 번호가 든 머리말과 꼬리말 넣기가 있습니다. ${g.m('File', 'merge')}는 파일을 끝에 이어 붙이고, ${g.m('File', 'pageImages')}는 쪽을 그림으로 저장합니다.`,
      }),
    ],
  },
  {
    id: 'g-comment',
    title: { en: '4. Comments', ko: '4. 주석' },
    button: { en: 'Comments', ko: '주석' },
    body: (g) => [
      g.t({
        en: `The ${g.m('Comment')} menu holds the tools: ${g.m('Comment', 'tSelect')} (${g.k('V')}), ${g.m('Comment', 'tPen')} (${g.k('P')}), ${g.m('Comment', 'tText')} (${g.k('T')}), ${g.m('Comment', 'tHighlight')} (${g.k('H')}), underline (${g.k('U')}) and strike out (${g.k('K')}) text, ${g.m('Comment', 'tMarker')} (${g.k('M')}), ${g.m('Comment', 'tNote')} (${g.k('N')}), and the shapes (${g.k('R')}, ${g.k('O')}, ${g.k('L')}, ${g.k('A')}).`,
        ko: `${g.m('Comment')} 메뉴에 도구가 있습니다. ${g.m('Comment', 'tSelect')}(${g.k('V')}), ${g.m('Comment', 'tPen')}(${g.k('P')}), ${g.m('Comment', 'tText')}(${g.k('T')}), ${g.m('Comment', 'tHighlight')}(${g.k('H')}), 글자 밑줄(${g.k('U')})과 취소선(${g.k('K')}), ${g.m('Comment', 'tMarker')}(${g.k('M')}), ${g.m('Comment', 'tNote')}(${g.k('N')}), 그리고 도형(${g.k('R')}, ${g.k('O')}, ${g.k('L')}, ${g.k('A')}).`,
      }),
      g.t({
        en: `With the Select tool, drag a comment to move it, drag its handles to resize it, and press Delete to remove it. The ribbon sets the colour and the line width. ${g.m('Comment', 'commentsPanel')} lists every comment by page.`,
        ko: `선택 도구로 주석을 끌어 옮기고, 손잡이를 끌어 크기를 바꾸고, Delete로 지웁니다. 색과 선 굵기는 리본에서 고릅니다. ${g.m('Comment', 'commentsPanel')}에 모든 주석이 쪽별로 있습니다.`,
      }),
      g.t({
        en: `${g.m('Edit', 'editText')} covers a line of text and writes your new text over it. The covered text stays in the file underneath; to remove text for good, use redaction (section 6).`,
        ko: `${g.m('Edit', 'editText')}는 글자 줄을 덮고 그 위에 새 글자를 씁니다. 덮인 글자는 파일 안에 그대로 남습니다. 글자를 완전히 없애려면 가리기를 쓰세요(6장).`,
      }),
    ],
  },
  {
    id: 'g-form',
    title: { en: '5. Forms and signing', ko: '5. 양식과 서명' },
    button: { en: 'Forms & signing', ko: '양식·서명' },
    body: (g) => [
      g.t({
        en: `Type into a form's fields on the page; ${g.m('Sign', 'formHi')} shows where they are. The values are saved in the fields, or become plain page content when you tick "Flatten form fields" in the Save dialog.`,
        ko: `양식 칸에 바로 입력하세요. ${g.m('Sign', 'formHi')}을 켜면 칸이 어디 있는지 보입니다. 값은 칸에 저장되며, 저장 창에서 "양식 칸 평면화"를 고르면 일반 쪽 내용이 됩니다.`,
      }),
      g.t({
        en: `${g.m('Sign', 'sign')} draws a signature, or imports a picture of one with its white background removed; it lands on the current page, ready to drag into place.`,
        ko: `${g.m('Sign', 'sign')}로 서명을 그리거나 서명 그림을 가져옵니다(흰 배경은 없앱니다). 서명은 현재 쪽에 놓이고, 끌어서 자리를 맞추면 됩니다.`,
      }),
      g.t({
        en: `${g.m('Sign', 'certify')} signs the PDF digitally (PAdES) with your certificate (.p12 or .pfx); the certificate never leaves this device. Several people sign in turn, each signing the copy the one before saved. ${g.m('Sign', 'sigPanel')} checks the signatures of the open PDF.`,
        ko: `${g.m('Sign', 'certify')}은 내 인증서(.p12, .pfx)로 PDF에 디지털 서명(PAdES)을 합니다. 인증서는 이 기기 밖으로 나가지 않습니다. 여러 사람이 차례로 서명할 때는 앞사람이 저장한 사본에 다음 사람이 서명합니다. ${g.m('Sign', 'sigPanel')}에서 연 PDF의 서명을 확인합니다.`,
      }),
    ],
  },
  {
    id: 'g-secure',
    title: { en: '6. Security', ko: '6. 보안' },
    button: { en: 'Security', ko: '보안' },
    body: (g) => [
      g.t({
        en: `${g.m('File', 'protect')} sets a password to open the file and the actions it allows; the protection (AES-256) is applied when you save.`,
        ko: `${g.m('File', 'protect')}에서 파일을 여는 암호와 허용할 동작을 정합니다. 보호(AES-256)는 저장할 때 적용됩니다.`,
      }),
      g.t({
        en: `${g.m('Comment', 'redact')} removes content for good: find and mark words, or mark every resident registration number, phone number or e-mail address at once, check the red boxes, apply, then save.`,
        ko: `${g.m('Comment', 'redact')}는 내용을 완전히 없앱니다. 낱말을 찾아 표시하거나 주민등록번호, 전화번호, 이메일 주소를 한꺼번에 표시하고, 빨간 상자를 확인한 뒤 적용하고 저장하세요.`,
      }),
      g.t({
        en: `${g.m('File', 'compress')} makes large pictures smaller; ${g.m('File', 'pdfa')} saves a copy for long-term archiving.`,
        ko: `${g.m('File', 'compress')}는 큰 그림을 줄이고, ${g.m('File', 'pdfa')}는 오래 보존할 사본을 저장합니다.`,
      }),
    ],
  },
  {
    id: 'g-convert',
    title: { en: '7. Convert and OCR', ko: '7. 변환과 OCR' },
    button: { en: 'Convert & OCR', ko: '변환·OCR' },
    body: (g) => [
      g.t({
        en: `${g.m('File', 'export')} makes a Word, Excel or PowerPoint file: the text stays text you can edit; pictures, charts and shapes come across as pictures. ${g.m('File', 'text')} saves the plain text.`,
        ko: `${g.m('File', 'export')}는 Word, Excel, PowerPoint 파일을 만듭니다. 글자는 고칠 수 있는 글자로 남고, 그림·차트·도형은 그림으로 들어갑니다. ${g.m('File', 'text')}는 글자만 저장합니다.`,
      }),
      g.t({
        en: `${g.m('File', 'ocr')} turns scanned pages into searchable text in Korean and English; the language data is downloaded the first time. ${g.m('File', 'compare')} shows what changed between two versions of a document.`,
        ko: `${g.m('File', 'ocr')}은 스캔한 쪽을 찾을 수 있는 한글·영어 글자로 바꿉니다. 언어 데이터는 처음 한 번 받습니다. ${g.m('File', 'compare')}는 두 판의 문서에서 바뀐 곳을 보여 줍니다.`,
      }),
    ],
  },
  {
    id: 'g-hwp',
    title: { en: '8. HWP / HWPX (Hangul) documents', ko: '8. 한글(HWP·HWPX) 문서' },
    button: { en: 'HWP documents', ko: '한글 문서' },
    body: (g) => [
      g.t({
        en: 'HWP and HWPX documents open in the built-in HWP editor; its own menus take the place of the PDF menus. Switching the language reloads the editor: the document and its unsaved changes stay, the undo history starts over.',
        ko: 'HWP·HWPX 문서는 내장 한글 편집기에서 열리며, 편집기의 메뉴가 PDF 메뉴 자리에 나타납니다. 언어를 바꾸면 편집기를 다시 엽니다. 문서와 저장하지 않은 변경은 그대로이고, 되돌리기 기록은 새로 시작합니다.',
      }),
      g.t({
        en: `${g.m('File', 'save')} saves as HWPX (the default), PDF or HWP; a "●" before the name means there are unsaved changes. ${g.m('File', 'hwpPdf')} makes a vector PDF with real text, with this computer's fonts in it when they are installed and Nanum fonts otherwise (fonts whose licence forbids embedding are left out). Printing goes through a PDF, with a preview.`,
        ko: `${g.m('File', 'save')}는 HWPX(기본), PDF, HWP로 저장합니다. 이름 앞의 "●"는 저장하지 않은 변경이 있다는 뜻입니다. ${g.m('File', 'hwpPdf')}는 실제 글자가 든 벡터 PDF를 만들며, 이 컴퓨터에 설치된 글꼴을 넣고 없으면 나눔 글꼴을 씁니다(넣기를 금지한 글꼴은 빠집니다). 인쇄는 미리 보기가 있는 PDF를 거칩니다.`,
      }),
      g.t({
        en: `${g.m('File', 'hwpWork')} turns the document into a PDF for the PDF tools; ${g.m('File', 'hwpClose')} closes it. The editor may download web fonts it needs.`,
        ko: `${g.m('File', 'hwpWork')}은 문서를 PDF로 바꿔 PDF 도구를 쓸 수 있게 합니다. ${g.m('File', 'hwpClose')}로 닫습니다. 편집기는 필요한 웹 글꼴을 받을 수 있습니다.`,
      }),
    ],
  },
  {
    id: 'g-keys',
    title: { en: '9. Keyboard shortcuts', ko: '9. 단축키' },
    button: { en: 'Shortcuts', ko: '단축키' },
    body: (g) => [g.shortcuts()],
  },
  {
    id: 'g-mobile',
    title: { en: '10. Phone and desktop', ko: '10. 휴대폰과 데스크톱' },
    button: { en: 'Phone & desktop', ko: '휴대폰·데스크톱' },
    body: (g) => [
      g.t({
        en: "On a phone, open Tarvo's web site and add it to the home screen: it then works offline after the first visit, saves through the share sheet, and its bars scroll sideways.",
        ko: '휴대폰에서는 타르보 웹 사이트를 열어 홈 화면에 추가하세요. 처음 방문한 뒤에는 오프라인에서도 동작하고, 공유 시트로 저장하며, 막대는 옆으로 밀어 봅니다.',
      }),
      g.t({
        en: `The desktop app uses the system's menus and dialogs and works offline, except OCR (its language data) and the AI assistant. It checks for updates when it starts; ${g.m('Help', 'update')} checks now.`,
        ko: `데스크톱 앱은 시스템의 메뉴와 대화 상자를 쓰고, OCR(언어 데이터)과 AI 도우미를 빼면 오프라인에서 동작합니다. 시작할 때 업데이트를 확인하며, ${g.m('Help', 'update')}으로 바로 확인할 수 있습니다.`,
      }),
    ],
  },
];

/** The guide's title and lead, and its Close button. */
export const GUIDE_TEXT = {
  title: { en: 'Using Tarvo', ko: '타르보 사용 안내' },
  lead: {
    en: 'Files are processed on this device only and never uploaded. Change the language in <b>View ▸ Language</b>.',
    ko: '파일은 이 기기 안에서만 처리되고 서버로 올라가지 않습니다. 언어는 <b>보기 ▸ 언어 (Language)</b>에서 바꿉니다.',
  },
  close: { en: 'Close', ko: '닫기' },
};
