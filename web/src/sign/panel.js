// What the page shows of a file's signatures: the banner above the pages when a signed PDF is
// opened, and the Signatures panel with one card per signature. Names, issuers, reasons and
// locations come from the file and are set as text, never as markup.
import { isDirty, state } from '../document/index.js';
import { $, closeModal, modalBox, showModal } from '../ui/index.js';
import { signaturesHold, sigSummary, verifySignatures } from '../pdf/sign/index.js';

const TRUST_NOTE = ' · the signer’s identity is not checked against a list of trusted authorities';

/** A time as YYYY-MM-DD HH:MM:SS UTC, or "—". */
export function sigTime(date) {
  return date instanceof Date && !Number.isNaN(date.getTime()) ? date.toISOString().slice(0, 19).replace('T', ' ') + ' UTC' : '—';
}

/** A date as YYYY-MM-DD. */
function sigDate(date) {
  return date instanceof Date && !Number.isNaN(date.getTime()) ? date.toISOString().slice(0, 10) : '';
}

/** The banner's style and text for a list of results. */
export function sigBannerState(list, dirty) {
  const good = signaturesHold(list);
  return { good, text: (good ? '✔ ' : '⚠ ') + sigSummary(list) + TRUST_NOTE + (dirty ? ' (as opened)' : '') };
}

let checkRun = 0;

/**
 * Checks the signatures of a file as it was read, fills `state.sigs` and shows the banner. Called
 * by the open flow without waiting; a later open supersedes a check still running. `read`: the
 * open's own parse of the same bytes, when there is one.
 */
export async function checkSignaturesOnOpen(bytes, read = null) {
  const run = ++checkRun;
  const banner = $('sigBanner');
  if (banner) banner.hidden = true;
  state.sigs = [];
  const list = await verifySignatures(bytes, read);
  if (run !== checkRun) return;
  state.sigs = list;
  if (!banner || !list.length) return;
  const { good, text } = sigBannerState(list, isDirty());
  banner.classList.toggle('good', good);
  banner.classList.toggle('bad', !good);
  banner.querySelector('.sbtext').textContent = text;
  const open = banner.querySelector('#sbOpen');
  if (open) open.onclick = () => openSigPanel();
  banner.hidden = false;
}

/** An element of `tag` with `className` holding `parts`: strings become text, elements stay. */
function el(tag, className, ...parts) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  for (const part of parts) node.append(part);
  return node;
}

/** The lines of one result's card, as plain data: [class, parts] (parts are text or {bold}). */
export function sigCardLines(r) {
  const lines = [['sighead', [/* notr */ (r.ok ? '✔ Valid' : '⚠ Not valid') + ' — ' + r.name]]];
  lines.push(['', [/* notr */ 'Signer: ' + (r.signer || r.claimedName || 'unknown') + (r.issuer ? ' · issued by ' + r.issuer : '')
    + (r.selfSigned ? ' (self-signed)' : '')]]);
  const stamp = r.tsTime || r.tsOk !== undefined
    ? [' · ', r.tsVerified ? { bold: 'trusted timestamp' } : 'timestamp (unverified)', ' ' + sigTime(r.tsTime) + (r.tsOk === false ? ' (does not match)' : '')]
    : [' · no timestamp'];
  lines.push(['', ['Signed: ' + sigTime(r.signingTime), ...stamp]]);
  if (r.validFrom || r.validTo) lines.push(['', ['Certificate valid ' + sigDate(r.validFrom) + ' → ' + sigDate(r.validTo)]]);
  if (r.reason) lines.push(['', ['Reason: ' + r.reason]]);
  if (r.location) lines.push(['', ['Location: ' + r.location]]);
  if (r.digest) {
    lines.push(['muted', [r.digest + ' · ' + r.subFilter
      + (r.coversAll ? ' · covers the whole file' : ' · the file was extended after this signature (later signatures or edits)')]]);
  }
  for (const w of r.warnings || []) lines.push(['warn', [w]]);
  for (const p of r.problems || []) lines.push(['danger', [p]]);
  return lines;
}

function card(r) {
  const node = el('div', 'sigcard ' + (r.ok ? 'good' : 'bad'));
  for (const [className, parts] of sigCardLines(r)) {
    // The lines carrying names, times and numbers stay as written; warnings and problems are
    // interface texts and follow the interface language.
    const cls = className === 'warn' || className === 'danger' ? className : (className + ' notr').trim();
    node.append(el('div', cls, ...parts.map((p) => (typeof p === 'string' ? p : el('b', '', p.bold)))));
  }
  return node;
}

/** The Signatures panel (command `sigPanel`, the banner's button). */
export function openSigPanel() {
  const list = state.sigs || [];
  const dlg = modalBox('<h3>Signatures</h3><p class="lead"></p><div class="sigcards"></div>'
    + '<div class="acts"><button type="button" class="primary" data-act="close">Close</button></div>', 'sigpanel');
  const lead = dlg.querySelector('.lead');
  if (!list.length) {
    lead.textContent = 'This PDF has no digital signatures.';
  } else {
    lead.textContent = 'Checked on this device. Tarvo verifies that each signature matches the document and the signer’s certificate; it does not keep a list of trusted certificate authorities, so the signer’s identity is shown as stated in the certificate.'
      + (isDirty() ? ' Results are for the file as opened; saving your changes rewrites the file and invalidates these signatures.' : '');
    dlg.querySelector('.sigcards').append(...list.map(card));
  }
  dlg.querySelector('[data-act="close"]').onclick = () => closeModal();
  showModal(dlg);
}
