// Korean of exporting: to Word, Excel and PowerPoint, pages as pictures, the text.
export const KO_EXPORT = {
  '(No text or figures found in this PDF — try the “Exact look” layout.)': '(이 PDF에서 글자나 그림을 찾지 못했습니다 — “모양 그대로” 배치를 써 보세요.)',
  'All pages in one sheet': '모든 쪽을 시트 하나에',
  'Convert this PDF to an editable Office file, right here in your browser.': '이 PDF를 고칠 수 있는 Office 파일로 바꿉니다. 브라우저 안에서 처리합니다.',
  'Editable text — paragraphs and headings rebuilt from the PDF text': '고칠 수 있는 글 — PDF 글자에서 문단·제목을 다시 만듦',
  'Editable — page background with movable text boxes': '고칠 수 있게 — 쪽 배경 위에 옮길 수 있는 글상자',
  'Exact look — each page as a picture': '모양 그대로 — 쪽마다 그림 한 장',
  'Excel (.xlsx)': 'Excel (.xlsx)',
  "Export library didn't load — reload the page.": '내보내기 라이브러리를 불러오지 못했습니다 — 페이지를 새로 고치세요.',
  'Export pages as pictures': '쪽을 그림으로 내보내기',
  'Export to Office': 'Office로 내보내기',
  'Export to Word / Excel / PowerPoint': 'Word / Excel / PowerPoint로 내보내기',
  'Extract text to .txt': '글자를 .txt로 추출',
  'JPEG (smaller files)': 'JPEG (작은 파일)',
  'One picture per page, as the page looks now. Several pages download as one .zip file.':
    '쪽마다 지금 보이는 모양 그대로 그림 한 장. 여러 쪽은 .zip 파일 하나로 받습니다.',
  'One sheet per page': '쪽마다 시트 하나',
  'PNG (sharp text)': 'PNG (글자 선명)',
  'PowerPoint (.pptx)': 'PowerPoint (.pptx)',
  'Preparing export…': '내보내기 준비 중…',
  'Text comes from the PDF’s text layer; scanned pages have none, so choose an “exact look” layout for those.':
    '글자는 PDF의 글자 층에서 가져옵니다. 스캔한 쪽에는 글자 층이 없으니 “모양 그대로” 배치를 고르세요.',
  'Word (.docx)': 'Word (.docx)',
};
