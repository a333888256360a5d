// The archive copy's document information and its XMP metadata, written from one set of values
// and one moment, so that the two always agree (a PDF/A reader compares them). No DOM here.
import { PDFHexString, PDFName, PDFString } from 'pdf-lib';
import { pdfDate } from '../pdfwrite.js';

export const ARCHIVE_PRODUCER = 'Tarvo (pdf-lib)';
export const ARCHIVE_CREATOR = 'Tarvo';
// The packet id every XMP packet carries.
const PACKET_ID = 'W5M0MpCehiHzreSzNTczkc9d';
// Characters XML 1.0 does not allow at all; they cannot be written into the metadata.
const NOT_XML = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]/g;

/** A text value as both the information and the metadata can hold it. */
export function archiveText(text) {
  return String(text ?? '').replace(NOT_XML, '');
}

/** Text escaped for XML content and attribute values. */
export function xmlEscape(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** A moment in ISO 8601, UTC, without fractions of a second. */
export function isoDate(date) {
  return date.toISOString().replace(/\.\d+Z$/, 'Z');
}

/** The XMP packet of an archive copy: {title, author, subject} at `date`. */
export function archiveXmp({ title, author, subject }, date) {
  const when = isoDate(date);
  const alt = (tag, value) => `<${tag}><rdf:Alt><rdf:li xml:lang="x-default">${xmlEscape(value)}</rdf:li></rdf:Alt></${tag}>`;
  const lines = [
    '<?xpacket begin="\ufeff" id="' + PACKET_ID + '"?>',
    '<x:xmpmeta xmlns:x="adobe:ns:meta/">',
    '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">',
    '<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/" xmlns:dc="http://purl.org/dc/elements/1.1/"'
      + ' xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmlns:pdf="http://ns.adobe.com/pdf/1.3/">',
    '<pdfaid:part>2</pdfaid:part>',
    '<pdfaid:conformance>B</pdfaid:conformance>',
    '<dc:format>application/pdf</dc:format>',
    alt('dc:title', title),
  ];
  if (author) lines.push(`<dc:creator><rdf:Seq><rdf:li>${xmlEscape(author)}</rdf:li></rdf:Seq></dc:creator>`);
  if (subject) lines.push(alt('dc:description', subject));
  lines.push(
    `<xmp:CreateDate>${when}</xmp:CreateDate>`,
    `<xmp:ModifyDate>${when}</xmp:ModifyDate>`,
    `<xmp:MetadataDate>${when}</xmp:MetadataDate>`,
    `<xmp:CreatorTool>${ARCHIVE_CREATOR}</xmp:CreatorTool>`,
    `<pdf:Producer>${xmlEscape(ARCHIVE_PRODUCER)}</pdf:Producer>`,
    '</rdf:Description>',
    '</rdf:RDF>',
    '</x:xmpmeta>',
    '<?xpacket end="w"?>',
  );
  return lines.join('\n');
}

/**
 * Replaces the document information and the catalog's metadata with those of an archive copy:
 * `fields` {title, author, subject} (cleaned by `archiveText`), stamped with one `date`.
 */
export function setArchiveMetadata(doc, fields, date) {
  const clean = { title: archiveText(fields.title), author: archiveText(fields.author), subject: archiveText(fields.subject) };
  const { context } = doc;
  const info = { Title: PDFHexString.fromText(clean.title) };
  if (clean.author) info.Author = PDFHexString.fromText(clean.author);
  if (clean.subject) info.Subject = PDFHexString.fromText(clean.subject);
  Object.assign(info, {
    Producer: PDFString.of(ARCHIVE_PRODUCER),
    Creator: PDFString.of(ARCHIVE_CREATOR),
    CreationDate: PDFString.of(pdfDate(date)),
    ModDate: PDFString.of(pdfDate(date)),
  });
  context.trailerInfo.Info = context.register(context.obj(info));
  const xmp = new TextEncoder().encode(archiveXmp(clean, date));
  const stream = context.stream(xmp, { Type: 'Metadata', Subtype: 'XML' });
  doc.catalog.set(PDFName.of('Metadata'), context.register(stream));
  return clean;
}
