// Outside judges of encrypted files (qpdf, pdftotext) and the password-protected fixtures.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { PDFDocument } from 'pdf-lib';
import { root } from './page-context.mjs';
import { readSecurity, authenticate } from '../../web/src/pdf/security/index.js';

export const SECURITY = path.join(root, 'tests/fixtures/security');
export const fixtureBytes = (name) => new Uint8Array(fs.readFileSync(path.join(SECURITY, name)));

let scratch = null;
/** Writes bytes to a file of their own for an outside tool. */
export function tmpFile(bytes, name = 'file.pdf') {
  scratch ??= fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-security-'));
  const dir = fs.mkdtempSync(path.join(scratch, 'f'));
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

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
