// The PDF side of the archive copy: which pages use fonts the file lacks, what the archive rules
// take out, the output profile (read back by Little CMS) and the metadata that must agree.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { DOMParser } from 'linkedom';
import { PDFArray, PDFDocument, PDFName } from 'pdf-lib';
import {
  archiveFlags, cleanArchiveCatalog, cleanArchiveObjects, cleanArchivePages, finishArchiveTrailer, setOutputIntent,
} from '../../web/src/pdf/archive/archive-rules.js';
import { dropUnselectedLooseFonts, fontIsEmbedded, fontLabel, nonEmbeddedFontPages } from '../../web/src/pdf/archive/fonts.js';
import { fontProblem } from '../../web/src/pdfa/problems.js';
import { ICC_DESCRIPTION, srgbIcc } from '../../web/src/pdf/archive/icc.js';
import { archiveXmp, isoDate, setArchiveMetadata } from '../../web/src/pdf/archive/xmp.js';
import { gcDoc } from '../../web/src/pdf/redact/gc.js';
import { pdfInfo, qpdfCheck } from './document-context.mjs';
import { root } from './page-context.mjs';
import { attachmentCount, tmpFile } from './redact-support.mjs';

const ARCHIVE = path.join(root, 'tests/fixtures/archive/archive.pdf');
const N = (name) => PDFName.of(name);
const load = async () => PDFDocument.load(fs.readFileSync(ARCHIVE), { updateMetadata: false });

test('only fonts that a content stream selects count, through forms and annotation appearances', async () => {
  const doc = await load();
  const byPage = nonEmbeddedFontPages(doc);
  const shown = Object.fromEntries([...byPage].map(([i, names]) => [i, [...names].sort()]));
  assert.deepEqual(shown, { 0: ['Helvetica'], 1: ['Times-Roman'], 2: ['Courier-Bold'], 3: ['Helvetica'] },
    'page 1 lists Courier but never selects it; page 4 writes its field in Helvetica');
  assert.equal(fontProblem(byPage), 'Fonts not embedded: Helvetica, Times-Roman, Courier-Bold (pages 1, 2, 3, 4).');
});

test('font entries nothing selects leave the resources when their fonts are not embedded; selected and embedded ones stay', async () => {
  const doc = await load();
  const named = () => doc.getPages().map((page) => {
    const fonts = page.node.lookup(N('Resources')).lookup(N('Font'));
    return fonts ? fonts.keys().map((k) => fontLabel(fonts.lookup(k))).sort() : [];
  });
  const before = named();
  assert.ok(before[0].includes('Courier'), 'page 1 names Courier without selecting it');
  const selectedBefore = nonEmbeddedFontPages(doc);
  assert.equal(dropUnselectedLooseFonts(doc), 1);
  const after = named();
  assert.deepEqual(after[0], before[0].filter((name) => name !== 'Courier'));
  assert.deepEqual(after.slice(1), before.slice(1), 'the other pages name what they select or embed');
  assert.deepEqual(nonEmbeddedFontPages(doc), selectedBefore, 'no selected font went');
});

test('a font counts as embedded by its own or its first descendant\'s font file, or as Type 3', async () => {
  const doc = await PDFDocument.create();
  const c = doc.context;
  const descriptor = (key) => c.obj(key ? { Type: 'FontDescriptor', [key]: c.stream('x') } : { Type: 'FontDescriptor' });
  const CASES = [
    [{ Subtype: 'Type1', BaseFont: 'Helvetica' }, false],
    [{ Subtype: 'Type1', FontDescriptor: descriptor('FontFile') }, true],
    [{ Subtype: 'TrueType', FontDescriptor: descriptor('FontFile2') }, true],
    [{ Subtype: 'Type1', FontDescriptor: descriptor('FontFile3') }, true],
    [{ Subtype: 'TrueType', FontDescriptor: descriptor(null) }, false],
    [{ Subtype: 'Type3' }, true],
    [{ Subtype: 'Type0', DescendantFonts: [c.obj({ Subtype: 'CIDFontType2', FontDescriptor: descriptor('FontFile2') })] }, true],
    [{ Subtype: 'Type0', DescendantFonts: [c.obj({ Subtype: 'CIDFontType0', FontDescriptor: descriptor(null) })] }, false],
    [{ Subtype: 'Type0' }, false],
  ];
  for (const [font, embedded] of CASES) assert.equal(fontIsEmbedded(c.obj({ Type: 'Font', ...font })), embedded, JSON.stringify(font));
});

