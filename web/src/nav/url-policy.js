// Which web addresses of a document may be opened, and how they are shown. No DOM here.

// Only these schemes leave the workbench; anything else (file:, javascript:, data: …) could act
// on this computer or run script, and is refused.
const OPENABLE = /^(?:https?|mailto):/i;
// The address shown when asking (longer ones are cut) and in the refusal.
const SHOWN_MAX = 120;
const REFUSED_SHOWN = 60;

const codePoints = (text) => [...String(text ?? '')];

/** Whether the address begins with "http:", "https:" or "mailto:" (any letter case). */
export function isOpenableUrl(url) {
  return OPENABLE.test(String(url ?? ''));
}

/** The address as the confirmation shows it: at most 120 characters, then "…". */
export function shownUrl(url) {
  const chars = codePoints(url);
  return chars.length > SHOWN_MAX ? chars.slice(0, SHOWN_MAX).join('') + '…' : chars.join('');
}

/** The refusal of an address of another kind, naming its first 60 characters. */
export function refusedUrlMessage(url) {
  return 'Blocked a link of an unsupported type: ' + codePoints(url).slice(0, REFUSED_SHOWN).join('');
}
