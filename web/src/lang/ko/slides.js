// Korean of slides from photos: the ribbon's slides button and its list.
export const KO_SLIDES = {
  'Choose from photos': '사진에서 고르기',
  'Slides': '슬라이드',
  'Slides from photos — take or pick photos': '사진으로 슬라이드 만들기 — 사진을 찍거나 고르세요',
  'Take photos': '사진 찍기',
};
