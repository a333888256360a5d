// What opening, extract, split, move, delete and insert keep of a document, judged against what
// qpdf keeps for the same operation (its --pages), and pictures that must be refused plainly
// instead of freezing the page or showing a programmer's message. Fixtures: tests/fixtures/
// make-integrity-fixtures.mjs.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import JSZip from 'jszip';
import { DOMParser } from 'linkedom';
import {
  documentPage, textPdf, openBytes, qpdfCheck, pdfInfo, qpdfJson, qpdfPages, workingBytes,
} from './document-context.mjs';
import { root } from './page-context.mjs';
import { scratchDir, withScratchFile } from '../scratch.mjs';

const DIR = path.join(root, 'tests/fixtures/integrity');
const fixture = (name) => new Uint8Array(fs.readFileSync(path.join(DIR, name)));
const RICH = fixture('rich.pdf');

function page() {
  return documentPage({ globals: { DOMParser } });
}

async function openFile(p, name) {
  p.ctx.handed = [new p.ctx.File([fixture(name)], name)];
  await p.run('openFiles(handed)');
  return p;
}

/** The named destinations of qpdf's JSON of a file, each with the page it leads to (null when that
 *  page is not in the file). */
function namedDestinations(json, catalog) {
  const names = catalog['/Names'] && catalog['/Names']['/Dests'] && catalog['/Names']['/Dests']['/Names'];
  if (!names) return [];
  const pageOf = new Map(json.pages.map((p, k) => [p.object, k + 1]));
  const out = [];
  for (let k = 0; k + 1 < names.length; k += 2) out.push([names[k].replace(/^u:/, ''), pageOf.get(names[k + 1][0]) ?? null]);
  return out;
}

/** Labels, bookmarks (with the page they lead to), form fields (with their page), attachments,
 *  tagging, optional-content settings and what pdftotext reads: what an operation must keep. */
function kept(bytes) {
  qpdfCheck(bytes);
  const [json, text] = withScratchFile(bytes, 'f.pdf', (file) => [
    JSON.parse(execFileSync('qpdf', ['--json', file], { encoding: 'utf8', maxBuffer: 1 << 26 })),
    execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' }),
  ], 'tarvo-kept-');
  const catalog = Object.values(json.qpdf[1]).find((o) => o && o.value && o.value['/Type'] === '/Catalog').value;
  return {
    labels: json.pages.map((p) => p.label),
    outlines: json.outlines.filter((o) => o.destpageposfrom1 !== null).map((o) => [o.title, o.destpageposfrom1]),
    fields: json.acroform.fields.map((f) => [f.fullname, f.pageposfrom1]),
    attachments: Object.keys(json.attachments),
    tagged: !!catalog['/StructTreeRoot'] && !!catalog['/MarkInfo'],
    metadata: !!catalog['/Metadata'],
    hiddenLayers: catalog['/OCProperties'] ? catalog['/OCProperties']['/D']['/OFF'].length : 0,
    destinations: namedDestinations(json, catalog),
    text: text.split(/\s+/).filter(Boolean).join(' '),
    rotations: pdfInfo(bytes).boxes.map((b) => b.rot),
  };
}

test('extract keeps what qpdf keeps: bookmarks, fields, labels, structure, metadata, attachments, hidden layers', async () => {
  for (const targets of [[2, 3], [0], [1, 2]]) {
    const p = await openFile(page(), 'rich.pdf');
    p.run(`state.selected = new Set(${JSON.stringify(targets)})`);
    await p.run('extract()');
    const ours = kept(p.bridge.saved.at(-1).data);
    const theirs = kept(qpdfPages(RICH, '.', targets.map((i) => i + 1).join(',')));
    // qpdf keeps every name and leaves those of removed pages leading nowhere; here they go.
    theirs.destinations = theirs.destinations.filter(([, to]) => to !== null);
    assert.deepEqual(ours, theirs, `pages ${targets}`);
    assert.ok(!ours.text.includes('Hidden'), 'the hidden layer stays hidden');
  }
});

test('split keeps the same in every part', async () => {
  const p = await openFile(page(), 'rich.pdf');
  await p.run('splitDoc(partsEvery(2, 4))');
  const zip = await JSZip.loadAsync(p.bridge.saved.at(-1).data);
  const names = Object.keys(zip.files).sort();
  assert.deepEqual(names, ['rich-01-p1-2.pdf', 'rich-02-p3-4.pdf']);
  for (const [k, range] of [[0, '1-2'], [1, '3-4']]) {
    const part = await zip.file(names[k]).async('uint8array');
    const theirs = kept(qpdfPages(RICH, '.', range));
    theirs.destinations = theirs.destinations.filter(([, to]) => to !== null);
    assert.deepEqual(kept(part), theirs, names[k]);
  }
});

