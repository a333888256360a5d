// Which objects of a file can still be reached: the one walk behind dropping what a change left
// unreferenced (removed comments, rebuilt pages, replaced pictures).
import { PDFArray, PDFDict, PDFRef, PDFStream } from 'pdf-lib';

/** References reachable from an object, following dictionaries, arrays and stream dictionaries. */
export function reachableRefs(context, roots) {
  const seen = new Set();
  const stack = [...roots];
  while (stack.length) {
    const obj = stack.pop();
    if (obj instanceof PDFRef) {
      const tag = obj.toString();
      if (seen.has(tag)) continue;
      seen.add(tag);
      const target = context.lookup(obj);
      if (target) stack.push(target);
    } else if (obj instanceof PDFDict) {
      for (const [, v] of obj.entries()) stack.push(v);
    } else if (obj instanceof PDFArray) {
      for (let k = 0; k < obj.size(); k++) stack.push(obj.get(k));
    } else if (obj instanceof PDFStream) {
      stack.push(obj.dict);
    }
  }
  return seen;
}
