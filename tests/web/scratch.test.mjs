// The test helpers' scratch files: a test process leaves nothing in the temporary folder, also
// when it fails half-way or is stopped from outside.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { pathToFileURL } from 'node:url';
import { root } from './page-context.mjs';

const helper = (file) => JSON.stringify(pathToFileURL(path.join(root, file)).href);

// A process that uses the helpers the way the tests do: outside tools on written bytes, a kept
// scratch file and folder, and a tool that fails while its file is written.
const USE = `
  import fs from 'node:fs';
  import { PDFDocument } from 'pdf-lib';
  import { pdfInfo, qpdfCheck } from ${helper('tests/web/document-context.mjs')};
  import { tmpFile } from ${helper('tests/web/security-support.mjs')};
  import { scratchDir, withScratchFile } from ${helper('tests/scratch.mjs')};
  const doc = await PDFDocument.create();
  doc.addPage();
  const bytes = await doc.save();
  qpdfCheck(bytes);
  if (pdfInfo(bytes).pages !== 1) throw new Error('pdfinfo');
  fs.writeFileSync(scratchDir('tarvo-kept-') + '/a.txt', 'a');
  tmpFile(bytes, 'kept.pdf');
  try { withScratchFile(bytes, 'x.pdf', () => { throw new Error('tool failed'); }); } catch {}
  console.log('scratch folders: ' + fs.readdirSync(process.env.TMPDIR).length);
`;

test('test helpers remove their scratch files when the process ends, also after a failure', () => {
  for (const [what, ending] of [['a process that ends normally', ''], ['a process that fails', "throw new Error('test failed');"]]) {
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-scratch-check-'));
    try {
      const run = spawnSync(process.execPath, ['--input-type=module', '-e', USE + ending], {
        cwd: root, env: { ...process.env, TMPDIR: tmp }, encoding: 'utf8',
      });
      assert.equal(run.status, ending ? 1 : 0, what + ': ' + run.stderr);
      // While it ran, only the two kept folders were there: the checked files went right away.
      assert.match(run.stdout, /^scratch folders: 2$/m, what);
      assert.deepEqual(fs.readdirSync(tmp), [], what);
    } finally {
      fs.rmSync(tmp, { recursive: true, force: true });
    }
  }
});

test('a test process stopped from outside removes its scratch files and still ends by the signal', async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-scratch-check-'));
  try {
    const child = spawn(process.execPath, ['--input-type=module', '-e', USE + 'setInterval(() => {}, 1000);'], {
      cwd: root, env: { ...process.env, TMPDIR: tmp }, stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    await new Promise((resolve, reject) => {
      child.stdout.on('data', (chunk) => {
        out += chunk;
        if (/^scratch folders: \d+$/m.test(out)) resolve();
      });
      child.on('exit', () => reject(new Error('ended early: ' + out)));
    });
    assert.match(out, /^scratch folders: 2$/m);
    child.kill('SIGTERM');
    assert.deepEqual(await ended, { code: null, signal: 'SIGTERM' });
    assert.deepEqual(fs.readdirSync(tmp), []);
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
