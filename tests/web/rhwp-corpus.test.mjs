// Every HWP and HWPX of the shared corpus that the engine opens keeps its text, page by page,
// when saved as HWPX and as HWP and opened again. Skipped when the corpus is absent.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { engineReady, corpusFiles } from './rhwp-engine.mjs';
import { HwpDocument } from '../../web/rhwp/src/engine.js';

before(engineReady);

function pagesText(doc) {
  const pages = [];
  for (let i = 0; i < doc.pageCount(); i++) pages.push(JSON.parse(doc.getPageText(i)));
  return pages;
}

function exportAndReopen(doc, format) {
  const result = format === 'hwpx' ? doc.exportHwpxWithReport() : doc.exportHwpWithReport();
  const report = JSON.parse(result.contentLoss());
  const bytes = result.takeBytes();
  result.free();
  return { reopened: new HwpDocument(bytes), report };
}

for (const kind of ['hwp', 'hwpx']) {
  const files = corpusFiles(kind);
  test(`corpus ${kind}: text survives saving as HWPX and HWP`, { skip: files.length ? false : 'corpus absent' }, () => {
    const opened = [];
    for (const file of files) {
      let doc;
      try {
        doc = new HwpDocument(new Uint8Array(fs.readFileSync(file)));
      } catch {
        continue; // the engine refuses it; the page tells the user why
      }
      const name = path.basename(file);
      const text = pagesText(doc);
      assert.ok(doc.pageCount() > 0, `${name} has pages`);
      for (const format of ['hwpx', 'hwp']) {
        const { reopened, report } = exportAndReopen(doc, format);
        assert.equal(report.outputFormat, format, `${name}: the report is of the ${format} save`);
        assert.deepEqual(pagesText(reopened), text, `${name} saved as ${format}: the same text on every page`);
        reopened.free();
      }
      doc.free();
      opened.push(name);
    }
    assert.ok(opened.length > 0, 'the engine opened files of the corpus');
  });
}
