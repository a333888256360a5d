// The permission gate: every command that a document's author (or a company's protection) may
// forbid asks `allowed` first. A closed gate offers the owner-password unlock; the command itself
// is not run after a later unlock, the user repeats it.
import { state, updateUI } from '../document/index.js';
import { PERM_TEXT, authenticate } from '../pdf/security/index.js';
import { services } from '../services.js';
import { toast } from '../ui/index.js';
import { askPassword } from './password-dialog.js';

/** Whether the open document permits `what` (one of the six permission names). */
export function allowed(what) {
  const perms = state.perms;
  if (!perms || perms[what] !== false) return true;
  if (state.mip) {
    services.mipDenied(PERM_TEXT[what]);
    return false;
  }
  if (!state.crypt) {
    toast("This PDF doesn't allow " + PERM_TEXT[what] + '.', true);
    return false;
  }
  unlockWithOwnerPassword(what);
  return false;
}

/**
 * Asks for the owner password until it is given or the user cancels. Only the owner password
 * lifts the restrictions; the loop ends quietly when another document replaced this one.
 */
export async function unlockWithOwnerPassword(what) {
  const crypt = state.crypt;
  const message = "This PDF doesn't allow " + PERM_TEXT[what] + '. Enter the owner password to unlock it.';
  for (let wrong = false; ; wrong = true) {
    const text = await askPassword('Restricted by the author', message, wrong);
    if (text === null || state.crypt !== crypt) return false;
    const auth = authenticate(crypt.sec, text);
    if (auth && auth.owner) {
      state.perms = null;
      crypt.owner = true;
      toast('Unlocked — all actions are allowed');
      updateUI();
      return true;
    }
  }
}
