// Every save made while a company-protected document is open: a PDF is protected like the
// original, any other output is saved unprotected, and only as far as the rights allow.
import { asBytes, state } from '../document/index.js';
import { toast } from '../ui/index.js';
import { mipDenied } from './notices.js';
import { mipSaveRoute } from './rights.js';

/** Saves `bytes` under company protection; true when something was written. A rejected bridge
 *  call is passed on to the caller. */
export async function mipDownload(bytes, filename, mime) {
  const route = mipSaveRoute(state.mip, filename, mime);
  if (route.refuse) {
    mipDenied(route.refuse);
    return false;
  }
  const bridge = window.tarvo;
  if (route.via === 'protected') {
    const reply = await bridge.mipSave(state.mip.token, filename, asBytes(bytes));
    if (reply && reply.canceled) return false;
    if (!reply || reply.ok !== true) {
      toast('Save failed: ' + ((reply && reply.error) || 'unknown error'), true);
      return false;
    }
    toast('Saved ' + (reply.path || filename) + ' — protected like the original');
    return true;
  }
  const reply = await bridge.save(filename, asBytes(bytes));
  if (!reply || reply.canceled) return false;
  toast('Saved ' + (reply.path || filename) + ' — this copy is NOT protected');
  return true;
}
