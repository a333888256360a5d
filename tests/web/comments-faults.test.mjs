// Comments written by other programs, opened and saved (and their page turned) as the page does
// it, judged by qpdf: the files are made by tests/fixtures/make-comment-fixtures.mjs, one per
// way such comments used to be changed on the way through.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { annotationFace, commentsContext, near, openAndSave, openRotateSave, qpdfAnnotations, qpdfText, root } from './comments-support.mjs';
import { scratchDir } from '../scratch.mjs';

const fixture = (name) => new Uint8Array(fs.readFileSync(path.join(root, 'tests/fixtures/comments', name)));
const tmp = scratchDir('tarvo-comment-faults-');

let written = 0;
/** The annotations of page 1 of bytes, by name. */
function annotsByName(bytes) {
  const file = path.join(tmp, `out-${written++}.pdf`);
  fs.writeFileSync(file, bytes);
  return new Map(qpdfAnnotations(file)[0].map((a) => [qpdfText(a['/NM']), a]));
}
const byNameOfFixture = (name) => annotsByName(fixture(name));

/** The path operators of an appearance stream after its leading `cm`, mapped to user space:
 *  [{width, from: [u, v], to: [u, v]}] for every "w … m … l" of it. */
function strokedLines(ap) {
  const ops = Buffer.from(ap.data, 'base64').toString('latin1');
  const cm = /q (\S+) (\S+) (\S+) (\S+) (\S+) (\S+) cm/.exec(ops).slice(1).map(Number);
  const user = (x, y) => [cm[0] * x + cm[2] * y + cm[4], cm[1] * x + cm[3] * y + cm[5]];
  const lines = [];
  for (const m of ops.matchAll(/(\S+) w (\S+) (\S+) m (\S+) (\S+) l/g)) {
    const [w, x1, y1, x2, y2] = m.slice(1).map(Number);
    lines.push({ width: w * Math.hypot(cm[0], cm[1]), from: user(x1, y1), to: user(x2, y2) });
  }
  return lines;
}

test('underlines and strike-outs turn with their page: the line runs along the text, as thick as the text makes it', async () => {
  const env = commentsContext();
  const before = byNameOfFixture('marks.pdf');
  for (const [how, save] of [['unchanged', (b) => openAndSave(env, b)], ['page turned', (b) => openRotateSave(env, b, 0)]]) {
    const after = annotsByName(await save(fixture('marks.pdf')));
    for (const nm of ['underline', 'strike-out', 'highlight']) {
      const [a, b] = [before.get(nm), after.get(nm)];
      assert.ok(b, `${how}: ${nm} is still there`);
      assert.deepEqual(annotationFace(b).QuadPoints, annotationFace(a).QuadPoints, `${how}: ${nm} keeps its quads`);
      assert.deepEqual(b['/Rect'], a['/Rect'], `${how}: ${nm} keeps its rectangle`);
    }
    for (const nm of ['underline', 'strike-out']) {
      const q = before.get(nm)['/QuadPoints'];
      const [line] = strokedLines(after.get(nm)['/AP']['/N']);
      // The text is 14-point Helvetica from x = q[0] to q[2], between v = q[5] and q[1].
      assert.ok(line.width > 0.6 && line.width < 1.2, `${how}: ${nm} drawn ${line.width} thick`);
      assert.ok(near(line.from[1], line.to[1], 0.01), `${how}: ${nm} runs along the text: ${line.from} → ${line.to}`);
      assert.ok(near(Math.abs(line.to[0] - line.from[0]), q[2] - q[0], 0.01), `${how}: ${nm} as long as the text`);
      assert.ok(line.from[1] > q[5] && line.from[1] < q[1], `${how}: ${nm} within the text's height`);
    }
    // On screen the overlay draws the same lines: after the turn they run down the page.
    if (how === 'page turned') {
      const marks = env.state.annos[0].filter((r) => r.mark);
      for (const r of marks) {
        const l = env.fn('markLine')(r.rects[0], r.mark);
        assert.ok(near(l.x1, l.x2, 0.01) && l.t < 1.2, `${r.mark} on the turned page: ${JSON.stringify(l)}`);
      }
    }
  }
});

test('annotations the overlay cannot reproduce stay in the file untouched; a text box it can comes back with its size and colour in DA and no fill', async () => {
  const env = commentsContext();
  const before = byNameOfFixture('kept-native.pdf');
  const KEPT = ['arabic', 'ol-chiki', 'chinese', 'turned', 'filled', 'centred', 'appearance-only', 'highlighter', 'layer', 'dimension'];
  for (const [how, save] of [['unchanged', (b) => openAndSave(env, b)], ['page turned', (b) => openRotateSave(env, b, 0)]]) {
    const after = annotsByName(await save(fixture('kept-native.pdf')));
    for (const nm of KEPT) assert.deepEqual(after.get(nm), before.get(nm), `${how}: ${nm} untouched`);
    // Only the purple text box became a comment; once its page is turned, it turns with the
    // page in every viewer, which the overlay's upright text boxes cannot show: it stays.
    const taken = how === 'unchanged' ? [['text', 'purple']] : [];
    assert.deepEqual(Object.values(env.state.annos).flat().map((r) => [r.type, r.meta.NM]), taken, how);
    const purple = after.get('purple');
    assert.equal(purple['/C'], undefined, `${how}: a text box without a fill is written without C`);
    assert.match(qpdfText(purple['/DA']), /^\/Helv 14 Tf 0\.502 0 0\.502 rg$/, how);
    assert.equal(qpdfText(purple['/Contents']), 'Purple words', how);
    assert.deepEqual(purple['/Rect'], before.get('purple')['/Rect'], `${how}: the box keeps the size its program gave it`);
  }
  // Moved in the workbench, the text box is written where it now is, as large as its text.
  env.state.annos = {};
  const working = await env.fn('importAnnots')(fixture('kept-native.pdf'));
  const [box] = env.state.annos[0];
  box.x += 50;
  const moved = annotsByName(await env.fn('bake')(working, false)).get('purple')['/Rect'];
  const was = before.get('purple')['/Rect'];
  assert.ok(near(moved[0], was[0] + 50, 0.01) && near(moved[3], was[3], 0.01) && moved[2] - moved[0] < 120, `moved: ${moved}`);
});

