// Digital signatures: signing with a PKCS#12 key (invisible or over drawn signatures, with an
// optional RFC 3161 time stamp) and checking the signatures of an opened file.
export { loadP12 } from './p12.js';
export { addSignaturePlaceholder, signPlaceholder, slotBytes, sigTextEntries, objectOffset } from './placeholder.js';
export { prepareFields, incrementalSign, multiSign } from './incremental.js';
export { addTimestamp } from './timestamp.js';
export { freeSignatureNames } from './fields.js';
export { drawCaptions, captionLines } from './captions.js';
export { signBytes } from './sign.js';
export { verifySignatures, sigResult, sigSummary, signaturesHold, latestCoversAll } from './verify.js';
export { findSigDicts } from './fields.js';
export { DIGEST_OIDS } from './cms.js';
