// Dropping what nothing refers to: after pages were rebuilt or pictures replaced, their old
// content streams, pictures and fonts are still objects of the file until they are deleted, and
// a file that still holds them still holds the removed content. No DOM here.
import { reachableRefs } from '../reachable.js';

/** The tags of the references reachable from the trailer's Root, Info and Encrypt. */
export function liveRefTags(context) {
  const { Root, Info, Encrypt } = context.trailerInfo;
  return reachableRefs(context, [Root, Info, Encrypt].filter(Boolean));
}

/** Deletes every indirect object that the walk from the trailer does not meet; answers how many
 *  were deleted. */
export function gcDoc(doc) {
  const { context } = doc;
  const live = liveRefTags(context);
  let deleted = 0;
  for (const [ref] of context.enumerateIndirectObjects()) {
    if (live.has(ref.toString())) continue;
    context.delete(ref);
    deleted += 1;
  }
  return deleted;
}
