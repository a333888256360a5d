// Korean of the PDF/A archive copy and of size reduction.
export const KO_ARCHIVE = {
  '300 dpi (print)': '300 dpi (인쇄)',
  '72 dpi (screen)': '72 dpi (화면)',
  'Also remove document info, XMP metadata, attachments and scripts': '문서 정보, XMP 메타데이터, 첨부, 스크립트도 없애기',
  'Check & save': '검사하고 저장',
  'Fonts not embedded:': '들어 있지 않은 글꼴:',
  'For long-term archiving: fonts embedded, colours defined, no scripts or attachments, standard metadata.':
    '장기 보존용: 글꼴 포함, 색 정의, 스크립트·첨부 없음, 표준 메타데이터.',
  'High (300 dpi)': '높음 (300 dpi)',
  'Not saved as PDF/A': 'PDF/A로 저장하지 않았습니다',
  "PDF/A copies (an archive copy can't keep company protection)": 'PDF/A 사본 (보존용 사본에는 회사 보호를 유지할 수 없음)',
  'PDF/A can’t be password-protected — the archive copy is saved without protection.':
    'PDF/A에는 암호를 걸 수 없습니다 — 보존용 사본은 보호 없이 저장됩니다.',
  'Pages whose fonts aren’t embedded: turn into pictures (text stays searchable)': '글꼴이 들어 있지 않은 쪽: 그림으로 바꾸기 (글자는 계속 찾을 수 있음)',
  'Reduce file size': '파일 크기 줄이기',
  'Reducing pictures…': '그림을 줄이는 중…',
  'Save as PDF/A': 'PDF/A로 저장',
  'Save as PDF/A-2b (archive)': 'PDF/A-2b(보존용)로 저장',
  'Scales down large pictures and drops unused data. The pages’ text and drawings are not changed. Current working size:':
    '큰 그림을 줄이고 쓰지 않는 데이터를 버립니다. 쪽의 글자와 그림 선은 바뀌지 않습니다. 지금 크기:',
  'Standard (150 dpi)': '표준 (150 dpi)',
  'This copy is not checked by a PDF/A validator here; validate important archives with your own checker.':
    '이 사본은 여기서 PDF/A 검사기로 확인하지 않습니다. 중요한 보존 파일은 직접 검사기로 확인하세요.',
  'This document can’t be made PDF/A here:': '이 문서는 여기서 PDF/A로 만들 수 없습니다:',
};
