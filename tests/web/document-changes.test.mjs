// What the faster paths of opening, changing and undoing must not change: comments are in the
// overlay before a page holding them is drawn, undo gives back the exact bytes of each earlier
// version, a change redraws only its pages, the files written out hold no earlier versions, and
// operations asked for meanwhile wait their turn.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import zlib from 'node:zlib';
import { annotationCounts, documentPage, openBytes, pageLabels, pdfInfo, pdfText, qpdfCheck, textPdf, workingBytes } from './document-context.mjs';

const require = createRequire(import.meta.url);
const { PDFDocument, PDFHexString, PDFName, PDFString, StandardFonts } = require('pdf-lib');

/** Waits until `probe` answers something truthy (a page drawn a moment after its reload). */
async function eventually(probe, what) {
  for (let k = 0; k < 200; k++) {
    const value = probe();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error('never: ' + what);
}

/** A PDF of `count` pages with a square comment (one the overlay takes over) on each page of
 *  `commented` (indices). */
async function commentedPdf(count, commented) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 0; k < count; k++) {
    const page = doc.addPage([300, 400]);
    page.drawText('Page ' + (k + 1), { x: 30, y: 340, size: 20, font });
    if (!commented.includes(k)) continue;
    const annot = doc.context.obj({ Type: 'Annot', Subtype: 'Square', Rect: [50, 50, 150, 150], C: [1, 0, 0], F: 4 });
    annot.set(PDFName.of('NM'), PDFString.of('tarvo-' + k));
    page.node.set(PDFName.of('Annots'), doc.context.obj([doc.context.register(annot)]));
  }
  return doc.save();
}

/** A page whose renderer records every drawing started: the page, the comments the overlay held
 *  then, and whether the renderer's page still listed a comment annotation. */
function recordingPage() {
  const page = documentPage();
  page.run(`drawn = [];
    document.createElement('canvas').constructor.prototype.getContext = function () { return {}; };
    const open = services.pdfjsOpen;
    services.pdfjsOpen = async (...args) => {
      const doc = await open(...args);
      const getPage = doc.getPage.bind(doc);
      doc.getPage = async (n) => {
        const real = await getPage(n);
        const listed = (await real.getAnnotations()).filter((a) => a.subtype === 'Square').length;
        return Object.assign(Object.create(real), {
          render() {
            drawn.push({ i: n - 1, held: (state.annos[n - 1] || []).length, listed });
            return { promise: Promise.resolve(), cancel() {} };
          },
        });
      };
      return doc;
    };`);
  return page;
}

test('a page holding comments is drawn only once they are in the overlay, and without them', async () => {
  const page = recordingPage();
  await openBytes(page, await commentedPdf(3, [0]), 'first.pdf');
  const first = await eventually(() => page.run('drawn').find((d) => d.i === 0), 'page 1 drawn');
  assert.equal(first.held, 1, 'its comment was in the overlay');
  assert.equal(first.listed, 0, 'the renderer did not draw it too');
});

test('the first page is drawn before the comments of other pages are read', async () => {
  const page = recordingPage();
  await openBytes(page, await commentedPdf(3, [2]), 'late.pdf');
  const first = await eventually(() => page.run('drawn').find((d) => d.i === 0), 'page 1 drawn');
  assert.equal(page.run('JSON.stringify(state.annos)') !== '{}', true, 'page 3\'s comment was read');
  assert.equal(first.held, 0, 'page 1 was drawn before page 3\'s comment was read');
});

test('an operation asked for while the comments are read waits for them', async () => {
  const page = recordingPage();
  const bytes = await commentedPdf(2, [0, 1]);
  // Asked for just as the open starts reading the comments.
  page.run(`rotated = null;
    (() => {
      const read = services.importAnnots;
      services.importAnnots = (b, p) => { if (!rotated) rotated = rotate(90); return read(b, p); };
    })();`);
  const opened = openBytes(page, bytes, 'busy.pdf');
  await opened;
  await page.run('rotated');
  const out = new Uint8Array(await page.run('exportBytes(true)'));
  assert.deepEqual(annotationCounts(out), [1, 1], 'each comment once');
  assert.equal(pdfInfo(out).boxes[0].rot, 90);
});

