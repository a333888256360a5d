// One signing run over prepared bytes: the visible path (captions, one field and one incremental
// update per drawn signature) or, without drawn signatures, the invisible one.
import { drawCaptions } from './captions.js';
import { multiSign } from './incremental.js';
import { addSignaturePlaceholder, objectOffset, signPlaceholder, slotBytes } from './placeholder.js';

/** The common name of the signer's certificate, or "". */
function commonName(signer) {
  const field = signer.certificate.subject.getField('CN');
  return field ? String(field.value) : '';
}

/**
 * Signs `bytes` (form values written, comments flattened, decorations permanent) with `signer`.
 * `opts`: {marks, reason, location, name, caption, tsa, embedFont, date}. With marks, each gets a
 * visible field named after the next free "SignatureN", with captions first when `caption` is set
 * (the typed name, else the certificate's common name); without, one invisible field. `tsa`
 * ({url}) adds a trusted time stamp. Returns {bytes, level: "B-B" | "B-T", genTime}.
 */
export async function signBytes(bytes, signer, opts) {
  const { marks = [], reason = '', location = '', name = '', tsa = null } = opts;
  const slot = slotBytes(!!tsa);
  let out;
  if (marks.length) {
    let input = bytes;
    if (opts.caption) {
      const info = { name: (name || commonName(signer)).trim(), reason: reason.trim(), date: opts.date };
      input = await drawCaptions(bytes, marks, info, opts.embedFont);
    }
    const named = marks.map(({ pageIndex, x, y, w, h }) => ({ pageIndex, x, y, w, h, reason, location, signerName: name }));
    out = await multiSign(input, named, signer, tsa || undefined, slot);
  } else {
    const placed = await addSignaturePlaceholder(bytes, { reason, location, name, slot });
    out = await signPlaceholder(placed.bytes, signer, tsa || undefined, objectOffset(placed.bytes, placed.sigRef));
  }
  return tsa ? { bytes: out, level: 'B-T', genTime: tsa.genTime } : { bytes: out, level: 'B-B' };
}
