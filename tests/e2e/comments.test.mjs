// Comments in the real program: every tool drawn with the pointer on the sample, a comment
// moved and recoloured, undo, the comments panel, save through the native Save dialog, reopen,
// and a page rotation; the saved file is judged by qpdf.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startTarvo, waitFor, sleep, startWithScriptedDialogs, sampleShown } from './harness.mjs';

/** Viewport coordinates of display point (x, y) of page i. */
function toScreen(t, i, x, y) {
  return t.exec((pi, px, py) => {
    const r = state.pages[pi].frame.getBoundingClientRect();
    return { x: Math.round(r.left + px * state.scale), y: Math.round(r.top + py * state.scale) };
  }, i, x, y);
}

/** Presses at page point `from`, moves through `via` to `to` and releases; Shift held when asked. */
async function drag(t, i, from, to, { via = [], shift = false } = {}) {
  const pts = [];
  for (const p of [from, ...via, to]) pts.push(await toScreen(t, i, p.x, p.y));
  const pointer = [
    { type: 'pointerMove', duration: 0, x: pts[0].x, y: pts[0].y, origin: 'viewport' },
    { type: 'pointerDown', button: 0 },
    ...pts.slice(1).flatMap((p) => [{ type: 'pointerMove', duration: 60, x: p.x, y: p.y, origin: 'viewport' }]),
    { type: 'pointerUp', button: 0 },
  ];
  const actions = [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: pointer }];
  if (shift) {
    const pause = pointer.map(() => ({ type: 'pause' }));
    actions.push({ type: 'key', id: 'keys', actions: [{ type: 'keyDown', value: '\uE008' }, ...pause.slice(1), { type: 'keyUp', value: '\uE008' }] });
  }
  await t.client.performActions(actions);
  await t.client.releaseActions();
}

async function click(t, i, p) {
  await drag(t, i, p, p);
}

async function typeText(t, text) {
  const actions = [...text].flatMap((ch) => [{ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch }]);
  await t.client.performActions([{ type: 'key', id: 'keys', actions }]);
  await t.client.releaseActions();
}

const useTool = (t, id) => t.exec((m) => runMenu(m), id);
const comments = (t, i = 0) => t.exec((pi) => JSON.parse(JSON.stringify(state.annos[pi] || [])), i);
const kinds = (list) => list.map((a) => (a.type === 'highlight' ? a.mark || 'highlight' : a.type === 'shape' ? a.kind : a.type === 'stroke' && a.alpha != null ? 'marker' : a.type));

/** The word boxes of page i: {str, x, y, w, h} in display points. */
function words(t, i) {
  return t.execAsync(async (pi) => (await pageTextBoxes(pi)).flat.map((b) => ({ str: b.str, x: b.x, y: b.y, w: b.w, h: b.h })), i);
}

