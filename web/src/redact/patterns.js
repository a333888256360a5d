// The personal numbers "Find and mark" can mark all at once, matched case-sensitively. No DOM.

/** {key, ko (its label, in Korean), en (the label in English), source (the pattern)} per kind of
 *  number. */
export const REDACT_PATTERNS = [
  { key: 'rrn', ko: '주민등록번호 / 외국인등록번호', en: 'Resident / alien registration number', source: '\\b\\d{6}\\s*[-–]\\s*[1-8]\\d{6}\\b' },
  { key: 'phone', ko: '전화번호', en: 'Phone number', source: '\\b0\\d{1,2}[-.) ]\\s?\\d{3,4}[-. ]\\d{4}\\b' },
  { key: 'email', ko: '이메일', en: 'E-mail', source: '[\\w.+-]+@[\\w-]+(\\.[\\w-]+)+' },
  { key: 'card', ko: '카드번호', en: 'Card number', source: '\\b\\d{4}[- ]\\d{4}[- ]\\d{4}[- ]\\d{4}\\b' },
  { key: 'acct', ko: '계좌번호(숫자-숫자-숫자)', en: 'Account number (digits-digits-digits)', source: '\\b\\d{2,6}-\\d{2,6}-\\d{2,8}\\b' },
];

/** The global search pattern of a kind of number, or null for an unknown key. */
export function redactPattern(key) {
  const entry = REDACT_PATTERNS.find((p) => p.key === key);
  return entry ? new RegExp(entry.source, 'g') : null;
}
