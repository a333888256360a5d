// The PDF/A-2b archive copy in the real program, checked clause by clause with the outside tools
// (no PDF/A validator is installed here): every font embedded (pdffonts), XMP identifying part 2
// conformance B with a title equal to the document information's (Korean and "&" included) and
// the same moment, an output intent with its profile, no encryption, no scripts or attached
// files, annotations printable and visible, qpdf --check. A copy without "turn into pictures" is
// refused naming the fonts; a password-protected document gives an unprotected copy.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { PDFArray, PDFDict, PDFDocument, PDFName, PDFNumber, decodePDFRawStream } from 'pdf-lib';
import { DOMParser } from 'linkedom';
import { startWithScriptedDialogs, waitFor } from './harness.mjs';
import { attachmentCount, pdfText, qdfDump } from '../web/redact-support.mjs';
import { pdfInfo, qpdfCheck } from '../web/document-context.mjs';

const FIXTURES = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/archive');
const N = (name) => PDFName.of(name);

const dialogTitle = (t) => t.exec(() => {
  const host = document.getElementById('scrim');
  return host.classList.contains('show') ? host.querySelector('h3').textContent : null;
});
const lastToast = (t) => t.exec(() => document.getElementById('toast').textContent);

async function opened(name, password) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-archive-'));
  const file = path.join(dir, name);
  fs.copyFileSync(path.join(FIXTURES, name), file);
  const s = await startWithScriptedDialogs({ args: [file] });
  const { t } = s;
  if (password) {
    await waitFor(async () => (await dialogTitle(t)) === 'Password required', { what: 'the password dialog', timeout: 30000 });
    const field = Object.values(await t.client.findElement('css selector', '#pwField'))[0];
    await t.client.elementSendKeys(field, password + '\uE007');
  }
  await waitFor(() => t.exec((n) => typeof state === 'object' && state.name === n && state.numPages === 4 && typeof MODEL !== 'undefined', name),
    { what: name, timeout: 30000 });
  return { s, t, dir };
}

/** Opens the dialog and presses Check & save with "turn into pictures" as given. */
async function checkAndSave(t, raster) {
  await t.exec(() => runMenu('pdfa'));
  await waitFor(async () => (await dialogTitle(t)) === 'Save as PDF/A-2b (archive)', { what: 'the PDF/A dialog' });
  const lead = await t.exec((tick) => {
    document.querySelector('#paRaster').checked = tick;
    const text = document.querySelector('#scrim .lead').textContent;
    document.querySelector('#scrim [data-act="save"]').click();
    return text;
  }, raster);
  return lead;
}

/** pdffonts' rows: [{name, emb}]. */
function fontsOf(file) {
  const out = execFileSync('pdffonts', [file], { encoding: 'utf8' }).split('\n').slice(2).filter(Boolean);
  return out.map((line) => ({ name: line.split(/\s+/)[0], emb: /\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$/.exec(line)[1] }));
}

