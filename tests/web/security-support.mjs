// Outside judges of encrypted files (qpdf, pdftotext) and the password-protected fixtures.
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { PDFDocument } from 'pdf-lib';
import { root } from './page-context.mjs';
import { scratchFile } from '../scratch.mjs';
import { readSecurity, authenticate } from '../../web/src/pdf/security/index.js';

export const SECURITY = path.join(root, 'tests/fixtures/security');
export const fixtureBytes = (name) => new Uint8Array(fs.readFileSync(path.join(SECURITY, name)));

/** Writes bytes to a file of their own for an outside tool (removed when the tests end). */
export const tmpFile = (bytes, name = 'file.pdf') => scratchFile(bytes, name, 'tarvo-security-');

function run(tool, args) {
  const r = spawnSync(tool, args, { encoding: 'utf8' });
  return { ok: r.status === 0 || (tool === 'qpdf' && r.status === 3), out: r.stdout + r.stderr };
}

/** qpdf with a password on bytes: {ok, out}; exit status 3 (warnings only) counts as ok. */
export function qpdf(bytes, password, ...args) {
  return run('qpdf', [`--password=${password}`, ...args, tmpFile(bytes)]);
}

/** R and P as `qpdf --show-encryption` reports them with this password. */
export function shownEncryption(bytes, password) {
  const { ok, out } = qpdf(bytes, password, '--show-encryption');
  const field = (k) => Number(new RegExp(`^${k} = (-?\\d+)`, 'm').exec(out)?.[1]);
  return { ok, R: field('R'), P: field('P'), refused: /invalid password|Incorrect password/.test(out) };
}

/** qpdf's own plain copy of an encrypted file. */
export function qpdfDecrypt(bytes, password) {
  const target = tmpFile(new Uint8Array(0), 'plain.pdf');
  const r = spawnSync('qpdf', [`--password=${password}`, '--decrypt', tmpFile(bytes), target], { encoding: 'utf8' });
  if (r.status !== 0 && r.status !== 3) throw new Error('qpdf --decrypt failed: ' + r.stderr);
  return new Uint8Array(fs.readFileSync(target));
}

/** pdftotext of bytes, opened with the password as owner and as user (either may be it). */
export function textOf(bytes, password = '') {
  const r = spawnSync('pdftotext', ['-opw', password, '-upw', password, tmpFile(bytes), '-'], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error('pdftotext failed: ' + r.stderr);
  return r.stdout;
}

export const loadIgnoringEncryption = (bytes) => PDFDocument.load(bytes, { ignoreEncryption: true, updateMetadata: false });

/** The setup of an encrypted file and what a password gives for it. */
export async function openWith(bytes, password) {
  const sec = readSecurity(await loadIgnoringEncryption(bytes));
  return { sec, auth: authenticate(sec, password) };
}

// ---- the page's dialogs, driven as a user would -------------------------------------------------

const tick = () => new Promise((resolve) => setImmediate(resolve));

/** The open dialog's title, text and wrong-password line, or null when none is open. */
export function dialogOf(page) {
  if (!page.run('$("scrim").classList.contains("show")')) return null;
  return {
    title: page.run('$("scrim").querySelector("h3")?.textContent ?? ""'),
    html: page.run('$("scrim").querySelector(".lead")?.innerHTML ?? ""'),
    wrong: page.run('(() => { const w = $("scrim").querySelector(".wrong"); return w && !w.hidden ? w.textContent : null; })()'),
  };
}

/** Waits until a dialog titled `title` is open (the page works in between). */
export async function dialogTitled(page, title) {
  for (let i = 0; i < 2000; i++) {
    const shown = dialogOf(page);
    if (shown && shown.title === title) return shown;
    await tick();
  }
  throw new Error(`no dialog "${title}" (open: ${JSON.stringify(dialogOf(page))})`);
}

/** Types a password into the open password dialog and presses OK (or Enter). */
export function typePassword(page, text, { enter = false } = {}) {
  page.run(`$("pwField").value = ${JSON.stringify(text)}`);
  if (enter) page.run('(() => { const e = new Event("keydown"); e.key = "Enter"; $("pwField").dispatchEvent(e); })()');
  else page.run('$("scrim").querySelector(\'[data-act="ok"]\').onclick()');
}

/** Presses a button of the open dialog by its data-act. */
export function press(page, act) {
  page.run(`$("scrim").querySelector('[data-act="${act}"]').onclick()`);
}

/** Lets the page finish what it started (several rounds of promises and timers). */
export async function settle(page, rounds = 50) {
  for (let i = 0; i < rounds; i++) await tick();
}
