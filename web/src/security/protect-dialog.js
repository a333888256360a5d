// The Protect dialog: new passwords and permissions for the PDFs written from the open document
// (AES-256, revision 6), or no protection at all. The open document itself stays unlocked.
import { state, updateUI } from '../document/index.js';
import { PERM_NAMES, newSecurityR6, randomBytes, toHex } from '../pdf/security/index.js';
import { services } from '../services.js';
import { closeModal, modalBox, showModal, toast } from '../ui/index.js';
import { allowed } from './gate.js';

// The boxes of the "Allow" group; form filling goes with comments.
const ALLOW_BOXES = [
  ['print', 'Printing'],
  ['copy', 'Copying text and pictures'],
  ['annotate', 'Comments and form filling'],
  ['modify', 'Changing the document'],
  ['assemble', 'Inserting, deleting and rotating pages'],
];
const NO_OPEN_PASSWORD_HINT = '<b>No open password: anyone can open the file.</b> Only the unticked actions are restricted, and many viewers (Chrome, Preview) ignore those restrictions.';
const COMPANY_PROTECTED = "password protection — it already has your organization's protection";

function passwordField(label, id) {
  return '<label class="fld" for="' + id + '">' + label + '</label>'
    + '<input type="password" id="' + id + '" autocomplete="new-password" spellcheck="false">';
}

function protectHtml(protectedNow) {
  const lead = (protectedNow ? 'This PDF is protected now. Set new passwords below, or remove the protection.'
    : 'Encrypt the PDF with AES-256 when you save.') + ' Passwords never leave this device and can’t be recovered — keep them safe.';
  return '<h3>Protect</h3><p class="lead">' + lead + '</p>'
    + passwordField('Password to open (optional)', 'prOpen') + passwordField('Repeat it', 'prOpen2')
    + '<fieldset class="allow"><legend class="fld">Allow</legend>'
    + ALLOW_BOXES.map(([k, label]) => '<label class="check"><input type="checkbox" data-perm="' + k + '" checked> <span>' + label + '</span></label>').join('')
    + '</fieldset><p class="lead hint"></p>'
    + passwordField('Permissions password (needed to lift the restrictions)', 'prOwner')
    + '<div class="acts">' + (protectedNow ? '<button type="button" class="danger" data-act="remove">Remove protection</button>' : '')
    + '<button type="button" data-act="cancel">Cancel</button><button type="button" class="primary" data-act="protect">Protect</button></div>';
}

/** What the dialog holds: the typed passwords and the ticked actions. */
function readChoices(dlg) {
  const perms = {};
  for (const box of dlg.querySelectorAll('[data-perm]')) perms[box.dataset.perm] = box.checked;
  perms.forms = perms.annotate;
  return {
    open: dlg.querySelector('#prOpen').value,
    repeat: dlg.querySelector('#prOpen2').value,
    owner: dlg.querySelector('#prOwner').value,
    perms,
  };
}

/** The first reason the choices can't be used, in the order the dialog checks them, or null. */
export function protectProblem({ open, repeat, owner, perms }) {
  const restricted = PERM_NAMES.some((k) => perms[k] === false);
  if (open !== repeat) return "The two open passwords don't match.";
  if (!open && !restricted) return 'Set a password to open, or untick something to restrict.';
  if (restricted && !owner) return 'Set a permissions password — without it nobody could lift the restrictions.';
  if (owner && owner === open) return 'Use a different permissions password from the open password.';
  return null;
}

function applyProtection(choices) {
  // Nothing restricted and no permissions password: an owner password that nobody is told.
  const owner = choices.owner || toHex(randomBytes(16));
  const { sec, key } = newSecurityR6(choices.open, owner, choices.perms);
  state.crypt = { sec, key, owner: true };
  state.perms = null;
  state.edits += 1;
  closeModal();
  toast('Protection set (AES-256) — save the file to apply it');
  updateUI();
  services.saveDoc(false);
}

function removeProtection() {
  state.crypt = null;
  state.perms = null;
  state.edits += 1;
  closeModal();
  toast('Protection removed — save to write an unprotected copy');
  updateUI();
}

/**
 * Protect (password)… A restricted document needs its owner password first: changing or
 * removing the protection would lift the restrictions.
 */
export function openProtect() {
  if (!state.bytes || state.hwp) return;
  if (state.mip) {
    services.mipDenied(COMPANY_PROTECTED);
    return;
  }
  if (state.perms) {
    allowed(state.perms.modify === false ? 'modify' : PERM_NAMES.find((k) => state.perms[k] === false));
    return;
  }
  const dlg = modalBox(protectHtml(!!state.crypt));
  const hint = dlg.querySelector('.hint');
  const openField = dlg.querySelector('#prOpen');
  const refreshHint = () => { hint.innerHTML = openField.value ? '' : NO_OPEN_PASSWORD_HINT; };
  openField.addEventListener('input', refreshHint);
  refreshHint();
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="protect"]').onclick = () => {
    const choices = readChoices(dlg);
    const problem = protectProblem(choices);
    if (problem) toast(problem, true);
    else applyProtection(choices);
  };
  const remove = dlg.querySelector('[data-act="remove"]');
  if (remove) remove.onclick = removeProtection;
  showModal(dlg);
  openField.focus();
}