test('every tool draws on the sample; move, recolour, undo, panel, save, reopen and rotate keep the comments', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-comments-files-'));
  const { t } = s;
  try {
    await sampleShown(t);
    await t.exec(() => { setFit('actual'); });
    await sleep(400);
    await t.exec(() => { state.author = 'Tester'; });

    // Pen, marker: a single click adds nothing and leaves no undo step.
    await useTool(t, 'tPen');
    const before = await t.exec(() => state.history.length);
    await click(t, 0, { x: 300, y: 400 });
    assert.equal((await comments(t)).length, 0);
    assert.equal(await t.exec(() => state.history.length), before, 'a click with the pen leaves no undo step');
    await drag(t, 0, { x: 80, y: 380 }, { x: 200, y: 400 }, { via: [{ x: 140, y: 420 }] });
    await useTool(t, 'tMarker');
    await drag(t, 0, { x: 80, y: 440 }, { x: 220, y: 440 });

    // Text marks over the body line of the sample, and one beside the text.
    const body = (await words(t, 0)).filter((w) => w.y > 150 && w.y < 200);
    assert.ok(body.length >= 1, 'the sample has a body line');
    const line = body[0];
    const mid = line.y + line.h / 2;
    await useTool(t, 'tHighlight');
    await drag(t, 0, { x: line.x + 2, y: mid }, { x: line.x + line.w * 0.5, y: mid });
    await useTool(t, 'tUnderline');
    await drag(t, 0, { x: line.x + line.w * 0.55, y: mid }, { x: line.x + line.w * 0.8, y: mid });
    await useTool(t, 'tStrike');
    await drag(t, 0, { x: line.x + line.w * 0.82, y: mid }, { x: line.x + line.w - 1, y: mid });
    await useTool(t, 'tHighlight');
    await drag(t, 0, { x: 400, y: 500 }, { x: 401, y: 501 });
    assert.equal(await t.exec(() => document.getElementById('toast').textContent), 'Drag over text, or drag a box around a picture or table');

    // Shapes; Shift makes the rectangle a square.
    for (const [menu, from, to] of [
      ['tRect', { x: 300, y: 300 }, { x: 380, y: 340 }], ['tEllipse', { x: 400, y: 300 }, { x: 480, y: 350 }],
      ['tLine', { x: 300, y: 380 }, { x: 400, y: 390 }], ['tArrow', { x: 300, y: 420 }, { x: 420, y: 470 }],
    ]) {
      await useTool(t, menu);
      await drag(t, 0, from, to, { shift: menu === 'tRect' });
    }

    // A text box typed into, and a sticky note through its dialog.
    await useTool(t, 'tText');
    await click(t, 0, { x: 80, y: 520 });
    await sleep(200);
    await typeText(t, 'Typed box');
    await click(t, 0, { x: 500, y: 700 });
    await useTool(t, 'tNote');
    await click(t, 0, { x: 520, y: 120 });
    await waitFor(() => t.exec(() => !!document.querySelector('#scrim.show textarea')), { what: 'the note dialog' });
    await sleep(100);
    await typeText(t, 'Check <this>');
    await t.exec(() => document.querySelector('#scrim [data-act="ok"]').click());

    // Edit text: the heading covered and retyped.
    await useTool(t, 'editText');
    const heading = (await words(t, 0)).find((w) => w.str === 'Tarvo');
    await click(t, 0, { x: heading.x + 10, y: heading.y + heading.h / 2 });
    await waitFor(() => t.exec(() => (state.annos[0] || []).some((a) => a.type === 'edit')), { what: 'the edited-text box' });
    await sleep(150);
    await typeText(t, 'Retyped\uE007');

    const drawn = await comments(t);
    assert.deepEqual(kinds(drawn), ['stroke', 'marker', 'highlight', 'underline', 'strike', 'rect', 'ellipse', 'line', 'arrow', 'text', 'note', 'edit']);
    const rect = drawn.find((a) => a.kind === 'rect');
    assert.ok(Math.abs(Math.abs(rect.x2 - rect.x1) - Math.abs(rect.y2 - rect.y1)) < 0.01, 'Shift made a square');
    assert.equal(drawn.find((a) => a.type === 'text').text, 'Typed box');
    assert.equal(drawn.find((a) => a.type === 'note').text, 'Check <this>');
    const edit = drawn.find((a) => a.type === 'edit');
    assert.equal(edit.text, 'Retyped');
    assert.equal(edit.bg, '#ffffff');
    assert.ok(drawn.every((a) => a.type === 'edit' || a.type !== 'highlight' || a.rects.length === 1));
    assert.equal(await t.exec(() => state.tool), 'select');

    // Move the square by its outline, recolour the arrow, undo the recolour.
    const movedFrom = { x: Math.min(rect.x1, rect.x2), y: Math.min(rect.y1, rect.y2) };
    await drag(t, 0, { x: movedFrom.x + 20, y: movedFrom.y }, { x: movedFrom.x + 60, y: movedFrom.y + 30 });
    const moved = (await comments(t)).find((a) => a.kind === 'rect');
    assert.ok(Math.abs(Math.min(moved.x1, moved.x2) - movedFrom.x - 40) < 1.5 && Math.abs(Math.min(moved.y1, moved.y2) - movedFrom.y - 30) < 1.5,
      `moved by the drag: ${JSON.stringify(moved)}`);
    const arrow = drawn.find((a) => a.kind === 'arrow');
    await click(t, 0, { x: (arrow.x1 + arrow.x2) / 2, y: (arrow.y1 + arrow.y2) / 2 });
    assert.equal(await t.exec(() => state.selAnno), arrow.id);
    await t.exec(() => document.querySelector('#swatches [data-color="#c5362b"]').click());
    assert.equal((await comments(t)).find((a) => a.kind === 'arrow').color, '#c5362b');
    await t.execAsync(async () => { await undo(); await reloadQueue; });
    const afterUndo = await comments(t);
    assert.equal(afterUndo.find((a) => a.kind === 'arrow').color, '#2b50e0', 'undo takes the recolour back');
    assert.equal(afterUndo.length, 12);

    // The panel lists every comment with its page heading; author texts are plain text.
    await t.exec(() => setRailTab('comments'));
    await sleep(150);
    const panel = await t.exec(() => ({
      tab: document.getElementById('tabComments').textContent,
      rows: document.querySelectorAll('#comments .crow').length,
      heads: [...document.querySelectorAll('#comments .chead')].map((h) => h.textContent),
    }));
    assert.deepEqual(panel, { tab: 'Comments·12', rows: 12, heads: ['Page 1'] });

    // Save with comments as annotations; the file passes qpdf and lists them.
    const out = path.join(dir, 'commented.pdf');
    s.answer({ save: out });
    await t.exec(() => {
      saveDoc(false);
      document.getElementById('svName').value = 'commented';
      document.querySelector('#scrim [data-act="new"]').click();
    });
    await waitFor(() => t.exec(() => !isDirty()), { what: 'the save', timeout: 20000 });
    execFileSync('qpdf', ['--check', out]);
    const json = JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=qpdf', out], { encoding: 'utf8' })).qpdf[1];
    const annots = Object.values(json).map((o) => o.value).filter((v) => v && v['/Type'] === '/Annot');
    assert.deepEqual(annots.map((a) => a['/Subtype']).sort(),
      ['/Circle', '/FreeText', '/Highlight', '/Ink', '/Ink', '/Line', '/Line', '/Square', '/StrikeOut', '/Text', '/Underline'].sort());
    assert.ok(annots.every((a) => /^u:tarvo-/.test(a['/NM']) && a['/T'] === 'u:Tester'));
    assert.equal(await t.exec(() => (state.annos[0] || []).length), 12, 'a save leaves the overlay as it was');

    // Reopen the saved file: the comments come back editable (edited text is now page content).
    s.answer({ open: [out] });
    await t.execAsync(async () => {
      await openFiles(desktopFiles(await window.tarvo.pickFiles({ images: false })), { here: true });
      await reloadQueue;
    });
    await waitFor(() => t.exec(() => state.name === 'commented.pdf' && !!state.pages[0] && state.pages[0].rendered), { what: 'the reopened file' });
    const reopened = await comments(t);
    assert.deepEqual(kinds(reopened), ['stroke', 'marker', 'highlight', 'underline', 'strike', 'rect', 'ellipse', 'line', 'arrow', 'text', 'note']);
    assert.ok(reopened.every((a) => a.meta && a.meta.T === 'Tester' && /^tarvo-/.test(a.meta.NM)));
    const note = reopened.find((a) => a.type === 'note');
    assert.equal(note.text, 'Check <this>');
    const shown = await t.exec(() => ({
      boxes: state.pages[0].overlay.querySelectorAll(':scope > .anno').length,
      noteTitle: state.pages[0].overlay.querySelector('.anno.note').title,
    }));
    assert.equal(shown.boxes, 2, 'the text box and the note are boxes on the page');
    assert.equal(shown.noteTitle, 'Tester: Check <this>');
    // Editable: the note moves with the pointer.
    await drag(t, 0, { x: note.x + 10, y: note.y + 10 }, { x: note.x + 40, y: note.y + 60 });
    const movedNote = (await comments(t)).find((a) => a.type === 'note');
    assert.ok(Math.abs(movedNote.x - note.x - 30) < 1.5 && Math.abs(movedNote.y - note.y - 50) < 1.5, JSON.stringify(movedNote));

    // A rotation writes the comments, turns the page and reads them back where they were seen.
    const dims = await t.exec(() => ({ w: state.pages[0].w1, h: state.pages[0].h1 }));
    await t.execAsync(async () => {
      state.selected = new Set([0]);
      await rotate(90);
      await reloadQueue;
    });
    const turned = await comments(t);
    // The underline and the strike-out turned with their text: their lines run down the page,
    // as thin as before (not bars as wide as the text is long).
    const lines = await t.exec(() => [...state.pages[0].ink.querySelectorAll('line')].map((l) => ({
      dx: Math.abs(l.x1.baseVal.value - l.x2.baseVal.value), dy: Math.abs(l.y1.baseVal.value - l.y2.baseVal.value),
      width: Number(l.getAttribute('stroke-width')) / state.scale,
    })));
    assert.equal(lines.length, 2);
    for (const l of lines) assert.ok(l.dx < 0.5 && l.dy > 20 && l.width < 2, `a turned mark line: ${JSON.stringify(l)}`);
    // The text box turns with the page, as every viewer shows it: upright text boxes are all
    // the overlay draws, so it stays in the file as written, shown by the renderer.
    assert.deepEqual(kinds(turned), kinds(reopened).filter((k) => k !== 'text'));
    const native = await t.execAsync(async () => (await (await state.doc.getPage(1)).getAnnotations()).map((a) => [a.subtype, a.contentsObj.str]));
    assert.deepEqual(native, [['FreeText', 'Typed box']], 'the text box is in the file');
    const turnedNote = turned.find((a) => a.type === 'note');
    // A note hangs upright from its corner, which turns with the page.
    assert.ok(Math.abs(turnedNote.x - (dims.h - movedNote.y)) < 0.01 && Math.abs(turnedNote.y - movedNote.x) < 0.01,
      `note turned with the page: ${JSON.stringify(turnedNote)}`);
    assert.equal(turnedNote.meta.NM, movedNote.meta.NM, 'the name survives the rotation');
    await t.execAsync(async () => { await undo(); await reloadQueue; });
    assert.deepEqual(kinds(await comments(t)), kinds(reopened), 'undo of the rotation brings the comments back unturned');
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('redaction marks are drawn on the page at their size, with their tooltip', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    const mark = await t.exec(() => {
      state.annos[0] = [{ id: uid++, type: 'redact', x: 50, y: 60, w: 100, h: 30 }];
      renderOverlay(0);
      const el = state.pages[0].overlay.querySelector('.anno.redact');
      const r = el.getBoundingClientRect();
      const f = state.pages[0].frame.getBoundingClientRect();
      return { title: el.title, x: r.left - f.left, y: r.top - f.top, w: r.width, h: r.height, scale: state.scale };
    });
    assert.equal(mark.title, 'Redaction mark — removed when you apply redactions');
    const near = (a, b) => Math.abs(a - b) <= 1;
    assert.ok(near(mark.x, 50 * mark.scale) && near(mark.y, 60 * mark.scale) && near(mark.w, 100 * mark.scale) && near(mark.h, 30 * mark.scale),
      JSON.stringify(mark));
  } finally {
    await t.close();
  }
});