test('the archive copy: fonts embedded, metadata that agrees, no scripts or attachments, pages in missing fonts as pictures', async () => {
  const { s, t, dir } = await opened('archive.pdf');
  try {
    const out = path.join(dir, 'archive-PDFA.pdf');
    s.answer({ save: out });
    const lead = await checkAndSave(t, true);
    assert.match(lead, /not checked by a PDF\/A validator here/);
    assert.doesNotMatch(lead, /password-protected/);
    await waitFor(() => fs.existsSync(out), { what: 'the archive copy', timeout: 60000 });
    await waitFor(async () => (await lastToast(t)) === 'Saved archive-PDFA.pdf (PDF/A-2b, 3 page(s) as pictures)', { what: 'the toast' });
    assert.equal(s.asked().find((a) => a.kind === 'save').name, 'archive-PDFA.pdf');

    qpdfCheck(fs.readFileSync(out));
    const fonts = fontsOf(out);
    assert.ok(fonts.length > 0);
    assert.deepEqual(fonts.filter((f) => f.emb !== 'yes'), [], 'every font is embedded');
    const info = pdfInfo(fs.readFileSync(out)).text;
    assert.match(info, /^Encrypted:\s+no$/m);
    assert.match(info, /^Title:\s+보고서 R&D <초안>$/m);
    assert.equal(attachmentCount(fs.readFileSync(out)), 0);
    const dump = qdfDump(fs.readFileSync(out));
    for (const word of ['/JavaScript', '/JS ', '/EmbeddedFile', '/OpenAction', '/NeedAppearances', 'app.alert']) assert.ok(!dump.includes(word), word);

    const doc = await PDFDocument.load(fs.readFileSync(out), { updateMetadata: false });
    const xml = new TextDecoder().decode(doc.catalog.lookup(N('Metadata')).getContents());
    const meta = new DOMParser().parseFromString(xml.replace(/<\?xpacket[^>]*\?>/g, ''), 'text/xml');
    const text = (tag) => [...meta.getElementsByTagName(tag)].map((el) => el.textContent);
    assert.deepEqual(text('pdfaid:part'), ['2']);
    assert.deepEqual(text('pdfaid:conformance'), ['B']);
    assert.deepEqual(text('dc:title'), [doc.getTitle()], 'the XMP title is the information\'s');
    assert.equal(doc.getTitle(), '보고서 R&D <초안>');
    assert.deepEqual(text('dc:creator'), ['홍길동']);
    assert.deepEqual(text('dc:description'), ['Q&A']);
    const created = doc.context.lookup(doc.context.trailerInfo.Info).lookup(N('CreationDate')).decodeText();
    const m = /^D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)Z$/.exec(created);
    assert.deepEqual(text('xmp:CreateDate'), [`${m[1]}-${m[2]}-${m[3]}T${m[4]}:${m[5]}:${m[6]}Z`], 'one moment for both');
    assert.deepEqual(text('xmp:ModifyDate'), text('xmp:CreateDate'));
    const intent = doc.catalog.lookup(N('OutputIntents')).lookup(0);
    assert.equal(intent.lookup(N('S')).decodeText(), 'GTS_PDFA1');
    assert.equal(intent.lookup(N('DestOutputProfile')).dict.lookup(N('N')).asNumber(), 3);
    const profile = decodePDFRawStream(intent.lookup(N('DestOutputProfile'))).decode();
    assert.equal(String.fromCharCode(...profile.subarray(36, 40)), 'acsp');
    assert.ok(doc.context.trailerInfo.ID, 'the file has an identifier');

    // Pages 1–3 (fonts not embedded, page 3 through its annotation) became pictures with their
    // text kept; page 4 stays as it was drawn.
    const pages = doc.getPages();
    const pictureOnly = (page) => {
      const xobjects = page.node.lookup(N('Resources')).lookup(N('XObject'));
      return xobjects instanceof PDFDict && xobjects.keys().some((k) => k.decodeText().startsWith('TarvoPage'));
    };
    assert.deepEqual(pages.map(pictureOnly), [true, true, true, false]);
    assert.match(pdfText(fs.readFileSync(out), 1), /Plain Helvetica text/);
    assert.match(pdfText(fs.readFileSync(out), 2), /Times inside a form/);
    assert.match(pdfText(fs.readFileSync(out), 3), /normal/, 'the annotation written in a missing font is part of the picture');
    assert.match(pdfText(fs.readFileSync(out), 4), /Only embedded text/);
    // Annotations left: printable, never hidden; the script link has no action any more.
    const annots = pages[3].node.lookup(N('Annots'));
    const kinds = annots.asArray().map((v) => doc.context.lookup(v));
    for (const a of kinds) {
      const flags = a.lookup(N('F'));
      assert.ok(flags instanceof PDFNumber && (flags.asNumber() & 4) && !(flags.asNumber() & (1 | 2 | 32 | 256)));
    }
    assert.deepEqual(kinds.map((a) => a.lookup(N('Subtype')).decodeText()), ['Link', 'Link', 'Square', 'Widget'], 'the attachment left the page');
    assert.deepEqual(kinds[2].lookup(N('AP')).keys().map(String), ['/N'], 'only the normal appearance');
    assert.equal(kinds[0].get(N('A')), undefined);
    assert.ok(!(pages[2].node.lookup(N('Annots')) instanceof PDFArray), 'the annotation drawn into page 3 left it');

    // The working document did not change.
    assert.equal(await t.exec(() => state.history.length), 0);
    assert.equal(await t.exec(() => state.embedAll), false);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a watermark and page numbers drawn in standard fonts come into the copy in the embedded font, for good', async () => {
  const { s, t, dir } = await opened('archive.pdf');
  try {
    await t.execAsync(async () => {
      await setDecoration('wm', { ...WM_DEFAULTS, text: 'DRAFT' }, [3]);
      await setDecoration('num', { ...NUM_DEFAULTS, fmt: 'Page {n}' });
    });
    const before = path.join(dir, 'before.pdf');
    fs.writeFileSync(before, new Uint8Array(await t.exec(() => Array.from(state.bytes))));
    assert.ok(fontsOf(before).some((f) => /Helvetica/.test(f.name) && f.emb === 'no'), 'the working copy draws them in standard fonts');

    const out = path.join(dir, 'decorated-PDFA.pdf');
    s.answer({ save: out });
    await checkAndSave(t, true);
    await waitFor(() => fs.existsSync(out), { what: 'the archive copy', timeout: 60000 });
    qpdfCheck(fs.readFileSync(out));
    assert.deepEqual(fontsOf(out).filter((f) => f.emb !== 'yes'), [], 'every font is embedded');
    // Page 4 stays drawn (its own fonts are embedded): its watermark (drawn at a slant, so read
    // in drawing order) and its number are text there.
    const page4 = execFileSync('pdftotext', ['-raw', '-f', '4', '-l', '4', out, '-'], { encoding: 'utf8' }).replace(/\s+/g, '');
    assert.match(page4, /DRAFT/);
    assert.match(page4, /Page4/);
    assert.ok(!qdfDump(fs.readFileSync(out)).includes('/TarvoDeco'), 'the decorations are permanent, no settings left to change them');
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('without "turn into pictures" the copy is refused naming the fonts and pages; nothing is written', async () => {
  const { s, t, dir } = await opened('archive.pdf');
  try {
    await checkAndSave(t, false);
    await waitFor(async () => (await dialogTitle(t)) === 'Not saved as PDF/A', { what: 'the refusal', timeout: 60000 });
    const lead = await t.exec(() => document.querySelector('#scrim .lead').textContent);
    assert.equal(lead, 'This document can’t be made PDF/A here:• Fonts not embedded: Helvetica, Times-Roman, Courier-Bold (pages 1, 2, 3).');
    assert.deepEqual(s.asked().filter((a) => a.kind === 'save'), [], 'no Save dialog');
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a password-protected document gives an unprotected copy, and the dialog says so', async () => {
  const { s, t, dir } = await opened('archive-protected.pdf', 'pw');
  try {
    const out = path.join(dir, 'copy.pdf');
    s.answer({ save: out });
    await t.exec(() => runMenu('pdfa'));
    await waitFor(async () => (await dialogTitle(t)) === 'Save as PDF/A-2b (archive)', { what: 'the PDF/A dialog' });
    const lead = await t.exec(() => {
      document.querySelector('#paName').value = ' copy ';
      const text = document.querySelector('#scrim .lead').textContent;
      document.querySelector('#scrim [data-act="save"]').click();
      return text;
    });
    assert.match(lead, /PDF\/A can’t be password-protected — the archive copy is saved without protection\./);
    await waitFor(() => fs.existsSync(out), { what: 'the copy', timeout: 60000 });
    const info = pdfInfo(fs.readFileSync(out)).text;
    assert.match(info, /^Encrypted:\s+no$/m);
    qpdfCheck(fs.readFileSync(out));
    assert.deepEqual(fontsOf(out).filter((f) => f.emb !== 'yes'), []);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
