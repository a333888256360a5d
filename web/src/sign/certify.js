// The "Digital signature" dialog: signs the open PDF with a key from a PKCS#12 file, in the page,
// and hands the signed copy to the user as "<stem>-signed.pdf". The working document is not
// changed.
import { baseName, download, field, hasAnnos, queueOperation, state } from '../document/index.js';
import { closeModal, docFonts, modalBox, showModal, toast, uiLang } from '../ui/index.js';
import { services } from '../services.js';
import { loadP12, signBytes } from '../pdf/sign/index.js';
import { sigTime } from './panel.js';
import { TSA_PATH, timestampAvailable } from './tsa.js';

const WRONG_PASSPHRASE = /mac could not|invalid password|integrity/i;

/** The drawn signatures (picture comments that are not pasted pictures) in ascending comment id,
 *  as marks in displayed points. */
export function signatureMarks() {
  const found = [];
  for (const [page, list] of Object.entries(state.annos || {})) {
    for (const a of list || []) if (a.type === 'image' && !a.pasted) found.push({ id: a.id, pageIndex: Number(page), x: a.x, y: a.y, w: a.w, h: a.h });
  }
  return found.sort((a, b) => a.id - b.id);
}

/** The bytes to sign: form values written (not flattened), every comment flattened into the
 *  pages (so drawn signatures become page content), decorations made permanent; never encrypted. */
async function signingBytes() {
  let bytes = await services.applyForm(state.bytes, false);
  if (hasAnnos()) bytes = await services.bake(bytes, true);
  return services.finalizeDeco(bytes);
}

/** The page's regular font able to write `texts` (Helvetica, or the embedded Korean font). */
async function regularFont(doc, texts) {
  return (await docFonts(doc, texts, [])).reg;
}

/**
 * Signs and downloads. `opts` {reason, location, name, visible, caption, timestamp}. Answers
 * {level, genTime, written}; throws the failure's message.
 */
export async function certifyAndDownload(file, passphrase, opts) {
  const marks = opts.visible ? signatureMarks() : [];
  if (opts.visible && !marks.length) toast('No drawn signature found — signing invisibly.');
  const bytes = await signingBytes();
  const signer = loadP12(new Uint8Array(await file.arrayBuffer()), passphrase || '');
  const result = await signBytes(bytes, signer, {
    marks, reason: opts.reason, location: opts.location, name: opts.name, caption: opts.caption,
    tsa: opts.timestamp ? { url: TSA_PATH } : null, embedFont: regularFont,
  });
  const written = await download(result.bytes, baseName() + '-signed.pdf', 'application/pdf');
  return { level: result.level, genTime: result.genTime, written };
}

/** The dialog's markup: fixed texts only, nothing from the document. */
function dialogHtml({ hasPictures, timestamp, alreadySigned }) {
  const check = (id, label, on) => `<label class="check"><input type="checkbox" id="${id}"${on ? ' checked' : ''}> <span>${label}</span></label>`;
  return '<h3>Digital signature</h3>'
    + '<p class="lead">Cryptographically sign this PDF with your certificate (.p12 / .pfx). The key is used only in your browser and never uploaded. All annotations are flattened into the signed file first.'
    + (state.crypt ? ' <b>The signed copy is saved without this PDF’s password</b> (encrypting it afterwards would break the signature).' : '') + '</p>'
    + (alreadySigned ? '<p class="lead warn"><b>This PDF is already signed.</b> Signing writes the file anew, so its present signatures will no longer be valid in the signed copy.</p>' : '')
    + '<label class="fld" for="cfFile">Certificate file (.p12 / .pfx)</label>'
    + '<input type="file" id="cfFile" accept=".p12,.pfx,application/x-pkcs12">'
    + '<label class="fld" for="cfPass">Passphrase</label><input type="password" id="cfPass" autocomplete="off">'
    + field('Reason', 'cfReason', uiLang() === 'ko' ? '이 문서를 승인합니다' : 'I approve this document')
    + field('Location', 'cfLocation', '') + field('Signer name (optional)', 'cfName', '')
    + check('cfVisible', 'Place a visible signature field on each drawn signature', hasPictures)
    + check('cfCaption', 'Add a name &amp; date caption under each signature', true)
    + (timestamp ? check('cfTimestamp', 'Add a trusted timestamp (PAdES B-T) — sends only a hash of the signature to the timestamp server', true) : '')
    + '<div class="acts"><button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="sign">Sign &amp; download</button></div>';
}

/** The toast of a finished signing. */
function signedMessage(result) {
  return result.level === 'B-T'
    ? 'Signed PDF saved · PAdES B-T, timestamp ' + sigTime(result.genTime)
    : 'Signed PDF saved · PAdES B-B (no timestamp)';
}

/** The text after "Signing failed: ". */
function failureText(err) {
  const message = String((err && err.message) || err || '');
  return WRONG_PASSPHRASE.test(message) ? 'Wrong passphrase or unsupported .p12.' : message;
}

/** The "Digital signature" dialog (command `certify`, button bCertify). */
export async function openCertify() {
  if (!state.bytes || state.hwp) return;
  if (state.mip) {
    services.mipDenied('digital signatures (the signed file would lose its company protection)');
    return;
  }
  if (!services.allowed('annotate')) return;
  const timestamp = await timestampAvailable();
  const dlg = modalBox(dialogHtml({
    hasPictures: signatureMarks().length > 0, timestamp, alreadySigned: !!(state.sigs && state.sigs.length),
  }), 'notr');
  const $in = (id) => dlg.querySelector('#' + id);
  const button = dlg.querySelector('[data-act="sign"]');
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  button.onclick = async () => {
    const file = $in('cfFile').files && $in('cfFile').files[0];
    if (!file) {
      toast('Choose a .p12 / .pfx file.', true);
      return;
    }
    button.disabled = true;
    button.textContent = 'Signing…';
    dlg.sticky = true;
    try {
      const result = await queueOperation(() => certifyAndDownload(file, $in('cfPass').value, {
        reason: $in('cfReason').value, location: $in('cfLocation').value, name: $in('cfName').value,
        visible: $in('cfVisible').checked, caption: $in('cfCaption').checked, timestamp: !!($in('cfTimestamp') && $in('cfTimestamp').checked),
      }));
      closeModal();
      if (result.written) toast(signedMessage(result));
    } catch (err) {
      toast('Signing failed: ' + failureText(err), true);
      button.disabled = false;
      button.innerHTML = 'Sign &amp; download';
      dlg.sticky = false;
    }
  };
  showModal(dlg);
  $in('cfFile').focus();
}
