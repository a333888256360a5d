// Redaction in the real program: words, personal numbers and areas drawn with the Redact tool
// marked on a file whose pages share their resources, applied, and judged by the leak oracle
// (every object of the result, uncompressed, searched for each removed word), pdftotext,
// pdftoppm, pdfdetach and qpdf; undo, a change asked for while the marks are applied, and the
// saved file.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startWithScriptedDialogs, waitFor, sleep } from './harness.mjs';
import { attachmentCount, greyPage, leakedWords, meanGrey, pdfText, pdfWords } from '../web/redact-support.mjs';
import { pdfInfo, qpdfCheck } from '../web/document-context.mjs';

const SECRET = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/redact/secret.pdf');
const REMOVED = ['SECRETWORD', '02-123-4567', 'alice@example.com', 'ACCTSECRET', 'ROTSECRET', 'HIDDEN', '홍길동', 'SecretPicture', 'ThumbOfSecret'];

async function opened() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-redact-'));
  const file = path.join(dir, 'secret.pdf');
  fs.copyFileSync(SECRET, file);
  const s = await startWithScriptedDialogs({ args: [file] });
  try {
    await waitFor(() => s.t.exec(() => typeof state === 'object' && state.name === 'secret.pdf' && state.numPages === 3
      && !!state.pages[1] && state.pages[1].rendered && typeof MODEL !== 'undefined'), { what: 'secret.pdf', timeout: 30000 });
    await s.t.exec(() => { setFit('actual'); });
    await sleep(300);
  } catch (err) {
    // A program left running would keep the whole end-to-end run from ending.
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
    throw err;
  }
  return { s, t: s.t, dir };
}

const working = async (t) => new Uint8Array(await t.exec(() => Array.from(state.bytes)));
const lastToast = (t) => t.exec(() => document.getElementById('toast').textContent);
const markCount = (t) => t.exec(() => Object.values(state.annos).flat().filter((a) => a.type === 'redact').length);

/** Viewport coordinates of display point (x, y) of page i. */
function toScreen(t, i, x, y) {
  return t.exec((pi, px, py) => {
    const r = state.pages[pi].frame.getBoundingClientRect();
    return { x: Math.round(r.left + px * state.scale), y: Math.round(r.top + py * state.scale) };
  }, i, x, y);
}

/** Drags the pointer over page i from one display point to another, as a person would. */
async function drag(t, i, from, to) {
  const a = await toScreen(t, i, from.x, from.y);
  const b = await toScreen(t, i, to.x, to.y);
  await t.client.performActions([{
    type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', duration: 0, x: a.x, y: a.y, origin: 'viewport' },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerMove', duration: 80, x: Math.round((a.x + b.x) / 2), y: Math.round((a.y + b.y) / 2), origin: 'viewport' },
      { type: 'pointerMove', duration: 80, x: b.x, y: b.y, origin: 'viewport' },
      { type: 'pointerUp', button: 0 },
    ],
  }]);
  await t.client.releaseActions();
}

/** The box of characters a … b of a line of page i's text, as find places it. */
function textBox(t, i, text, from, to) {
  return t.execAsync(async (pi, s, a, b) => {
    const index = await pageTextIndex(pi);
    const at = index.str.indexOf(s);
    const [r] = textRects(index, at + a, at + b);
    return r;
  }, i, text, from, to);
}

/** Opens the Redact dialog, types `query`, ticks `kinds` and presses Mark. */
async function markVia(t, query, kinds = []) {
  await t.exec(() => runMenu('redact'));
  await waitFor(() => t.exec(() => !!document.querySelector('#scrim.show #rdQuery')), { what: 'the Redact dialog' });
  await t.exec((q, ks) => {
    document.querySelector('#rdQuery').value = q;
    for (const k of ks) document.querySelector(`[data-pattern="${k}"]`).checked = true;
    document.querySelector('#scrim [data-act="mark"]').click();
  }, query, kinds);
  return waitFor(async () => {
    const shown = await lastToast(t);
    return /^(Marked|Nothing found)/.test(shown) && shown;
  }, { what: 'the marking toast' });
}