test('undo gives back the exact bytes of every earlier version', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(6), 'six.pdf');
  const versions = [workingBytes(page)];
  const steps = [
    'rotate(90)',
    'structural((doc) => deletePages(doc, [1]), "Deleted")',
    'reorderMove(0, 3)',
    'insertBlank()',
  ];
  for (const step of steps) {
    await page.run(step);
    versions.push(workingBytes(page));
  }
  for (const bytes of versions) qpdfCheck(bytes);
  for (let k = versions.length - 2; k >= 0; k--) {
    await page.run('undo()');
    assert.deepEqual(workingBytes(page), versions[k], 'after undoing back to version ' + k);
  }
});

test('a change redraws only its pages: the others keep their elements and pictures, in the new order', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(6), 'six.pdf');
  // Every page placed (the stage places the far ones a batch per frame).
  await new Promise((r) => setTimeout(r, 100));
  page.run('records = () => state.pages.slice(); thumbs = () => [...document.getElementById("thumbs").children]');
  const shown = () => ({
    labels: page.run('state.pages.map((r) => r.label.textContent).join()'),
    order: page.run('[...document.getElementById("pages").children].every((el, k) => el === state.pages[k].wrap && el.dataset.i === String(k))'),
    thumbNumbers: page.run('thumbs().map((el) => el.dataset.i + ":" + el.textContent).join()'),
  });
  const same = (before, now) => Array.from(now, (rec) => before.indexOf(rec));

  let before = page.run('records()');
  let beforeThumbs = page.run('thumbs()');
  await page.run('(state.current = 2, state.selected = new Set([2]), rotate(90))');
  assert.deepEqual(same(before, page.run('records()')), [0, 1, -1, 3, 4, 5], 'rotating page 3 redraws it alone');
  assert.deepEqual(same(beforeThumbs, page.run('thumbs()')), [0, 1, -1, 3, 4, 5]);

  before = page.run('records()');
  beforeThumbs = page.run('thumbs()');
  await page.run('structural((doc) => deletePages(doc, [0, 4]), "Deleted")');
  assert.deepEqual(same(before, page.run('records()')), [1, 2, 3, 5], 'deleting keeps the rest');
  assert.deepEqual(same(beforeThumbs, page.run('thumbs()')), [1, 2, 3, 5]);
  assert.deepEqual(shown(), { labels: 'Page 1,Page 2,Page 3,Page 4', order: true, thumbNumbers: '0:1,1:2,2:3,3:4' });

  before = page.run('records()');
  await page.run('undo()');
  assert.deepEqual(same(before, page.run('records()')), [-1, 0, 1, 2, -1, 3], 'undo brings the two pages back, keeps the others');
  assert.equal(shown().order, true);
  assert.equal(pdfInfo(workingBytes(page)).pages, 6);
});

test('a change draws again only the pages it touched, the current page too', async () => {
  const page = recordingPage();
  await openBytes(page, await textPdf(5), 'five.pdf');
  await eventually(() => page.run('state.pages.every((rec) => rec.rendered)'), 'every page drawn');
  const drawnBy = async (step) => {
    page.run('drawn = []');
    await page.run(step);
    await new Promise((r) => setTimeout(r, 50)); // pages near the view are drawn after the change
    return page.run('drawn.map((d) => d.i).sort().join()');
  };
  // The page moved is drawn again (it gets its inherited attributes as its own), the current page,
  // which only moved up, is not.
  assert.equal(await drawnBy('(state.current = 1, state.selected = new Set([1]), reorderMove(0, 3))'), '3', 'a move draws the page moved');
  assert.equal(await drawnBy('undo()'), '0', 'its undo the same page where it is back');
  assert.equal(await drawnBy('(state.current = 2, state.selected = new Set([2]), rotate(90))'), '2', 'a rotation draws its page');
  assert.equal(await drawnBy('undo()'), '2', 'and its undo the same page');
  assert.equal(await drawnBy('(state.current = 0, state.selected = new Set([0]), structural((doc) => deletePages(doc, [0]), "Deleted"))'), '', 'a delete draws nothing');
  assert.equal(await drawnBy('undo()'), '0', 'its undo draws the page it brings back');
});

