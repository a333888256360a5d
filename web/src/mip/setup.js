// The settings dialog of company protection: the application (client) id and the tenant that
// the user's IT registered, and signing out of the work account.
import { field, state } from '../document/index.js';
import { logCaught } from '../log.js';
import { closeModal, escHtml, modalBox, showModal, toast } from '../ui/index.js';
import { MIP_WHAT, PRODUCT_SITE } from './notices.js';
import { isClientId } from './rights.js';
import { openMip } from './session.js';

function availability(info) {
  if (!info.platform) return '<p>Available in the Windows desktop app only.</p>';
  if (!info.helper) return "<p>This copy doesn't include it — use the Windows installer from " + PRODUCT_SITE + ' (not the portable .exe or the Store copy).</p>';
  return '';
}

function setupHtml(info, file) {
  return '<h3>Company protection (Microsoft Purview)</h3>'
    + (file ? '<p class="lead"><b>' + escHtml(file.name) + '</b> — ' + MIP_WHAT + '</p>' : '')
    + availability(info)
    + '<p>회사 IT 관리자가 Microsoft Entra ID에 등록한 Tarvo 앱의 값을 넣으세요(docs/MIP-SETUP.md). '
    + 'Enter the values of the Tarvo app your IT registered in Microsoft Entra ID.</p>'
    + field('Application (client) ID', 'mipClientId', info.clientId || '')
    + field('Directory (tenant) ID or domain — blank: any work account', 'mipTenant', info.tenant || '')
    + (info.user ? '<p style="font-size:13px">Signed in as <b>' + escHtml(info.user) + '</b></p>' : '')
    + '<div class="acts">'
    + (info.user ? '<button type="button" data-act="signout">Sign out</button>' : '')
    + '<button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="save">' + (file ? 'Save and open' : 'Save') + '</button></div>';
}

/** The settings dialog; with a file, saving goes on to open it. */
export async function openMipSetup(file) {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.mipInfo !== 'function') return;
  let info;
  try {
    info = await bridge.mipInfo();
  } catch (err) {
    logCaught('mipInfo', err);
    info = { platform: false };
  }
  const dlg = modalBox(setupHtml(info, file));
  // With a file, any way out but Save cancels its open.
  dlg._onclose = () => {
    if (file) state._userCancel = true;
  };
  const act = (name) => dlg.querySelector('[data-act="' + name + '"]');
  act('cancel').onclick = () => closeModal();
  if (act('signout')) {
    act('signout').onclick = async () => {
      try {
        await bridge.mipSignOut();
      } catch (err) {
        logCaught('mipSignOut', err);
      }
      closeModal();
      toast('Signed out of the company account');
    };
  }
  act('save').onclick = async () => {
    const clientId = dlg.querySelector('#mipClientId').value.trim();
    const tenant = dlg.querySelector('#mipTenant').value.trim();
    if (!isClientId(clientId)) {
      toast('The client ID looks like 12345678-1234-1234-1234-123456789abc.', true);
      return;
    }
    try {
      await bridge.mipConfigure(clientId, tenant);
    } catch (err) {
      toast('Save failed: ' + String((err && err.message) || err), true);
      return;
    }
    dlg._onclose = null;
    closeModal();
    toast('Saved');
    if (file) await openMip(file, new Uint8Array(await file.arrayBuffer()));
  };
  showModal(dlg);
  dlg.querySelector('#mipClientId').focus();
}
