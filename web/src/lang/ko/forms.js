// Korean of form filling.
export const KO_FORMS = {
  'Clear form': '양식 지우기',
  'Highlight form fields': '양식 칸 강조',
};