/** The text of a PDF's bytes with every stream that inflates inflated: what anyone reading the
 *  file could find in it, object streams included. */
function readableText(bytes) {
  const raw = Buffer.from(bytes).toString('latin1');
  const parts = [raw];
  for (const m of raw.matchAll(/stream\r?\n/g)) {
    const start = m.index + m[0].length;
    const end = raw.indexOf('endstream', start);
    if (end < 0) continue;
    try {
      parts.push(zlib.inflateSync(Buffer.from(raw.slice(start, end), 'latin1'), { finishFlush: zlib.constants.Z_SYNC_FLUSH }).toString('latin1'));
    } catch {
      // not a compressed stream
    }
  }
  return parts.join('\n');
}

test('the file written out holds the document as it is, not the earlier versions kept for undo', async () => {
  const page = documentPage();
  const source = await PDFDocument.load(await textPdf(3, { title: 'Quarterly secrets' }));
  await openBytes(page, await source.save({ useObjectStreams: false }), 'q.pdf');
  await page.run('rotate(90)');
  await page.run('structural((doc) => { doc.setTitle("Public"); }, "Info updated", "modify")');
  const secret = PDFHexString.fromText('Quarterly secrets').toString().slice(1, -1);
  assert.ok(readableText(workingBytes(page)).includes(secret), 'the working bytes keep the old title for undo');
  const out = new Uint8Array(await page.run('exportBytes(true)'));
  qpdfCheck(out);
  assert.ok(readableText(out).includes(PDFHexString.fromText('Public').toString().slice(1, -1)), 'the new title is found in the file');
  assert.ok(!readableText(out).includes(secret), 'the old title is not in the file');
  assert.match(pdfInfo(out).text, /^Title:\s+Public$/m);
  assert.equal(pdfInfo(out).boxes[0].rot, 90);
  assert.equal(Buffer.from(out).toString('latin1').match(/%%EOF/g).length, 1, 'one version');
});

/** A page of the document test context whose pdf-lib parses are counted (`reads`), as are the
 *  comment imports (`imports`, whether each was handed the file's reader). */
function countingPage() {
  // The engine's stream decompression, which the page finds in the web view.
  const page = documentPage({ globals: { Response, DecompressionStream } });
  page.run(`reads = 0;
    imports = [];
    (() => {
      const forBytes = PDFLib.PDFParser.forBytesWithOptions;
      PDFLib.PDFParser.forBytesWithOptions = (...args) => { reads += 1; return forBytes(...args); };
      const read = services.importAnnots;
      services.importAnnots = (bytes, parsed) => { imports.push(!!parsed); return read(bytes, parsed); };
    })();`);
  return page;
}

test('a file is read when it opens only if it may hold comments; a change reads it once, undo not at all', async () => {
  const commented = countingPage();
  await openBytes(commented, await commentedPdf(4, [1]), 'commented.pdf');
  assert.equal(commented.run('reads'), 1, 'a file with a comment is read to take its comment');
  assert.equal(commented.run('JSON.stringify(Object.keys(state.annos).filter((i) => state.annos[i].length))'), '["1"]');

  // A book read without a change never pays for a parse of the whole file.
  const page = countingPage();
  await openBytes(page, await textPdf(4), 'once.pdf');
  const counts = () => ({ reads: page.run('reads'), imports: page.run('imports.join()') });
  assert.deepEqual(counts(), { reads: 0, imports: 'true' }, 'a file without comments is not read');
  await page.run('rotate(90)');
  await page.run('reorderMove(0, 2)');
  assert.deepEqual(counts(), { reads: 1, imports: 'true,true,true' }, 'the first change reads it, the next one uses that');
  await page.run('undo()');
  await page.run('undo()');
  assert.deepEqual(counts(), { reads: 1, imports: 'true,true,true' }, 'undo reads nothing');
  await page.run('rotate(90)');
  assert.equal(page.run('reads'), 1, 'a change after undo starts from the document rewound, not read again');
});

