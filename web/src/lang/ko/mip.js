// Korean of documents protected by the company's protection (Microsoft Purview).
export const KO_MIP = {
  "Documents protected by Microsoft Purview can't be added to another PDF.": 'Microsoft Purview로 보호된 문서는 다른 PDF에 넣을 수 없습니다.',
  "Your organization's protection on this document doesn't allow saving changes.": '조직의 보호 설정 때문에 이 문서의 변경을 저장할 수 없습니다.',
};
