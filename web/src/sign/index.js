// Digital signing and signature checks, the page's side: the signing dialog, the banner on open
// and the Signatures panel.
export { openCertify, certifyAndDownload, signatureMarks } from './certify.js';
export { checkSignaturesOnOpen, openSigPanel, sigBannerState, sigCardLines } from './panel.js';
export { timestampAvailable } from './tsa.js';
