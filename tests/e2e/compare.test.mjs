// Compare in the real program: a report against a copy with one number changed, a paragraph
// broken into other lines and two lines added. The changed words agree with wdiff on the
// pdftotext of both files; the marks sit on the pages, the bar steps round, the report is saved,
// and a reload ends the comparison.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { startWithScriptedDialogs, waitFor } from './harness.mjs';

const FIXTURES = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../fixtures/export');
const REPORT = path.join(FIXTURES, 'report.pdf');
const CHANGED = path.join(FIXTURES, 'report-changed.pdf');

/** The words wdiff reports as deleted and inserted between the pdftotext of two PDFs. */
function wdiffWords(a, b, dir) {
  const text = (file, name) => {
    const out = path.join(dir, name);
    execFileSync('pdftotext', [file, out]);
    return out;
  };
  const r = spawnSync('wdiff', ['-3', text(a, 'a.txt'), text(b, 'b.txt')], { encoding: 'utf8' });
  const words = (re) => [...r.stdout.matchAll(re)].flatMap((m) => m[1].split(/\s+/).filter(Boolean));
  return { del: words(/\[-([\s\S]*?)-\]/g), ins: words(/\{\+([\s\S]*?)\+\}/g) };
}

/** Compares the working document with a file of the test's, in the page. */
function compareWithFile(t, file) {
  return t.execAsync((b64, name) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    return compareWith(new File([bytes], name));
  }, fs.readFileSync(file).toString('base64'), path.basename(file));
}

test('a changed report: the changes of wdiff, marked, stepped, reported and ended by a reload', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-compare-'));
  const s = await startWithScriptedDialogs({ args: [REPORT] });
  try {
    const { t } = s;
    await waitFor(() => t.exec(() => typeof state === 'object' && state.name === 'report.pdf' && !!state.bytes && state.numPages === 2
      && typeof MODEL !== 'undefined' && state.pages[0] && !!state.pages[0].findLayer), { what: 'the report', timeout: 30000 });

    // The same document: no differences.
    assert.equal(await compareWithFile(t, REPORT), true);
    assert.deepEqual(await t.exec(() => [document.getElementById('diffCnt').textContent, document.getElementById('diffBar').hidden,
      document.getElementById('toast').textContent]), ['No differences', false, 'No text differences with report.pdf']);

    assert.equal(await compareWithFile(t, CHANGED), true);
    const got = await t.exec(() => ({
      hunks: state.diff.hunks.map((h) => ({ del: h.del.map((w) => w.t), ins: h.ins.map((w) => w.t), page: h.at.i, after: h.at.after, at: h.at.w && h.at.w.t })),
      count: document.getElementById('diffCnt').textContent,
      bar: !!document.getElementById('ocrBar'),
    }));
    assert.deepEqual(got.hunks, [
      { del: ['1,234.50'], ins: ['1,243.50'], page: 0, after: true, at: '1,234.50' },
      { del: [], ins: 'A dividend of two cents per share was declared. The next meeting is in March.'.split(' '), page: 0, after: true, at: 'full.' },
    ], 'the reflowed paragraph is no change');
    assert.equal(got.count, '1 / 2', 'the first change is shown');
    assert.equal(got.bar, false, 'the progress strip is gone');
    const oracle = wdiffWords(REPORT, CHANGED, dir);
    assert.deepEqual(got.hunks.flatMap((h) => h.del), oracle.del);
    assert.deepEqual(got.hunks.flatMap((h) => h.ins), oracle.ins);

    // The marks on page 1: a red box over the old number, green bars after it and after the last
    // line, the current change outlined.
    const marks = await t.exec(() => [...state.pages[0].findLayer.querySelectorAll('.diffmark')].map((m) => ({
      cls: m.className, title: m.title, left: parseFloat(m.style.left) / state.scale, top: parseFloat(m.style.top) / state.scale,
      width: parseFloat(m.style.width) / state.scale,
    })));
    assert.deepEqual(marks.map((m) => m.cls), ['diffmark del cur', 'diffmark ins cur', 'diffmark ins']);
    const [box, bar1, bar2] = marks;
    assert.ok(box.left > 222 && box.left < 232 && box.top > 515 && box.top < 530, 'over the amount: ' + JSON.stringify(box));
    assert.equal(bar1.title, 'Added in report-changed.pdf: 1,243.50');
    assert.ok(Math.abs(bar1.left - (box.left + box.width + 1)) < 0.01, 'one point after the old number');
    assert.equal(bar2.title, 'Added in report-changed.pdf: A dividend of two cents per share was declared. The next meeting is in March.');
    assert.ok(bar2.top > 615 && bar2.top < 630, 'after the last line of the page: ' + bar2.top);

    // Stepping wraps round both ways.
    const step = (d) => t.exec((dir) => { stepDiff(dir); return document.getElementById('diffCnt').textContent; }, d);
    assert.equal(await step(1), '2 / 2');
    assert.equal(await step(1), '1 / 2');
    assert.equal(await step(-1), '2 / 2');

    // The report: rows as text, a row click shows its change, the saved text.
    await t.exec(() => { openDiffReport(); return true; });
    const report = await t.exec(() => ({
      title: document.querySelector('#scrim h3').textContent,
      rows: [...document.querySelectorAll('#scrim .diffrow')].map((r) => r.textContent),
    }));
    assert.equal(report.title, 'Changes compared with report-changed.pdf');
    assert.deepEqual(report.rows, ['p.1 1,234.50 1,243.50', 'p.1 A dividend of two cents per share was declared. The next meeting is in March.']);
    const out = path.join(dir, 'report-compare.txt');
    s.answer({ save: out });
    await t.exec(() => { document.querySelector('#scrim [data-act="save"]').click(); return true; });
    await waitFor(() => fs.existsSync(out), { what: 'the saved report' });
    assert.equal(fs.readFileSync(out, 'utf8'), 'Tarvo comparison\nThis document: report.pdf\nOther: report-changed.pdf\n2 changes\n\n'
      + '1. page 1\n  - 1,234.50\n  + 1,243.50\n\n2. page 1\n  + A dividend of two cents per share was declared. The next meeting is in March.\n');
    await t.exec(() => { document.querySelector('#scrim .diffrow').click(); return true; });
    assert.equal(await t.exec(() => document.getElementById('diffCnt').textContent), '1 / 2');

    // A reload (a turned page) ends the comparison and its marks.
    await t.execAsync(() => rotate(90));
    await waitFor(() => t.exec(() => state.diff === null && document.getElementById('diffBar').hidden
      && !document.querySelector('.diffmark')), { what: 'the comparison ended' });
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