test('boxes: resize a text box by its handle, edit it by double-click, delete by handle, key and panel; the author setting', async () => {
  const t = await startTarvo();
  try {
    await sampleShown(t);
    await t.exec(() => { setFit('actual'); });
    await sleep(300);
    await t.exec(() => {
      state.annos[0] = [
        { id: uid++, type: 'text', x: 100, y: 500, size: 16, color: '#2b50e0', text: 'Box' },
        { id: uid++, type: 'note', x: 300, y: 500, color: '#ffd84d', text: 'first' },
        { id: uid++, type: 'stamp', x: 100, y: 600, w: 120, h: 44, label: 'DRAFT', color: '#e0a000' },
      ];
      setTool('select');
      renderOverlay(0);
    });
    const [box, note, stamp] = await comments(t);

    // Select the text box, then drag its resize handle down by 20 points: size 36.
    await click(t, 0, { x: 105, y: 508 });
    assert.equal(await t.exec(() => state.selAnno), box.id);
    const handle = await t.exec(() => {
      const r = state.pages[0].overlay.querySelector('.anno.text .h-rsz').getBoundingClientRect();
      const f = state.pages[0].frame.getBoundingClientRect();
      return { x: (r.left + r.width / 2 - f.left) / state.scale, y: (r.top + r.height / 2 - f.top) / state.scale };
    });
    await drag(t, 0, handle, { x: handle.x + 5, y: handle.y + 20 });
    assert.equal((await comments(t)).find((a) => a.id === box.id).size, 36);

    // Double-click makes it editable again; typing appends to its text.
    const where = await toScreen(t, 0, 108, 512);
    await t.client.performActions([{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', duration: 0, x: where.x, y: where.y, origin: 'viewport' },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
        { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
      ],
    }]);
    await t.client.releaseActions();
    await waitFor(() => t.exec(() => document.activeElement && document.activeElement.isContentEditable), { what: 'the box in editing' });
    await t.exec(() => {
      const sel = window.getSelection();
      sel.selectAllChildren(document.activeElement);
      sel.collapseToEnd();
    });
    await typeText(t, ' more');
    // Pressing another comment ends the typing and moves that comment.
    await drag(t, 0, { x: 310, y: 510 }, { x: 330, y: 540 });
    const afterTyping = await comments(t);
    assert.equal(afterTyping.find((a) => a.id === box.id).text, 'Box more');
    const dragged = afterTyping.find((a) => a.id === note.id);
    assert.ok(Math.abs(dragged.x - 320) < 1.5 && Math.abs(dragged.y - 530) < 1.5, JSON.stringify(dragged));
    assert.equal(await t.exec(() => document.activeElement && document.activeElement.isContentEditable), false);

    // The stamp's delete handle, then the note by the Delete key after choosing it in the panel.
    await click(t, 0, { x: 150, y: 620 });
    const del = await t.exec(() => {
      const r = state.pages[0].overlay.querySelector('.anno.stamp .h-del').getBoundingClientRect();
      const f = state.pages[0].frame.getBoundingClientRect();
      return { x: (r.left + r.width / 2 - f.left) / state.scale, y: (r.top + r.height / 2 - f.top) / state.scale };
    });
    await click(t, 0, del);
    assert.deepEqual((await comments(t)).map((a) => a.id), [box.id, note.id]);
    await t.exec(() => setRailTab('comments'));
    await sleep(150);
    await t.exec((id) => document.querySelector(`#comments .crow[data-id="${id}"]`).click(), note.id);
    assert.equal(await t.exec(() => state.selAnno), note.id);
    await t.client.performActions([{ type: 'key', id: 'keys', actions: [{ type: 'keyDown', value: '\uE017' }, { type: 'keyUp', value: '\uE017' }] }]);
    await t.client.releaseActions();
    assert.deepEqual((await comments(t)).map((a) => a.id), [box.id]);
    await sleep(150);
    assert.equal(await t.exec(() => document.getElementById('tabComments').textContent), 'Comments·1');
    assert.equal(stamp.label, 'DRAFT');

    // Records are in page points whatever the zoom.
    await t.exec(() => { setZoom(1.6); });
    await sleep(300);
    await t.exec(() => { document.getElementById('stage').scrollTop = 0; });
    await sleep(100);
    await useTool(t, 'tLine');
    await drag(t, 0, { x: 60, y: 120 }, { x: 180, y: 150 });
    const line = (await comments(t)).find((a) => a.kind === 'line');
    assert.ok([[line.x1, 60], [line.y1, 120], [line.x2, 180], [line.y2, 150]].every(([got, want]) => Math.abs(got - want) < 1),
      `line drawn at 160 %: ${JSON.stringify(line)}`);
    const drawnWidth = await t.exec(() => Number(state.pages[0].ink.querySelector('g.marks path').getAttribute('stroke-width')));
    assert.ok(Math.abs(drawnWidth - 3 * 1.6) < 0.01, 'drawn at the zoom');

    // The author dialog stores the trimmed name.
    await t.exec(() => runMenu('author'));
    await t.exec(() => {
      document.getElementById('auName').value = '  Park  ';
      document.querySelector('#scrim [data-act="save"]').click();
    });
    assert.deepEqual(await t.exec(() => ({ author: state.author, stored: localStorage.getItem('tarvo-author'), toast: $('toast').textContent })),
      { author: 'Park', stored: 'Park', toast: 'Author: Park' });
  } finally {
    await t.close();
  }
});
