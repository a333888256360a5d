#!/usr/bin/env node
// Comment figures of the real program, run by hand:
//   bash tools/with-display.sh node bench/comments.mjs
// A one-page PDF carrying COUNTS comment annotations written by another program (highlights,
// underlines, two-path ink, rectangles, lines and sticky notes in a grid) is opened; the page
// imports them all as comments. Then, each timed until a frame is painted after it: selecting a
// drawn comment and a note by pressing them, switching to the pen and back to Select, rotating
// the page (the comments are written into the file, the page turned, the comments read back)
// and undoing the rotation. Each figure is the median of RUNS programs (selection and tool
// switch: of REPEAT presses in each).
// Environment: COUNTS (default "1000,10000"), RUNS (default 3), REPEAT (default 5).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PDFDocument, PDFName, PDFString } from 'pdf-lib';
import { startTarvo, waitFor, sleep } from '../tests/e2e/harness.mjs';
import { median, report } from './report.mjs';

const COUNTS = (process.env.COUNTS || '1000,10000').split(',').map(Number);
const RUNS = Number(process.env.RUNS || 3);
const REPEAT = Number(process.env.REPEAT || 5);
// Opening and rotating thousands of comments may take long on a loaded machine.
const SCRIPT_TIMEOUT_MS = 10 * 60 * 1000;

/** The annotation dictionary of comment k, in a grid of small cells over an A4 page. */
function annotation(k, count) {
  const cols = Math.ceil(Math.sqrt(count * 0.7));
  const cw = 555 / cols;
  const ch = 800 / Math.ceil(count / cols);
  const x = 20 + (k % cols) * cw;
  const y = 820 - Math.floor(k / cols) * ch;
  const w = cw * 0.8;
  const h = Math.max(1, ch * 0.8);
  const common = { Type: 'Annot', F: 4, NM: PDFString.of(`other-${k}`), T: PDFString.of('Reviewer') };
  const rect = [x, y - h, x + w, y];
  const quad = [x, y, x + w, y, x, y - h, x + w, y - h];
  switch (k % 6) {
    case 0: return { ...common, Subtype: 'Highlight', Rect: rect, QuadPoints: quad, C: [1, 0.9, 0.3], CA: 0.4 };
    case 1: return { ...common, Subtype: 'Underline', Rect: rect, QuadPoints: quad, C: [0, 0, 1] };
    case 2: return {
      ...common, Subtype: 'Ink', Rect: rect, C: [1, 0, 0], BS: { W: 1 },
      InkList: [[x, y - h, x + w / 2, y, x + w, y - h], [x, y - h / 2, x + w, y - h / 2]],
    };
    case 3: return { ...common, Subtype: 'Square', Rect: rect, C: [0, 0.5, 0], BS: { W: 1 } };
    case 4: return { ...common, Subtype: 'Line', Rect: rect, L: [x, y - h, x + w, y], C: [0.5, 0, 0.5], BS: { W: 1 } };
    default: return { ...common, Subtype: 'Text', Rect: [x, y - 20, x + 20, y], C: [1, 0.85, 0.3], Contents: PDFString.of(`Note ${k}`) };
  }
}

export async function commentedPdf(count) {
  const doc = await PDFDocument.create();
  const page = doc.addPage([595, 842]);
  const refs = [];
  for (let k = 0; k < count; k++) refs.push(doc.context.register(doc.context.obj(annotation(k, count))));
  page.node.set(PDFName.of('Annots'), doc.context.obj(refs));
  return doc.save();
}

/** Runs `operation` (the source of a function of the page) and answers the milliseconds until
 *  it has settled, the document queue is idle and a frame was painted after that. */
async function timed(t, operation) {
  const r = await t.client.executeAsyncScript(`const done = arguments[arguments.length - 1];
    (async () => {
      const operation = ${operation};
      const painted = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const t0 = performance.now();
      await operation();
      while (operationRunning() || !state.pages[0] || !state.pages[0].rendered) await new Promise((r) => setTimeout(r, 1));
      await painted();
      return performance.now() - t0;
    })().then((ms) => done({ ok: true, ms }), (e) => done({ ok: false, e: String(e && e.message || e) }));`, []);
  if (!r.ok) throw new Error(r.e);
  return r.ms;
}