test('undo across changes made in place and a document replaced whole gives back each version, its comment kept', async () => {
  const page = documentPage();
  await openBytes(page, await commentedPdf(4, [1]), 'mixed.pdf');
  const comments = () => page.run('JSON.stringify(Object.entries(state.annos).filter(([, list]) => list.length).map(([i, list]) => [i, list.length]))');
  const versions = [{ bytes: workingBytes(page), comments: comments() }];
  const steps = [
    '(state.current = 1, state.selected = new Set([1]), rotate(90))',
    // A replacement written whole, as redaction and size reduction make one.
    'queueOperation(() => replaceDocumentNow(async () => writePdf(await parsePdf(await bytesWithEdits()))))',
    '(state.current = 0, state.selected = new Set([0]), rotate(-90))',
    'reorderMove(1, 3)',
  ];
  for (const step of steps) {
    await page.run(step);
    versions.push({ bytes: workingBytes(page), comments: comments() });
    qpdfCheck(versions[versions.length - 1].bytes);
  }
  assert.deepEqual(versions.map((v) => v.comments), ['[["1",1]]', '[["1",1]]', '[["1",1]]', '[["1",1]]', '[["3",1]]'], 'the comment follows its page');
  assert.deepEqual(pdfInfo(versions[4].bytes).boxes.map((b) => b.rot), [270, 0, 0, 90]);
  for (let k = versions.length - 2; k >= 0; k--) {
    await page.run('undo()');
    assert.deepEqual(workingBytes(page), versions[k].bytes, 'after undoing back to version ' + k);
    assert.equal(comments(), versions[k].comments, 'the comment of version ' + k);
  }
  const out = new Uint8Array(await page.run('exportBytes(true)'));
  assert.deepEqual(annotationCounts(out), [0, 1, 0, 0]);
});

// Changes undone before the next one: the document the next change starts from is the kept one
// put back as it was, so that change must come out as if the undone one had never been made.
const UNDONE_FIRST = [
  ['a rotation', '(state.current = 1, state.selected = new Set([1]), rotate(90))'],
  ['a delete', 'structural((doc) => deletePages(doc, [0]), "Deleted")'],
  ['a move', 'reorderMove(0, 3)'],
  ['a blank page inserted', '(state.current = 2, state.selected = new Set([2]), insertBlank())'],
  ['a crop', 'structural((doc) => cropPages(doc, [0], { top: 20, right: 20, bottom: 20, left: 20 }), "Cropped", "modify")'],
  ['a new title', 'structural((doc) => { doc.setTitle("Interim"); }, "Info updated", "modify")'],
  ['text drawn on a page', 'structural((doc) => { doc.getPage(0).drawText("Undone stamp", { x: 20, y: 20, size: 12 }); }, "Stamped", "modify")'],
];
const THEN = [
  '(state.current = 2, state.selected = new Set([2]), rotate(-90))',
  'structural((doc) => { doc.getPage(0).drawText("Later stamp", { x: 20, y: 40, size: 12 }); doc.setTitle("Final"); }, "Stamped", "modify")',
];

/** What a reader sees of a written file: pages, their boxes and rotations, the title, the text. */
function asRead(bytes) {
  const info = pdfInfo(bytes);
  return { boxes: info.boxes, title: (/^Title:\s+(.*)$/m.exec(info.text) || [])[1], text: pdfText(bytes) };
}

test('a change after an undo comes out as if the undone change had never been made', async () => {
  const original = await textPdf(5);
  const straight = documentPage();
  await openBytes(straight, original, 'five.pdf');
  for (const step of THEN) await straight.run(step);
  const expected = asRead(new Uint8Array(await straight.run('exportBytes(true)')));
  assert.match(expected.text, /Later stamp/);

  for (const [what, first] of UNDONE_FIRST) {
    const page = documentPage();
    await openBytes(page, original, 'five.pdf');
    const opened = workingBytes(page);
    await page.run(first);
    assert.notDeepEqual(workingBytes(page), opened, what + ' changed the document');
    await page.run('undo()');
    const versions = [workingBytes(page)];
    for (const step of THEN) {
      await page.run(step);
      versions.push(workingBytes(page));
      qpdfCheck(versions[versions.length - 1]);
    }
    const out = new Uint8Array(await page.run('exportBytes(true)'));
    qpdfCheck(out);
    assert.deepEqual(asRead(out), expected, 'after ' + what + ' and its undo');
    assert.doesNotMatch(pdfText(versions[versions.length - 1]), /Undone stamp/, what);
    for (let k = versions.length - 2; k >= 0; k--) {
      await page.run('undo()');
      assert.deepEqual(workingBytes(page), versions[k], what + ': undo back to version ' + k);
    }
    assert.deepEqual(workingBytes(page), opened, what + ': back to the file as opened');
  }
});

