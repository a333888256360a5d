// Resources that only rebuilt pages used. A resource dictionary shared by several pages (one list
// of every page's scans and fonts, say) keeps naming them after their page was rebuilt, so they
// would stay in the file although no page shows them any more: their entries are removed so that
// the unreferenced objects can go. No DOM here.
import { PDFDict, PDFName, PDFRef, PDFStream } from 'pdf-lib';
import { resourceEntry, walkPageContent } from '../content-ops.js';
import { liveRefTags } from './gc.js';

const N = (name) => PDFName.of(name);
// The resource category each operator names, and which operand names it.
const OPERATOR_RESOURCES = {
  Do: ['XObject', 0], Tf: ['Font', 0], gs: ['ExtGState', 0], sh: ['Shading', 0], scn: ['Pattern', -1], SCN: ['Pattern', -1],
};
export const PAGE_RESOURCE_CATEGORIES = ['XObject', 'Font', 'ExtGState', 'Shading', 'Pattern'];

/** The references of the resources (pictures, forms, fonts, graphics states, shadings,
 *  patterns) a page uses: through its forms too, and its annotations' appearances unless
 *  `annotations` is false. */
export function usedResources(context, node, annotations = true) {
  const used = new Set();
  walkPageContent(context, node, (op, operands, resources) => {
    const named = OPERATOR_RESOURCES[op];
    if (!named) return;
    const name = operands.at(named[1]);
    if (typeof name !== 'string') return;
    const value = resourceEntry(resources, named[0], name);
    if (value instanceof PDFRef) used.add(value);
  }, annotations);
  return used;
}

/** Resources that are used in ways a page walk does not follow: those named by tiling patterns
 *  and Type 3 fonts, and the form's default resources (field appearances are drawn from them). */
function resourcesUsedElsewhere(doc) {
  const used = new Set();
  const addAll = (resources) => {
    if (!(resources instanceof PDFDict)) return;
    for (const category of PAGE_RESOURCE_CATEGORIES) {
      const group = resources.lookup(N(category));
      if (group instanceof PDFDict) for (const [, value] of group.entries()) if (value instanceof PDFRef) used.add(value);
    }
  };
  for (const [, object] of doc.context.enumerateIndirectObjects()) {
    const dict = object instanceof PDFStream ? object.dict : object;
    if (!(dict instanceof PDFDict)) continue;
    if (dict.has(N('PatternType')) || dict.lookup(N('Subtype')) === N('Type3')) addAll(dict.lookup(N('Resources')));
  }
  const form = doc.catalog.lookup(N('AcroForm'));
  if (form instanceof PDFDict) addAll(form.lookup(N('DR')));
  return used;
}

/** Removes from every resource dictionary of the file (direct ones inside others too) the
 *  entries that name one of `orphans`. */
function forgetResources(context, orphans) {
  const visit = (value, depth) => {
    if (depth > 32) return;
    const dict = value instanceof PDFStream ? value.dict : value;
    if (!(dict instanceof PDFDict)) {
      if (value && typeof value.asArray === 'function') for (const item of value.asArray()) if (!(item instanceof PDFRef)) visit(item, depth + 1);
      return;
    }
    for (const category of PAGE_RESOURCE_CATEGORIES) {
      const group = context.lookup(dict.get(N(category)));
      if (!(group instanceof PDFDict)) continue;
      for (const [key, item] of group.entries()) if (item instanceof PDFRef && orphans.has(item)) group.delete(key);
    }
    for (const [, item] of dict.entries()) if (!(item instanceof PDFRef)) visit(item, depth + 1);
  };
  for (const [, object] of context.enumerateIndirectObjects()) visit(object, 0);
}

/**
 * After pages were rebuilt: of `candidates` (what those pages used before), the resources still
 * reachable in the file but used by no page, annotation, pattern, glyph or form field are dropped
 * from the resource dictionaries that name them. Answers how many were dropped.
 */
export function dropOrphanedResources(doc, candidates) {
  if (!candidates.size) return 0;
  const { context } = doc;
  const reachable = liveRefTags(context);
  const live = [...candidates].filter((ref) => reachable.has(ref.toString()));
  if (!live.length) return 0;
  const used = resourcesUsedElsewhere(doc);
  for (const page of doc.getPages()) for (const ref of usedResources(context, page.node)) used.add(ref);
  const orphans = new Set(live.filter((ref) => !used.has(ref)));
  if (orphans.size) forgetResources(context, orphans);
  return orphans.size;
}