test('page labels follow their pages through delete, move and insert, as qpdf moves them', async () => {
  const blank = await textPdf(1);
  const three = await textPdf(3);
  const cases = [
    // [what, the change on the rich document, qpdf's selection, inserted pages (output positions from 1)]
    ['delete page 2', 'state.selected = new Set([1]); structural((doc) => deletePages(doc, [1]))', ['.', '1,3-4'], []],
    ['move page 1 to the end', 'reorderMove(0, 3)', ['.', '2-4,1'], []],
    ['a blank page after page 1', 'state.current = 0; insertBlank()', ['.', '1', 'BLANK', '.', '2-4'], [2]],
    ['three pages after page 2', 'insertFiles([new File([three], "three.pdf")], 2)', ['.', '1-2', 'THREE', '.', '3-4'], [3, 4, 5]],
  ];
  const dir = scratchDir('tarvo-labels-');
  const files = { BLANK: path.join(dir, 'blank.pdf'), THREE: path.join(dir, 'three.pdf') };
  fs.writeFileSync(files.BLANK, blank);
  fs.writeFileSync(files.THREE, three);
  for (const [what, change, selection, inserted] of cases) {
    const p = await openFile(page(), 'rich.pdf');
    p.ctx.three = three;
    await p.run(change);
    const ours = kept(workingBytes(p)).labels;
    const theirs = kept(qpdfPages(RICH, ...selection.map((s) => files[s] || s))).labels;
    assert.equal(ours.length, theirs.length, what);
    ours.forEach((label, k) => {
      if (inserted.includes(k + 1)) {
        // qpdf gives such a page a number without a style (an empty label); here it is shown.
        assert.deepEqual(label, { '/S': '/D', '/St': theirs[k]['/St'] }, `${what}: inserted page ${k + 1}`);
      } else {
        assert.deepEqual(label, theirs[k], `${what}: page ${k + 1}`);
      }
    });
  }
});

test('a file with labels inserted into one without keeps its labels', async () => {
  const p = page();
  await openBytes(p, await textPdf(3), 'plain.pdf');
  p.ctx.rich = RICH;
  await p.run('insertFiles([new File([rich], "rich.pdf")], 1)');
  const labels = qpdfJson(workingBytes(p)).pages.map((pg) => pg.label);
  assert.deepEqual(labels.slice(1, 5), [{ '/S': '/r', '/St': 1 }, { '/S': '/r', '/St': 2 }, { '/S': '/D', '/St': 1 }, { '/S': '/D', '/St': 2 }]);
  assert.deepEqual([labels[0], labels[5], labels[6]], [1, 6, 7].map((n) => ({ '/S': '/D', '/St': n })));
});

test('a moved page keeps the size, rotation and fonts it inherited from its page-tree node', async () => {
  for (const [from, to, selection] of [[0, 3, '2-4,1'], [3, 0, '4,1-3'], [1, 2, '1,3,2,4']]) {
    const p = await openFile(page(), 'rich.pdf');
    await p.run(`reorderMove(${from}, ${to})`);
    const ours = workingBytes(p);
    const theirs = qpdfPages(RICH, '.', selection);
    assert.deepEqual(pdfInfo(ours).boxes, pdfInfo(theirs).boxes, `${from} → ${to}`);
    assert.equal(kept(ours).text, kept(theirs).text, `${from} → ${to}: every page's text still shows`);
  }
});

test('pictures that would freeze the page or lie about their kind get a plain answer', async () => {
  const cases = [
    // [file, pages of the document after it, last error toast]
    ['laughs.svg', null, "Couldn't open: laughs.svg declares a document type or entities, which SVG pictures opened here may not do"],
    ['use-bomb.svg', null, "Couldn't open: use-bomb.svg repeats its shapes too often to be drawn"],
    ['foreign.svg', null, "Couldn't open: foreign.svg holds web content (foreignObject) that Tarvo can't draw into a page"],
    ['not-a-picture.png', null, "Couldn't open: not-a-picture.png isn't a picture Tarvo can read"],
    ['pdf-named.png', 4, null],
    ['png-named.pdf', 1, null],
  ];
  for (const [name, pages, error] of cases) {
    const p = page();
    await openBytes(p, await textPdf(2), 'before.pdf');
    p.toasts.length = 0;
    const started = Date.now();
    await openFile(p, name);
    assert.ok(Date.now() - started < 3000, `${name} is answered at once`);
    const errors = p.toasts.filter(([, e]) => e).map(([m]) => m);
    if (error) {
      assert.deepEqual(errors, [error], name);
      assert.equal(p.run('state.name'), 'before.pdf', `${name}: the document shown stays`);
    } else {
      assert.deepEqual(errors, [], name);
      assert.equal(p.run('state.numPages'), pages, name);
      assert.equal(p.run('state.name'), name);
    }
  }
});