test('the renderer always shows the working version: after changes, quick undos, an undo during a change', async () => {
  const page = documentPage();
  await openBytes(page, await textPdf(4), 'four.pdf');
  // Each page's text and rotation, as the renderer's document has them and as the bytes read.
  const shown = () => page.run(`(async () => {
    const out = [];
    for (let k = 1; k <= state.doc.numPages; k++) {
      const p = await state.doc.getPage(k);
      out.push((await p.getTextContent()).items.map((item) => item.str).join('') + '@' + p.rotate);
    }
    return out.join();
  })()`);
  const inBytes = () => {
    const bytes = workingBytes(page);
    const { boxes } = pdfInfo(bytes);
    return pageLabels(bytes).map((n, k) => 'Page ' + n + '@' + boxes[k].rot).join();
  };
  const opened = inBytes();
  const steps = [
    ['a rotation', () => page.run('(state.current = 1, state.selected = new Set([1]), rotate(90))')],
    ['a move', () => page.run('reorderMove(0, 2)')],
    ['a delete', () => page.run('structural((doc) => deletePages(doc, [3]), "Deleted")')],
    ['two undos in quick succession', () => Promise.all([page.run('undo()'), page.run('undo()')])],
    ['an undo asked for while a change runs', () => Promise.all([page.run('(state.current = 2, state.selected = new Set([2]), rotate(-90))'), page.run('undo()')])],
    ['a change right after an undo', () => page.run('reorderMove(3, 0)')],
    ['an undo', () => page.run('undo()')],
    ['the last undo', () => page.run('undo()')],
  ];
  const seen = [opened];
  for (const [what, step] of steps) {
    await step();
    const now = inBytes();
    assert.equal(await shown(), now, 'after ' + what);
    assert.equal(page.run('state.numPages'), now.split(',').length, 'page count after ' + what);
    seen.push(now);
  }
  assert.equal(seen[seen.length - 1], opened, 'every change undone');
  assert.ok(new Set(seen).size >= 4, 'the steps showed different versions: ' + seen.join(' | '));
});

test('renderer documents of earlier versions are let go once undo can no longer show them', async () => {
  const page = documentPage();
  page.run(`opened = [];
    (() => {
      const open = services.pdfjsOpen;
      services.pdfjsOpen = async (...args) => { const doc = await open(...args); opened.push(doc); return doc; };
    })();`);
  // Documents no longer needed are released once the page has been quiet for a moment.
  const live = async () => {
    await new Promise((r) => setTimeout(r, 1200));
    assert.equal(page.run('state.doc.loadingTask.destroyed'), false, 'the shown document is never released');
    return page.run('opened.filter((doc) => !doc.loadingTask.destroyed).length');
  };
  await openBytes(page, await textPdf(4), 'four.pdf');
  assert.equal(await live(), 1);
  await page.run('rotate(90)');
  await page.run('reorderMove(0, 2)');
  assert.equal(await live(), 3, 'the versions the two changes started from are kept for their undo');
  await page.run('structural((doc) => deletePages(doc, [1]), "Deleted")');
  assert.equal(await live(), 3, 'two earlier versions at most');
  await page.run('undo()');
  assert.equal(await live(), 2, 'the version undone is let go');
  page.run('state.savedEdits = state.edits'); // saved: another file opens without a question
  await openBytes(page, await textPdf(2), 'two.pdf');
  assert.equal(await live(), 1, 'a new document lets every earlier one go');
});
