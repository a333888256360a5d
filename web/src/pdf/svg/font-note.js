// The one sentence that tells the user what happened to the fonts of an SVG-to-PDF run. It reads
// naturally in both languages, so it is built here in both rather than translated by pattern.

const NOTE_TEXTS = {
  en: {
    local: 'fonts from this computer: ',
    substituted: 'substituted: ',
    noLocal: "this computer's fonts weren't available, Nanum fonts used",
    missing: 'characters no font has: ',
  },
  ko: {
    local: '이 컴퓨터의 글꼴을 넣음: ',
    substituted: '대체: ',
    noLocal: '이 컴퓨터의 글꼴을 읽지 못해 나눔 글꼴로 대체',
    missing: '글꼴에 없는 글자 ',
  },
};

/** The font note of a run's report in the page language ("ko" or English), or "". */
export function svgFontNote(report, lang) {
  if (!report) return '';
  const t = NOTE_TEXTS[lang === 'ko' ? 'ko' : 'en'];
  const parts = [];
  if (report.embedded?.length) parts.push(t.local + report.embedded.join(', '));
  if (report.substituted?.length) parts.push(t.substituted + report.substituted.join(', '));
  if (!report.localFonts) parts.push(t.noLocal);
  if (report.missing > 0) parts.push(t.missing + report.missing);
  return parts.join(' · ');
}