test('annotation flags: always printed; never invisible, hidden, out of view or toggled out of view', () => {
  const CASES = [[0, 4], [4, 4], [2 | 256, 4], [1 | 2 | 32 | 256, 4], [4 | 128, 4 | 128], [2 | 64 | 512, 4 | 64 | 512]];
  for (const [flags, want] of CASES) assert.equal(archiveFlags(flags), want, String(flags));
});

test('the archive rules take out scripts, attachments, forbidden actions, extra appearances and interpolation', async () => {
  const doc = await load();
  cleanArchiveCatalog(doc);
  cleanArchiveObjects(doc);
  cleanArchivePages(doc);
  gcDoc(doc);
  const pages = doc.getPages();
  const annots = (i) => {
    const list = pages[i].node.lookup(N('Annots'));
    return list instanceof PDFArray ? list.asArray().map((v) => doc.context.lookup(v)) : [];
  };
  const [square] = annots(2);
  assert.equal(square.lookup(N('F')).asNumber(), 4);
  assert.deepEqual(square.lookup(N('AP')).keys().map(String), ['/N']);
  const kinds = annots(3).map((a) => a.lookup(N('Subtype')).decodeText());
  assert.deepEqual(kinds, ['Link', 'Link', 'Square', 'Widget'], 'the file attachment leaves the page');
  const hiddenBox = annots(3)[2];
  assert.equal(hiddenBox.lookup(N('F')).asNumber(), 4, 'Hidden and ToggleNoView cleared, Print set');
  const [scriptLink, webLink] = annots(3);
  assert.equal(scriptLink.get(N('A')), undefined);
  assert.equal(webLink.lookup(N('A')).lookup(N('S')).decodeText(), 'URI');
  const names = doc.catalog.lookup(N('Names'));
  assert.deepEqual(names.keys().map(String), ['/Dests'], 'named destinations stay');
  assert.equal(doc.catalog.get(N('OpenAction')), undefined);
  assert.equal(doc.catalog.lookup(N('AcroForm')).get(N('NeedAppearances')), undefined);
  const picture = doc.context.lookup(pages[3].node.lookup(N('Resources')).lookup(N('XObject')).get(N('Im1')));
  assert.equal(picture.dict.lookup(N('Interpolate')).asBoolean(), false);
  const bytes = await doc.save();
  qpdfCheck(bytes);
  assert.equal(attachmentCount(bytes), 0);
  const dump = Buffer.from(bytes).toString('latin1');
  assert.doesNotMatch(dump, /JavaScript/);
});

/** The ICC profile's tag table: signature → {offset, size}. */
function iccTags(icc) {
  const view = new DataView(icc.buffer, icc.byteOffset, icc.byteLength);
  const tags = {};
  for (let k = 0; k < view.getUint32(128); k++) {
    const at = 132 + 12 * k;
    tags[String.fromCharCode(...icc.subarray(at, at + 4))] = { offset: view.getUint32(at + 4), size: view.getUint32(at + 8) };
  }
  return tags;
}

test('the output profile: an ICC 2.1 display profile whose tags are aligned, shared where equal, and readable by Little CMS', () => {
  const when = new Date(Date.UTC(2024, 1, 29, 23, 59, 58));
  const icc = srgbIcc(when);
  const view = new DataView(icc.buffer);
  const text = (at, n) => String.fromCharCode(...icc.subarray(at, at + n));
  assert.equal(view.getUint32(0), icc.length);
  assert.equal(icc.length % 4, 0);
  assert.deepEqual([text(4, 4), view.getUint32(8).toString(16), text(12, 4), text(16, 4), text(20, 4), text(36, 4)],
    ['appl', '2100000', 'mntr', 'RGB ', 'XYZ ', 'acsp']);
  assert.deepEqual([24, 26, 28, 30, 32, 34].map((at) => view.getUint16(at)), [2024, 2, 29, 23, 59, 58]);
  assert.equal(view.getInt32(68) / 65536, Math.round(0.9642 * 65536) / 65536);
  const tags = iccTags(icc);
  assert.deepEqual(Object.keys(tags), ['desc', 'cprt', 'wtpt', 'rXYZ', 'gXYZ', 'bXYZ', 'rTRC', 'gTRC', 'bTRC']);
  for (const { offset } of Object.values(tags)) assert.equal(offset % 4, 0);
  assert.equal(tags.rTRC.offset, tags.gTRC.offset);
  assert.equal(tags.gTRC.offset, tags.bTRC.offset);
  assert.equal(tags.desc.offset, 132 + 9 * 12);
  assert.equal(text(tags.desc.offset + 12, ICC_DESCRIPTION.length), ICC_DESCRIPTION);
  assert.equal(view.getUint16(tags.rTRC.offset + 12), 0x0233);
  const lcms = spawnSync('transicc', ['-i', tmpFile(icc, 'out.icc'), '-o', '*Lab', '-n'], { input: '255 255 255\n128 128 128\n', encoding: 'utf8' });
  if (lcms.error) return; // Little CMS's tools are not installed
  assert.doesNotMatch(lcms.stdout + lcms.stderr, /not an ICC|error/i);
  const [white, grey] = lcms.stdout.trim().split('\n').slice(-2).map((l) => l.trim().split(/\s+/).map(Number));
  assert.ok(Math.abs(white[0] - 100) < 0.5 && Math.abs(white[1]) < 0.5 && Math.abs(white[2]) < 0.5, 'white is white: ' + white);
  assert.ok(Math.abs(grey[1]) < 0.5 && Math.abs(grey[2]) < 0.5, 'grey is neutral: ' + grey);
});

