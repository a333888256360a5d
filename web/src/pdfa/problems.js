// Why an archive copy can't be made, in the user's words.

/** The one problem of a copy refused for fonts: "Fonts not embedded: A, B (pages 1, 3).", from
 *  the non-embedded fonts by page index. */
export function fontProblem(byPage) {
  const names = new Set();
  for (const set of byPage.values()) for (const name of set) names.add(name);
  const pages = [...byPage.keys()].sort((a, b) => a - b).map((i) => i + 1);
  return 'Fonts not embedded: ' + [...names].join(', ') + ' (pages ' + pages.join(', ') + ').';
}
