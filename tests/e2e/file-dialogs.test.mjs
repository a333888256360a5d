// Files between disk, shell and page in the real program: staging and fetching by token, the
// Open and Save dialogs (answered from a script) and printing a page to a PDF file.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startTarvo, waitFor, startWithScriptedDialogs } from './harness.mjs';
import { invoke, invokeText } from './shell-calls.mjs';

test('a file the page stages is fetched back once, byte for byte, under its decoded name', async () => {
  const t = await startTarvo();
  try {
    const bytes = Array.from({ length: 256 }, (_, i) => i);
    const staged = await invoke(t, 'stage_file', { bytes }, {
      'x-filename': encodeURIComponent('보고서/초안.pdf'), 'x-dir': encodeURIComponent('/home/사용자'),
    });
    assert.equal(staged.status, 200, String(staged.body));
    assert.match(staged.body, /^t\d+-\d+$/);
    const first = await invoke(t, 'read_open_file', { token: staged.body });
    assert.equal(first.status, 200);
    assert.deepEqual(first.body, bytes);
    const second = await invoke(t, 'read_open_file', { token: staged.body });
    assert.deepEqual([second.status, second.body], [500, 'unknown file']);

    const json = await invoke(t, 'stage_file', { anything: 1 });
    assert.deepEqual([json.status, json.body], [500, 'expected bytes']);
  } finally {
    await t.close();
  }
});

test('pick_files stages the files chosen in the Open dialog; a file deleted before its fetch reports the system text', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-pick-'));
  try {
    const a = path.join(dir, 'slide 1.jpg');
    const b = path.join(dir, 'notes.pdf');
    fs.writeFileSync(a, 'jpeg bytes');
    fs.writeFileSync(b, 'pdf bytes');
    s.answer({ open: [a, b] });
    const picked = await invoke(s.t, 'pick_files', { images: true });
    assert.equal(picked.status, 200, String(picked.body));
    assert.deepEqual(picked.body.map((m) => [m.name, m.dir]), [['slide 1.jpg', dir], ['notes.pdf', dir]]);

    const [open] = s.asked();
    assert.equal(open.kind, 'open');
    assert.equal(open.window, 'w1');
    assert.equal(open.filters[0].name, 'Photos');
    assert.equal(open.filters[0].extensions.length, 15);

    const first = await invoke(s.t, 'read_open_file', { token: picked.body[0].token });
    assert.equal(Buffer.from(first.body).toString(), 'jpeg bytes');
    fs.rmSync(b);
    const gone = await invoke(s.t, 'read_open_file', { token: picked.body[1].token });
    assert.deepEqual([gone.status, gone.body], [500, 'No such file or directory']);

    s.answer({ open: [a] });
    const text = await invokeText(s.t, 'pick_files', { images: false });
    assert.match(text, /^\[\{"name":"slide 1\.jpg","token":"t\d+-\d+","dir":"[^"]+"\}\]$/);

    s.answer({ open: null });
    const cancelled = await invoke(s.t, 'pick_files', { images: false });
    assert.deepEqual([cancelled.status, cancelled.body], [200, []]);
    assert.deepEqual(s.asked()[2].filters, []);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('save_file writes the chosen file in place of the old one, keeps its permissions, and reports failures', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-save-'));
  try {
    const target = path.join(dir, 'report.pdf');
    fs.writeFileSync(target, 'old version');
    fs.chmodSync(target, 0o640);
    s.answer({ save: target });
    const saved = await invoke(s.t, 'save_file', { text: '%PDF-1.7 new version' }, {
      'x-filename': encodeURIComponent('report.pdf'), 'x-dir': encodeURIComponent(dir),
    });
    assert.deepEqual([saved.status, saved.body], [200, { path: target }]);
    assert.equal(fs.readFileSync(target, 'utf8'), '%PDF-1.7 new version');
    assert.equal(fs.statSync(target).mode & 0o777, 0o640);
    assert.deepEqual(fs.readdirSync(dir), ['report.pdf']);
    const [asked] = s.asked();
    assert.deepEqual([asked.kind, asked.name, asked.folder], ['save', 'report.pdf', dir]);

    // A folder that does not exist: the dialog opens in the user's documents folder (never in the
    // folder the program happened to be started from).
    s.answer({ save: null });
    const cancelled = await invoke(s.t, 'save_file', { text: 'x' }, { 'x-filename': 'a%2Fb.pdf', 'x-dir': encodeURIComponent(path.join(dir, 'gone')) });
    assert.deepEqual([cancelled.status, cancelled.body], [200, { canceled: true }]);
    assert.equal(s.asked()[1].name, 'a_b.pdf');
    assert.ok(s.asked()[1].folder && fs.statSync(s.asked()[1].folder).isDirectory(), s.asked()[1].folder);

    s.answer({ save: path.join(dir, 'missing', 'x.pdf') });
    const failed = await invoke(s.t, 'save_file', { text: 'x' });
    assert.deepEqual([failed.status, failed.body], [500, 'No such file or directory']);
    assert.deepEqual(fs.readdirSync(dir), ['report.pdf']);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('print_page prints the calling page to the PDF file the print dialog names, and rejects with the engine\'s failure', async () => {
  const s = await startWithScriptedDialogs();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-print-'));
  try {
    // The page prints only its print root; with nothing in it there is no page to print.
    const pdf = path.join(dir, 'page.pdf');
    await s.t.exec(() => { const root = document.getElementById('printRoot'); if (root) root.textContent = ''; });
    s.answer({ print: pdf });
    const empty = await invoke(s.t, 'print_page');
    assert.equal(empty.status, 500);
    assert.ok(empty.body.length > 0);

    await s.t.exec(() => {
      let root = document.getElementById('printRoot');
      if (!root) {
        root = document.createElement('div');
        root.id = 'printRoot';
        document.body.appendChild(root);
      }
      root.innerHTML = '<div class="pp"><p>First sheet</p></div><div class="pp"><p>Second sheet</p></div>';
    });
    s.answer({ print: pdf });
    const printed = await invoke(s.t, 'print_page');
    assert.deepEqual([printed.status, printed.body], [200, null]);
    await waitFor(() => fs.existsSync(pdf) && fs.statSync(pdf).size > 0, { what: 'the printed file' });
    const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
    assert.match(info, /Pages:\s+2\b/);
    assert.deepEqual(s.asked().map((a) => [a.kind, a.webview, a.window]), [['print', 't2', 'w1'], ['print', 't2', 'w1']]);

    s.answer({ print: null });
    const cancelled = await invoke(s.t, 'print_page');
    assert.deepEqual([cancelled.status, cancelled.body], [200, null]);
  } finally {
    await s.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