test('the information and the XMP metadata say the same, from one moment, Korean and "&" included', async () => {
  const doc = await load();
  const when = new Date(Date.UTC(2025, 0, 5, 6, 7, 8, 900));
  setOutputIntent(doc, srgbIcc(when));
  setArchiveMetadata(doc, { title: '보고서 R&D <초안>\u0007', author: '홍길동 & co', subject: 'Q"A' }, when);
  finishArchiveTrailer(doc, new Uint8Array(16).fill(0xab));
  const bytes = await doc.save();
  qpdfCheck(bytes);
  const info = pdfInfo(bytes).text;
  assert.match(info, /^Title:\s+보고서 R&D <초안>$/m, 'a control character cannot stay in XML, so neither keeps it');
  assert.match(info, /^Author:\s+홍길동 & co$/m);
  assert.match(info, /^Producer:\s+Tarvo \(pdf-lib\)$/m);
  const dates = doc.context.lookup(doc.context.trailerInfo.Info);
  assert.equal(dates.lookup(N('CreationDate')).decodeText(), 'D:20250105060708Z');
  assert.equal(dates.lookup(N('ModDate')).decodeText(), 'D:20250105060708Z');
  const xml = new TextDecoder().decode(doc.catalog.lookup(N('Metadata')).getContents());
  const document = new DOMParser().parseFromString(xml.replace(/<\?xpacket[^>]*\?>/g, ''), 'text/xml');
  const text = (tag) => [...document.getElementsByTagName(tag)].map((el) => el.textContent);
  assert.deepEqual(text('dc:title'), ['보고서 R&D <초안>']);
  assert.deepEqual(text('dc:creator'), ['홍길동 & co']);
  assert.deepEqual(text('dc:description'), ['Q"A']);
  assert.deepEqual(text('pdfaid:part'), ['2']);
  assert.deepEqual(text('pdfaid:conformance'), ['B']);
  for (const tag of ['xmp:CreateDate', 'xmp:ModifyDate', 'xmp:MetadataDate']) assert.deepEqual(text(tag), ['2025-01-05T06:07:08Z'], tag);
  assert.match(xml, /^<\?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"\?>/);
  assert.match(xml, /<\?xpacket end="w"\?>$/);
  const intents = doc.catalog.lookup(N('OutputIntents'));
  const intent = intents.lookup(0);
  assert.equal(intent.lookup(N('Info')).decodeText(), ICC_DESCRIPTION, 'the profile is named as what it is');
  assert.equal(intent.lookup(N('DestOutputProfile')).dict.lookup(N('N')).asNumber(), 3);
  const id = doc.context.trailerInfo.ID;
  assert.equal(id.lookup(0).asString(), 'ab'.repeat(16));
  assert.equal(isoDate(when), '2025-01-05T06:07:08Z');
});

test('no author or subject: the metadata leaves them out', () => {
  const xml = archiveXmp({ title: 'T', author: '', subject: '' }, new Date(0));
  assert.doesNotMatch(xml, /dc:creator|dc:description/);
  assert.ok(xml.includes('<dc:title><rdf:Alt><rdf:li xml:lang="x-default">T</rdf:li></rdf:Alt></dc:title>'));
});
