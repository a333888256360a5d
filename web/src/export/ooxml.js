// Office Open XML packages (ECMA-376) as the exports write them: the XML declaration, the
// namespaces, text escaping, the relationships and content-types parts, and the zip.
import JSZip from 'jszip';

export const XML_DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';

// Namespaces by prefix, as ECMA-376 (2006) names them.
export const NS = {
  w: 'http://schemas.openxmlformats.org/wordprocessingml/2006/main',
  r: 'http://schemas.openxmlformats.org/officeDocument/2006/relationships',
  a: 'http://schemas.openxmlformats.org/drawingml/2006/main',
  p: 'http://schemas.openxmlformats.org/presentationml/2006/main',
  pic: 'http://schemas.openxmlformats.org/drawingml/2006/picture',
  wp: 'http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing',
  xdr: 'http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing',
  rel: 'http://schemas.openxmlformats.org/package/2006/relationships',
  ct: 'http://schemas.openxmlformats.org/package/2006/content-types',
  s: 'http://schemas.openxmlformats.org/spreadsheetml/2006/main',
};

// EMU (English metric units) per point.
export const EMU = 12700;

// Characters XML 1.0 cannot carry (C0 controls but tab, line feed and carriage return; the two
// non-characters at the end of the first plane).
const XML_ILLEGAL = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;

/** Text for XML element content and double-quoted attributes. */
export function xe(text) {
  return String(text ?? '').replace(XML_ILLEGAL, '').replace(/&/g, '&amp;').replace(/</g, '&lt;')
    .replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** A relationships part from [Id, type word, Target] entries. */
export function relsXml(list) {
  return XML_DECL + '<Relationships xmlns="' + NS.rel + '">'
    + list.map(([id, type, target]) => '<Relationship Id="' + xe(id) + '" Type="' + NS.r + '/' + type + '" Target="' + xe(target) + '"/>').join('')
    + '</Relationships>';
}

/** The content-types part: the defaults for relationships, XML and PNG, and one override per
 *  [part name, content type]. */
export function typesXml(overrides) {
  return XML_DECL + '<Types xmlns="' + NS.ct + '">'
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    + '<Default Extension="xml" ContentType="application/xml"/>'
    + '<Default Extension="png" ContentType="image/png"/>'
    + overrides.map(([part, type]) => '<Override PartName="' + xe(part) + '" ContentType="' + xe(type) + '"/>').join('')
    + '</Types>';
}

/** Whether the zip library's script has loaded. */
export function zipLibraryReady() {
  return typeof JSZip === 'function';
}

/** A zip (DEFLATE) of {path: text or bytes}, in the order given, as bytes. */
export function zipPackage(files) {
  const zip = new JSZip();
  for (const [name, data] of Object.entries(files)) zip.file(name, data);
  return zip.generateAsync({ type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 6 } });
}
