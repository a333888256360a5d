// Real-world and malformed PDFs from the shared corpus: each one opens, or is refused with a
// clear message (or asks for a password it needs), without hanging; an opened file has the page
// count pdfinfo reads.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { documentPage } from './document-context.mjs';
import { root } from './page-context.mjs';

const CORPUS = path.resolve(root, '../shared/corpus/pdf');
const PER_FILE_MS = 30000;
const files = fs.existsSync(CORPUS) ? fs.readdirSync(CORPUS).filter((f) => f.toLowerCase().endsWith('.pdf')).sort() : [];

/** pdfinfo's page count, or null when it can't read the file. */
function pdfinfoPages(file) {
  const r = spawnSync('pdfinfo', [file], { encoding: 'utf8', timeout: PER_FILE_MS });
  const m = /^Pages:\s+(\d+)/m.exec(r.stdout || '');
  return r.status === 0 && m ? Number(m[1]) : null;
}

function withinTime(promise, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(what + ' did not finish in ' + PER_FILE_MS + ' ms')), PER_FILE_MS);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

/** Cancels every password dialog while `promise` runs, as a user without the password would;
 *  answers whether one was shown. */
async function cancellingPasswords(page, promise) {
  let asked = false;
  const timer = setInterval(() => {
    if (page.run('$("scrim").querySelector("#pwField") !== null')) {
      asked = true;
      page.run('$("scrim").querySelector(\'[data-act="cancel"]\').onclick()');
    }
  }, 20);
  try {
    await promise;
  } finally {
    clearInterval(timer);
  }
  return asked;
}

test('every corpus PDF opens or is refused with a message', { skip: files.length ? false : 'shared corpus not present' }, async () => {
  const refused = [];
  const disagree = [];
  for (const name of files) {
    const full = path.join(CORPUS, name);
    const page = documentPage();
    const asked = await withinTime(cancellingPasswords(page, page.run('openFiles')([new File([fs.readFileSync(full)], name)])), name);
    const opened = page.run('state.bytes') !== null && page.run('state.name') === name;
    if (!opened && asked) {
      refused.push(name + ' (password)');
      continue;
    }
    if (!opened) {
      const error = page.toasts.filter(([, e]) => e).map(([m]) => m).at(-1);
      assert.match(error || '', /^Couldn't open: .+/, name + ' was neither opened nor refused with a message');
      refused.push(name);
      continue;
    }
    assert.ok(page.run('state.numPages') > 0, name + ' opened without pages');
    const expected = pdfinfoPages(full);
    if (expected !== null && expected !== page.run('state.numPages')) disagree.push(`${name}: ${page.run('state.numPages')} vs pdfinfo ${expected}`);
  }
  assert.deepEqual(disagree, [], 'page counts that differ from pdfinfo');
  // A handful of broken files may be refused; most of the corpus must open.
  assert.ok(refused.length < files.length / 4, 'refused: ' + refused.join(', '));
});
