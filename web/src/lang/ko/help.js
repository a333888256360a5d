// Korean of the Help menu's windows: the guide, the keyboard shortcuts, the About box and the
// update check.
export const KO_HELP = {
  'About Tarvo': '타르보 정보',
  'Check for updates…': '업데이트 확인…',
  'Keyboard shortcuts': '단축키',
  'MIT License': 'MIT 라이선스',
  'No copyright, use freely': '저작권 없음, 자유롭게 사용',
  'Open-source components': '오픈 소스 구성 요소',
  'Requirements': '요구 사항',
  'Tarvo guide (how to use)': '타르보 사용 안내',
};
