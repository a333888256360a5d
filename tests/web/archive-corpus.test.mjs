// The PDF side of redaction, the archive copy and size reduction over the shared corpus of real
// and malformed files: reading content streams, finding fonts and masks, the archive clean-up
// and unreferenced-object removal neither throw nor hang, and a file qpdf accepted before is
// accepted after.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { PDFDocument } from 'pdf-lib';
import { cleanArchiveCatalog, cleanArchiveObjects, cleanArchivePages, flattenForeignFontAnnots, nonEmbeddedFontPages } from '../../web/src/pdf/archive/index.js';
import { maskRefs } from '../../web/src/pdf/compress/index.js';
import { gcDoc, stripHiddenInfo, usedResources } from '../../web/src/pdf/redact/index.js';
import { root } from './page-context.mjs';
import { tmpFile } from './redact-support.mjs';

const CORPUS = path.resolve(root, '../shared/corpus/pdf');
const files = fs.existsSync(CORPUS) ? fs.readdirSync(CORPUS).filter((f) => f.toLowerCase().endsWith('.pdf')).sort() : [];
const PER_FILE_MS = 20000;

const qpdfAccepts = (file) => [0, 3].includes(spawnSync('qpdf', ['--check', file], { timeout: PER_FILE_MS }).status);

test('the corpus goes through the archive clean-up and object removal intact', { skip: files.length ? false : 'shared corpus not present' }, async () => {
  const broken = [];
  let checked = 0;
  for (const name of files) {
    const full = path.join(CORPUS, name);
    let doc;
    try {
      doc = await PDFDocument.load(fs.readFileSync(full), { ignoreEncryption: true, updateMetadata: false, throwOnInvalidObject: false });
      doc.getPages();
    } catch {
      continue; // the open flow refuses it before any of this runs
    }
    const started = Date.now();
    try {
      nonEmbeddedFontPages(doc);
      maskRefs(doc.context);
      for (const page of doc.getPages()) {
        usedResources(doc.context, page.node);
        flattenForeignFontAnnots(doc, page);
      }
      cleanArchiveCatalog(doc);
      cleanArchiveObjects(doc);
      cleanArchivePages(doc);
      stripHiddenInfo(doc);
      gcDoc(doc);
      const out = await doc.save({ updateFieldAppearances: false });
      if (qpdfAccepts(full) && !qpdfAccepts(tmpFile(out))) broken.push(name + ': qpdf rejects the result');
      checked += 1;
    } catch (err) {
      broken.push(name + ': ' + err.message);
    }
    assert.ok(Date.now() - started < PER_FILE_MS, name + ' took too long');
  }
  assert.deepEqual(broken, []);
  assert.ok(checked > files.length / 2, checked + ' of ' + files.length + ' files went through');
});
