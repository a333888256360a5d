// The six actions an author can restrict, read from and written into the P value of the
// Standard security handler. Bits are numbered from 1, as in ISO 32000.

export const PERM_NAMES = ['print', 'modify', 'copy', 'annotate', 'forms', 'assemble'];

/** The phrase for each action, used inside messages ("This PDF doesn't allow …"). */
export const PERM_TEXT = {
  print: 'printing',
  modify: 'changing the document',
  copy: 'copying its text and pictures',
  annotate: 'adding comments or signatures',
  forms: 'filling in forms',
  assemble: 'inserting, deleting or rotating pages',
};

const bit = (n) => 1 << (n - 1);
const has = (p, n) => (p & bit(n)) !== 0;

// Bits 1–2 clear, 7–8 and 13–32 set: the fixed part of every P we write.
const P_FIXED = 0xfffff0c0;
// Extraction for accessibility (bit 10) stays allowed whatever the user ticks: screen readers
// must keep working on a document whose copying is restricted.
const P_ALWAYS = bit(10);
// The bits each ticked action sets in a P we write; printing also grants full-quality printing.
const P_GRANTS = {
  print: bit(3) | bit(12),
  modify: bit(4),
  copy: bit(5),
  annotate: bit(6),
  forms: bit(9),
  assemble: bit(11),
};

/**
 * The permission set of a setup, or null when everything is allowed. From revision 3 on, form
 * filling is also granted by the comments bit and assembling by the modify bit; revision 2 has
 * neither bit 9 nor bit 11.
 */
export function permsOf(sec) {
  const p = sec.P | 0;
  const late = sec.R >= 3;
  const perms = {
    print: has(p, 3),
    modify: has(p, 4),
    copy: has(p, 5),
    annotate: has(p, 6),
    forms: has(p, 6) || (late && has(p, 9)),
    assemble: has(p, 4) || (late && has(p, 11)),
  };
  return PERM_NAMES.every((k) => perms[k]) ? null : perms;
}

/** The signed 32-bit P value for a set of ticked actions (null or a missing name: allowed). */
export function permissionBits(perms) {
  let p = P_FIXED | P_ALWAYS;
  for (const name of PERM_NAMES) if (!perms || perms[name] !== false) p |= P_GRANTS[name];
  return p | 0;
}

/** The phrases of the actions a permission set refuses, in the order of PERM_NAMES. */
export function deniedPhrases(perms) {
  return perms ? PERM_NAMES.filter((k) => perms[k] === false).map((k) => PERM_TEXT[k]) : [];
}
