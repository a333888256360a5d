// The renderer's worker as the page ships it: PDF.js's worker with a quicker confirmation of the
// page count when a document is opened.
//
// Before it reports a document, the worker confirms that the page count the page tree states is
// there by looking the last page up. In a page tree that lists every page in one array (as most
// writers make it) that lookup reads every page object of the file, one after the other: on a
// 5,000-page file about 0.8 s of each open, longer than drawing the first page, and paid again
// at every reload (each change, each undo). Here the count of such a tree is confirmed from the
// array itself: as many entries as the stated count, each a reference to an object the
// cross-reference table holds where it says (its "num gen obj" read there), and the last one a page.
// Anything else (a nested tree, a count that differs, an entry that is missing, damaged or not
// at hand yet) takes the worker's own lookup, with its repair of a wrong count or a damaged table.
import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

export const WORKER_SOURCE = 'pdfjs-dist/build/pdf.worker.min.js';

// The worker's last-page lookup (pdfjs-dist 3.11, minified): `t` is the catalog, `n` the count.
const LOOKUP = 'if(n<=1)return;await this.getPage(n-1)}';
const GUARDED = 'if(n<=1)return;if(!(await tarvoFlatPageTreeHolds(t,n)))await this.getPage(n-1)}';

// Plain script placed before the worker's own: it reads the catalog only through the members
// every PDF.js object of these kinds has, not through the worker's (renamed) classes.
const CHECK = `/* Confirms the page count of a page tree that lists its pages in one array (see tools/renderer-worker.mjs). */
async function tarvoFlatPageTreeHolds(catalog, count) {
  const isRef = (v) => !!v && typeof v === 'object' && Number.isInteger(v.num) && Number.isInteger(v.gen);
  const isDict = (v) => !!v && typeof v === 'object' && typeof v.getRaw === 'function';
  try {
    const xref = catalog.xref;
    const root = catalog.toplevelPagesDict;
    let kids = root.getRaw('Kids');
    if (isRef(kids)) kids = await xref.fetchAsync(kids);
    if (!Array.isArray(kids) || kids.length !== count || root.get('Count') !== count) return false;
    const bytes = xref.stream;
    const seen = new Set();
    for (const kid of kids) {
      if (!isRef(kid) || seen.has(kid.num)) return false;
      seen.add(kid.num);
      const entry = xref.getEntry(kid.num);
      if (!entry) return false;
      if (entry.uncompressed) {
        if (entry.gen !== kid.gen || !startsObject(bytes, entry.offset, kid.num, kid.gen)) return false;
      } else {
        const holder = xref.getEntry(entry.offset);
        if (kid.gen !== 0 || !holder || !holder.uncompressed || !startsObject(bytes, holder.offset, entry.offset, holder.gen)) return false;
      }
    }
    const last = await xref.fetchAsync(kids[count - 1]);
    const type = isDict(last) ? last.getRaw('Type') : null;
    return !!type && type.name === 'Page' && !last.has('Kids');
  } catch (err) {
    return false; // the worker's own lookup decides, and repairs what it can
  }
}
/* Whether the bytes at offset begin the object numbered num, generation gen ("num gen obj"). */
function startsObject(bytes, offset, num, gen) {
  if (!Number.isInteger(offset) || offset < 0 || offset >= bytes.end) return false;
  const head = bytes.getByteRange(offset, Math.min(bytes.end, offset + 32));
  let k = 0;
  const space = () => {
    const from = k;
    while (k < head.length && (head[k] === 0x20 || head[k] === 0x0a || head[k] === 0x0d || head[k] === 0x09 || head[k] === 0x0c || head[k] === 0x00)) k++;
    return k > from;
  };
  const number = () => {
    let value = 0;
    const from = k;
    while (k < head.length && head[k] >= 0x30 && head[k] <= 0x39) value = value * 10 + head[k++] - 0x30;
    return k > from ? value : -1;
  };
  space();
  if (number() !== num || !space() || number() !== gen) return false;
  space();
  return head[k] === 0x6f && head[k + 1] === 0x62 && head[k + 2] === 0x6a; // "obj"
}
`;

/** The worker's source with the quicker confirmation; throws when the lookup is not found
 *  exactly once (another PDF.js version: the change must be looked at again). */
export function patchRendererWorker(source) {
  const at = source.indexOf(LOOKUP);
  if (at < 0 || source.indexOf(LOOKUP, at + 1) >= 0) {
    throw new Error(`the renderer worker's last-page lookup was not found once in ${WORKER_SOURCE}`);
  }
  return CHECK + source.slice(0, at) + GUARDED + source.slice(at + LOOKUP.length);
}

/** Writes the shipped worker to `dst`. */
export function writeRendererWorker(dst) {
  const source = fs.readFileSync(require.resolve(WORKER_SOURCE), 'utf8');
  fs.writeFileSync(dst, patchRendererWorker(source));
}