// A press on a comment as the pointer makes it: on a stroke's hit target or on a note's box.
const PRESS = `(selector) => () => {
  const el = state.pages[0].overlay.querySelector(selector);
  const r = el.getBoundingClientRect();
  const at = { bubbles: true, cancelable: true, button: 0, pointerId: 1, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2 };
  el.dispatchEvent(new PointerEvent('pointerdown', at));
  window.dispatchEvent(new PointerEvent('pointerup', at));
}`;

async function runOnce(count, base64) {
  const t = await startTarvo();
  try {
    await t.client.setTimeouts(undefined, undefined, SCRIPT_TIMEOUT_MS);
    await waitFor(() => t.exec(() => typeof state === 'object' && state.sample === true && !!state.pages[0] && state.pages[0].rendered),
      { what: 'the sample', timeout: 60000 });
    const open = await timed(t, `async () => {
      const bin = atob(${JSON.stringify(base64)});
      const bytes = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
      await loadBytes(bytes, 'comments.pdf');
    }`);
    const imported = await t.exec(() => (state.annos[0] || []).length);
    if (imported !== count) throw new Error(`${imported} of ${count} comments imported`);
    await t.exec(() => { setTool('select'); });
    await sleep(300);

    const select = [];
    const tool = [];
    for (let k = 0; k < REPEAT; k++) {
      // A stroke in the middle of the page, then a note: each press moves the selection.
      const stroke = await t.exec((n) => state.annos[0].filter((a) => a.type === 'stroke')[Math.floor(n / 12)].id, count);
      const note = await t.exec((n) => state.annos[0].filter((a) => a.type === 'note')[Math.floor(n / 12) + 1].id, count);
      select.push(await timed(t, `(${PRESS})('.ink .hit[data-id="${stroke}"]')`));
      if (await t.exec(() => state.selAnno) !== stroke) throw new Error('the press did not select the stroke');
      select.push(await timed(t, `(${PRESS})('.anno.note[data-id="${note}"]')`));
      if (await t.exec(() => state.selAnno) !== note) throw new Error('the press did not select the note');
      tool.push(await timed(t, '() => runMenu("tPen")'));
      tool.push(await timed(t, '() => runMenu("tSelect")'));
    }

    const rotate = await timed(t, 'async () => { state.selected = new Set([0]); await rotate(90); await reloadQueue; }');
    const afterRotate = await t.exec(() => ({ n: (state.annos[0] || []).length, rot: state.pages[0].w1 > state.pages[0].h1 }));
    if (afterRotate.n !== count || !afterRotate.rot) throw new Error(`after the rotation: ${JSON.stringify(afterRotate)}`);
    const undo = await timed(t, 'async () => { await undo(); await reloadQueue; }');
    const afterUndo = await t.exec(() => (state.annos[0] || []).length);
    if (afterUndo !== count) throw new Error(`after undo: ${afterUndo} comments`);
    return { open, select: median(select), tool: median(tool), rotate, undo };
  } finally {
    await t.close();
  }
}

async function main() {
  console.log(`comments on one page; medians of ${RUNS} runs (selection and tool switch: of ${2 * REPEAT} in each)`);
  console.log('comments | open | select | tool switch | rotate page | undo rotation');
  for (const count of COUNTS) {
    const base64 = Buffer.from(await commentedPdf(count)).toString('base64');
    const runs = [];
    for (let r = 0; r < RUNS; r++) {
      runs.push(await runOnce(count, base64));
      await sleep(300);
    }
    const ms = (key) => median(runs.map((x) => x[key]));
    console.log(`${count} | ${[ms('open'), ms('select'), ms('tool'), ms('rotate'), ms('undo')].map((v) => `${v.toFixed(0)} ms`).join(' | ')}`);
    const goal = count >= 10000 ? '≤ 100 ms' : undefined;
    const what = (action) => `${count.toLocaleString('en')} comments of another program on a page: ${action}`;
    report({ what: what('open'), value: ms('open'), unit: 'ms' });
    report({ what: what('select one'), value: ms('select'), unit: 'ms', goal });
    report({ what: what('switch tools'), value: ms('tool'), unit: 'ms', goal });
    report({ what: what('rotate the page'), value: ms('rotate'), unit: 'ms' });
    report({ what: what('undo the rotation'), value: ms('undo'), unit: 'ms' });
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
