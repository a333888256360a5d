// Opening a company-protected document through the desktop's protection helper, the session it
// starts (rights applied to the permission gates and to screen capture), and its end.
import { loadBytes, mayReplaceDocument, resetDocumentState, state } from '../document/index.js';
import { isOfficeFile } from '../formats/index.js';
import { logCaught } from '../log.js';
import { services } from '../services.js';
import { toast } from '../ui/index.js';
import { mipHidesCapture, mipOpenName, mipPerms, mipSessionOf } from './rights.js';
import { noHelperNotice, noPlatformNotice, openFailedNotice } from './notices.js';
import { openMipSetup } from './setup.js';

function bridgeHas(method) {
  return !!(window.tarvo && typeof window.tarvo[method] === 'function');
}

/** Calls a bridge method without waiting; its failure is only logged (the page goes on). */
function tellShell(method, ...args) {
  if (!bridgeHas(method)) return;
  window.tarvo[method](...args).catch((err) => logCaught(method, err));
}

/** Ends the protected session, if any: the shell forgets the document and stops shielding. */
export function mipForget() {
  if (!state.mip) return;
  const { token } = state.mip;
  state.mip = null;
  tellShell('mipClose', token);
  tellShell('mipShield', false);
}

/** What the platform says: { platform, helper, configured, … }; nothing is there without it. */
async function mipInfo() {
  if (!bridgeHas('mipInfo')) return { platform: false };
  try {
    return await window.tarvo.mipInfo();
  } catch (err) {
    logCaught('mipInfo', err);
    return { platform: false };
  }
}

/** The set-up of a session from a successful open reply, run when the document is in place. */
function sessionSetup(reply) {
  return () => {
    mipForget();
    const session = mipSessionOf(reply);
    state.crypt = null;
    state.sigs = [];
    state.perms = mipPerms(session.rights);
    state.mip = session;
    tellShell('mipShield', mipHidesCapture(session.rights));
  };
}

function openedToast(session) {
  toast("Opened with your organization's protection" + (session.label ? ' (' + session.label + ')' : '')
    + (session.user ? ' — signed in as ' + session.user : '') + (session.edit ? '' : ' · read-only'));
}

async function askHelperToOpen(file, bytes) {
  toast('Checking your access with Microsoft… a browser window may ask you to sign in with your work account.');
  try {
    return await window.tarvo.mipOpen(file.name, bytes);
  } catch (err) {
    return { ok: false, error: String((err && err.message) || err || '') };
  }
}

async function openMip0(file, bytes) {
  const office = isOfficeFile(file);
  const info = await mipInfo();
  if (!info.platform) return noPlatformNotice(file.name, office);
  if (!info.helper) return noHelperNotice(file.name);
  if (!info.configured) return openMipSetup(file);
  if (state.hwp && !(await services.leaveHwp())) return;
  // The document in this page is replaced: unsaved changes are asked about first.
  if (!office && !(await mayReplaceDocument())) return;

  const reply = await askHelperToOpen(file, bytes);
  if (!reply || reply.ok !== true) {
    if (reply && reply.code === 'cancelled') {
      state._userCancel = true;
      toast('Sign-in cancelled.');
      return;
    }
    return openFailedNotice(file.name, reply || {});
  }
  const setup = sessionSetup(reply);
  if (office) {
    if (await services.openOffice(file, { raw: reply.data, mip: setup })) openedToast(mipSessionOf(reply));
    else tellShell('mipClose', reply.token);
    return;
  }
  try {
    resetDocumentState(null);
    setup();
    await loadBytes(reply.data, mipOpenName(file.name));
    openedToast(state.mip);
  } catch (err) {
    mipForget();
    toast("Couldn't open: " + String((err && err.message) || err), true);
  }
}

/** Opens a company-protected file; counted in `state._opening` while it runs, so that a tab
 *  opened for it waits through the settings dialog and the sign-in. */
export async function openMip(file, bytes) {
  state._opening = (state._opening || 0) + 1;
  try {
    await openMip0(file, bytes);
  } finally {
    state._opening -= 1;
  }
}
