// The form fields of a document as the signature code sees them: the signature fields with their
// values, and the full names already in use.
import { PDFArray, PDFDict, PDFName, PDFString, PDFHexString } from 'pdf-lib';
import { valuesOfKeys } from '../object-scan.js';

/** Every field node of the AcroForm tree, depth first, each once, with its full name (the T
 *  values from the root field down joined with "."; "" when none carries a T). */
function walkFields(doc, visit) {
  const acroForm = doc.catalog.lookup(PDFName.of('AcroForm'));
  const roots = acroForm instanceof PDFDict ? acroForm.lookup(PDFName.of('Fields')) : null;
  if (!(roots instanceof PDFArray)) return;
  const seen = new Set();
  const walk = (array, parentName) => {
    for (let i = 0; i < array.size(); i++) {
      const node = array.lookup(i);
      if (!(node instanceof PDFDict) || seen.has(node)) continue;
      seen.add(node);
      const t = node.lookup(PDFName.of('T'));
      const own = t instanceof PDFString || t instanceof PDFHexString ? t.decodeText() : '';
      const name = own ? (parentName ? parentName + '.' + own : own) : parentName;
      visit(node, name);
      const kids = node.lookup(PDFName.of('Kids'));
      if (kids instanceof PDFArray) walk(kids, name);
    }
  };
  walk(roots, '');
}

/** The signature fields that hold a signature: [{name, dict}] in field order, a field whose own
 *  FT is Sig and whose V is a dictionary; "Signature" names a field without any T. */
export function findSigDicts(doc) {
  const found = [];
  walkFields(doc, (node, name) => {
    const ft = node.get(PDFName.of('FT'));
    const v = node.lookup(PDFName.of('V'));
    if (ft === PDFName.of('Sig') && v instanceof PDFDict) found.push({ name: name || 'Signature', dict: v });
  });
  return found;
}

/** Whether some object of the file may be a signature field: false only when a look through its
 *  objects finds none whose field type is Sig (a file without one needs no parse to say so). */
export async function fileMayHoldSignatures(bytes) {
  const values = await valuesOfKeys(bytes, ['FT']);
  return !values || [...values.get('FT')].some((v) => v === null || v === 'Sig');
}

/** The full names of the document's fields. */
export function fieldNames(doc) {
  const names = new Set();
  walkFields(doc, (node, name) => name && names.add(name));
  return names;
}

/** `count` field names "Signature1", "Signature2" … that the document doesn't use yet, in order:
 *  two fields of one name would be one field to a viewer. */
export function freeSignatureNames(doc, count) {
  const used = fieldNames(doc);
  const names = [];
  for (let n = 1; names.length < count; n++) if (!used.has('Signature' + n)) names.push('Signature' + n);
  return names;
}