test('sticky notes on a turned page keep their corner and flags; a new one is written upright, NoRotate', async () => {
  const env = commentsContext();
  const before = byNameOfFixture('rotated-notes.pdf');
  for (const [how, save] of [['unchanged', (b) => openAndSave(env, b)], ['page turned again', (b) => openRotateSave(env, b, 0)]]) {
    const after = annotsByName(await save(fixture('rotated-notes.pdf')));
    for (const nm of ['printed', 'upright']) {
      const [a, b] = [annotationFace(before.get(nm)), annotationFace(after.get(nm))];
      assert.deepEqual({ ...b, C: undefined }, { ...a, C: undefined }, `${how}: ${nm}`);
      const ap = after.get(nm)['/AP']['/N'];
      // Drawn upright from the rectangle's top-left corner, whatever the page's rotation.
      assert.match(Buffer.from(ap.data, 'base64').toString('latin1'), new RegExp(`^q 1 0 0 -1 ${a.Rect[0]} ${a.Rect[3]} cm `), `${how}: ${nm}`);
    }
  }
  // A note placed on the turned page in the workbench.
  env.state.annos = { 0: [{ id: 1, type: 'note', x: 100, y: 50, color: '#ffd84d', text: 'new' }] };
  const fresh = [...annotsByName(await env.fn('bake')(fixture('rotated-notes.pdf'), false)).values()].find((a) => qpdfText(a['/Contents']) === 'new');
  // Displayed point (100, 50) of a page of 595 × 842 turned a quarter is user point (50, 100).
  assert.deepEqual(fresh['/Rect'], [50, 80, 70, 100]);
  assert.equal(fresh['/F'], 4 | 16);
});

test('an Ink of several paths comes back one annotation with all its paths and its name', async () => {
  const env = commentsContext();
  const [before] = byNameOfFixture('ink-paths.pdf').values();
  for (const [how, save] of [['unchanged', (b) => openAndSave(env, b)], ['page turned', (b) => openRotateSave(env, b, 0)]]) {
    const after = [...annotsByName(await save(fixture('ink-paths.pdf'))).values()];
    assert.deepEqual(after.map((a) => [a['/Subtype'], qpdfText(a['/NM'])]), [['/Ink', 'three-paths']], how);
    const round = (paths) => paths.map((p) => p.map((v) => Number(v.toFixed(2))));
    assert.deepEqual(round(after[0]['/InkList']), round(before['/InkList']), how);
  }
});

test('a Popup entry that points at a link or a form field removes neither; a note\'s own popup goes with it', async () => {
  const env = commentsContext();
  const after = annotsByName(await openAndSave(env, fixture('broken-popups.pdf')));
  for (const nm of ['link', 'field', 'highlight-to-link', 'square-to-field', 'note-with-popup']) assert.ok(after.has(nm), `${nm} is in the file`);
  assert.equal(after.get('field')['/V'], 'u:typed');
  assert.ok(!after.has('own-popup'), 'the note\'s popup went with the note');
  for (const nm of ['highlight-to-link', 'square-to-field']) assert.equal(after.get(nm)['/Popup'], undefined, `${nm} points at nothing now`);
});

test('a text box on a turned page is written turned as the page is, read back as a comment, and turns with the page when the page is turned again', async () => {
  const env = commentsContext();
  env.state.annos = { 0: [{ id: 1, type: 'text', x: 60, y: 80, size: 12, color: '#2b50e0', text: 'Upright on screen' }] };
  const bytes = await env.fn('bake')(fixture('rotated-notes.pdf'), false);
  const written = annotsByName(bytes);
  const [box] = [...written.values()].filter((a) => a['/Subtype'] === '/FreeText');
  // Viewers that draw it anew from its entries turn it as the page is turned: upright on screen.
  assert.equal(box['/Rotate'], 90);
  assert.equal(box['/C'], undefined);
  env.state.annos = {};
  await env.fn('importAnnots')(bytes);
  assert.deepEqual(JSON.parse(JSON.stringify(env.state.annos[0].filter((r) => r.type === 'text').map((r) => [r.text, r.x, r.y]))), [['Upright on screen', 60, 80]]);
  const turned = [...annotsByName(await openRotateSave(env, bytes, 0)).values()].filter((a) => a['/Subtype'] === '/FreeText');
  // The turn writes the box once more, so only its modification time may differ.
  const unstamped = ({ '/M': _, ...rest }) => rest;
  assert.deepEqual(turned.map(unstamped), [unstamped(box)], 'the page turned: the text box stays as it was written');
  assert.ok(!Object.values(env.state.annos).flat().some((r) => r.type === 'text'));
});
