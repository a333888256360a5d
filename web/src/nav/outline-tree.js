// The bookmark tree's shape: how many items it holds and which groups start open. No DOM here.

// A tree this small opens fully; up to the larger size only the top-level items' children show.
const OPEN_ALL_MAX = 40;
const OPEN_TOP_MAX = 120;

/** The number of items in the whole tree (walked without recursion: a hostile file may nest
 *  deeply). */
export function outlineSize(items) {
  let n = 0;
  const stack = [items || []];
  while (stack.length) {
    for (const item of stack.pop()) {
      n += 1;
      if (item && Array.isArray(item.items) && item.items.length) stack.push(item.items);
    }
  }
  return n;
}

/** Whether the group of children of an item at `level` (0 = top level) starts open, in a tree of
 *  n items. */
export function groupStartsOpen(n, level) {
  return n <= OPEN_ALL_MAX || (level === 0 && n <= OPEN_TOP_MAX);
}
