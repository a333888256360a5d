// Korean of form filling.
export const KO_FORMS = {
  'Clear form': '양식 지우기',
  'Highlight form fields': '양식 칸 강조',
  "The Korean font couldn't be loaded, so the form fields were saved editable, not flattened.": '한글 글꼴을 불러오지 못해 양식 칸을 평면화하지 않고 고칠 수 있게 저장했습니다.',
};