/** Presses Apply in the Redact dialog with the hidden-information box as given. */
async function applyVia(t, strip) {
  await t.exec(() => runMenu('redact'));
  await waitFor(() => t.exec(() => !!document.querySelector('#scrim.show #rdStrip')), { what: 'the Redact dialog' });
  await t.exec((tick) => {
    document.querySelector('#rdStrip').checked = tick;
    document.querySelector('#scrim [data-act="apply"]').click();
  }, strip);
}

test('words, numbers and drawn areas are gone from the file; their neighbours stay searchable; undo brings them back', async () => {
  const { s, t, dir } = await opened();
  try {
    assert.equal(await markVia(t, 'SECRETWORD', ['phone', 'email']), 'Marked 3 matches — check them, then Apply');
    assert.equal(await markVia(t, 'rotsecret'), 'Marked 1 match — check them, then Apply', 'case is ignored; the rotated page is searched');
    assert.equal(await markVia(t, '홍 길동'), 'Marked 1 match — check them, then Apply', 'spaces between Korean letters are optional');
    assert.equal(await markVia(t, 'nowhere to be found'), 'Nothing found to mark');
    assert.equal(await markCount(t), 5);

    // By hand: the acct field, the first half of HIDDENHALF, and a drag too small to count.
    await t.exec(() => runMenu('tRedact'));
    await drag(t, 0, { x: 66, y: 842 - 588 }, { x: 280, y: 842 - 556 });
    const hidden = await textBox(t, 0, 'HIDDENHALF', 0, 6);
    await drag(t, 0, { x: hidden.x, y: hidden.y }, { x: hidden.x + hidden.w, y: hidden.y + hidden.h });
    const before = await markCount(t);
    await drag(t, 0, { x: 400, y: 400 }, { x: 402, y: 402 });
    assert.equal(await markCount(t), before, 'a 2 pt drag adds no mark');
    assert.equal(before, 7);
    await t.exec(() => runMenu('tSelect'));

    // The dialog counts the marks; Apply with the hidden information removed.
    await t.exec(() => runMenu('redact'));
    assert.match(await t.exec(() => document.querySelector('#scrim .note').textContent), /7 marks on 2 page\(s\) so far\.$/);
    await t.exec(() => closeModal());
    await applyVia(t, true);
    await waitFor(async () => /^Redacted 2 pages \(\d+ unused objects removed\)\. Save to make it permanent\.$/.test(await lastToast(t)),
      { what: 'the redaction', timeout: 60000 });
    assert.equal(await markCount(t), 0, 'the marks are gone with what they covered');

    const bytes = await working(t);
    qpdfCheck(bytes);
    assert.deepEqual(leakedWords(bytes, REMOVED), [], 'nothing of the removed content is left in the file');
    const page1 = pdfText(bytes, 1);
    // Of HIDDENHALF the part beyond the mark stays, less the letter touching the mark: the kept
    // text keeps a margin from every mark.
    for (const kept of ['Agent Bob', 'Carol', 'Call', 'today', 'Mail', 'now', 'Half', 'ALF word', '담당', '연락']) assert.ok(page1.includes(kept), kept + ' in ' + page1);
    assert.match(pdfText(bytes, 2), /Rotated\s+neighbour/);
    assert.match(pdfText(bytes, 3), /Page three stays/);
    assert.equal(attachmentCount(bytes), 0);
    assert.doesNotMatch(pdfInfo(bytes).text, /^(Title|Author|Subject):/m);

    // Black where marked, on the page as it is shown: SECRETWORD's box on page 1, ROTSECRET's on
    // the turned page 2; white paper beside them stays white.
    const original = pdfWords(new Uint8Array(fs.readFileSync(SECRET)));
    const boxOf = (word) => original.find((w) => w.word === word);
    const grey1 = greyPage(bytes, 1, 72);
    const secret = boxOf('SECRETWORD');
    assert.ok(meanGrey(grey1, { x: secret.x0 + 2, y: secret.y0 + 2, w: secret.x1 - secret.x0 - 4, h: secret.y1 - secret.y0 - 4 }) < 30);
    assert.ok(meanGrey(grey1, { x: 400, y: 100, w: 40, h: 20 }) > 240);
    const rot = boxOf('ROTSECRET');
    const grey2 = greyPage(bytes, 2, 72);
    assert.ok(meanGrey(grey2, { x: rot.x0 + 2, y: rot.y0 + 2, w: rot.x1 - rot.x0 - 4, h: rot.y1 - rot.y0 - 4 }) < 30, 'the turned page is painted where it shows the word');
    // The invisible words of the turned page lie where the picture shows them.
    const after = pdfWords(bytes).filter((w) => w.page === 2);
    const neighbour = after.find((w) => w.word === 'neighbour');
    const was = boxOf('neighbour');
    assert.ok(Math.abs(neighbour.x0 - was.x0) < 3 && Math.abs(neighbour.y0 - was.y0) < 6, JSON.stringify({ neighbour, was }));

    // The highlight beside the marks stays an editable comment; the one under a mark is gone.
    const comments = await t.exec(() => Object.values(state.annos).flat().map((a) => JSON.stringify(a)));
    assert.equal(comments.length, 1);
    assert.match(comments[0], /"type":"highlight".*keep me/);
    // Find and copy see nothing of a redacted word.
    assert.equal(await t.execAsync(async () => (await pageTextIndex(0)).str.includes('SECRETWORD')), false);

    // Saved, the file is as clean.
    const saved = path.join(dir, 'saved.pdf');
    s.answer({ save: saved });
    await t.exec(() => { saveDoc(true); });
    await waitFor(() => t.exec(() => !!document.querySelector('#scrim.show #svName')), { what: 'the Save dialog' });
    await t.exec(() => document.querySelector('#scrim [data-act="new"]').click());
    await waitFor(() => fs.existsSync(saved), { what: 'the saved file' });
    const file = new Uint8Array(fs.readFileSync(saved));
    qpdfCheck(file);
    assert.deepEqual(leakedWords(file, REMOVED), []);
    assert.doesNotMatch(pdfInfo(file).text, /^(Title|Author|Subject):/m);

    // Undo: the old pages and the marks come back.
    await t.exec(() => { undo(); });
    await waitFor(async () => (await lastToast(t)) === 'Undone', { what: 'the undo' });
    assert.equal(await markCount(t), 7, 'the marks are back');
    assert.match(pdfText(await working(t), 1), /SECRETWORD/);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('unticked, the attachments and information stay; a rotation asked for meanwhile follows the redaction', async () => {
  const { s, t, dir } = await opened();
  try {
    await markVia(t, 'SECRETWORD');
    const steps = await t.exec(() => state.history.length);
    await applyVia(t, false);
    await t.exec(() => { state.selected = new Set([0]); state.current = 0; rotate(90); });
    await waitFor(async () => /^Rotated/.test(await lastToast(t)), { what: 'the rotation after the redaction', timeout: 60000 });
    const bytes = await working(t);
    qpdfCheck(bytes);
    assert.equal(attachmentCount(bytes), 1);
    assert.match(pdfInfo(bytes).text, /^Title:\s+Report SECRETWORD$/m, 'the information stays as it was asked');
    assert.deepEqual(pdfInfo(bytes).boxes.map((b) => b.rot), [90, 90, 0]);
    assert.doesNotMatch(pdfText(bytes, 1), /SECRETWORD/);
    assert.match(pdfText(bytes, 1), /Carol/);
    assert.equal(await t.exec(() => state.history.length), steps + 2, 'two undo steps: the redaction, then the rotation');
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
