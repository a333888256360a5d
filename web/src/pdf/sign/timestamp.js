// Trusted time stamps (RFC 3161): the request sent for a new signature, the checks on the token
// that comes back, and reading a token already inside a signature.
import forge from 'node-forge';
import { binToBytes, bytesDigest, sameBytes } from './bytes.js';
import {
  SIGN_OIDS, derAlgorithm, attributeValues, checkSigner, derContext, derBytes, digestAlgorithmOf, firstSignerInfo, derInteger,
  derOctets, parseDerLenient, readSignedData, derSeq, derSet, asn1Bytes, asn1Time,
} from './cms.js';

const asn1 = forge.asn1;

/** The unsigned attribute that carries a signature's time-stamp token. */
export const TIMESTAMP_TOKEN_OID = '1.2.840.113549.1.9.16.2.14';
const TST_INFO_OID = '1.2.840.113549.1.9.16.1.4';
/** The extended key usage a time-stamp authority's certificate must carry. */
const TIME_STAMPING_OID = '1.3.6.1.5.5.7.3.8';
const REPLY_TYPE = 'application/timestamp-reply';

/** Eight random bytes as a positive INTEGER's content (a zero in front of a high first bit). */
export function timestampNonce() {
  const bytes = globalThis.crypto.getRandomValues(new Uint8Array(8));
  const bin = forge.util.binary.raw.encode(bytes);
  return bytes[0] & 0x80 ? '\0' + bin : bin;
}

/** A TimeStampReq for a SHA-256 imprint: version 1, the imprint, the nonce, certReq TRUE. */
export function timeStampRequest(imprint, nonce) {
  return derBytes(derSeq([
    derInteger(String.fromCharCode(1)),
    derSeq([derAlgorithm(SIGN_OIDS.sha256), derOctets(forge.util.binary.raw.encode(imprint))]),
    derInteger(nonce),
    asn1.create(asn1.Class.UNIVERSAL, asn1.Type.BOOLEAN, false, String.fromCharCode(0xff)),
  ]));
}

/** The fields of a TSTInfo that matter here. */
function readTstInfo(bin) {
  const f = parseDerLenient(bin).value;
  const imprint = f[2].value;
  let nonce = null;
  for (let i = 5; i < f.length; i++) {
    if (f[i].tagClass === asn1.Class.UNIVERSAL && f[i].type === asn1.Type.INTEGER) nonce = f[i].value;
  }
  return {
    imprintAlgorithm: digestAlgorithmOf(imprint[0]),
    imprint: binToBytes(asn1Bytes(imprint[1])),
    genTime: asn1Time(f[4]),
    nonce,
  };
}

/** A nonce as a number text, so that leading zero bytes don't matter. */
const nonceValue = (bin) => (bin == null ? null : forge.util.bytesToHex(bin).replace(/^0+(?=.)/, ''));

/**
 * Reads and checks a time-stamp token (a SignedData ContentInfo node) against the signature value
 * it stamps: {genTime, imprintOk, verified, nonce}. `verified` means the token's own signature
 * holds and its signer's certificate is a time-stamping authority's.
 */
export async function readTimestampToken(token, signatureValue) {
  const sd = readSignedData(token);
  if (sd.eContentType !== TST_INFO_OID || sd.eContent == null) throw new Error('not a time-stamp token');
  const info = readTstInfo(sd.eContent);
  const imprintOk = !!info.imprintAlgorithm && sameBytes(info.imprint, await bytesDigest(info.imprintAlgorithm, signatureValue));
  let verified = false;
  try {
    const check = await checkSigner(sd, binToBytes(sd.eContent));
    verified = check.digestOk && check.sigOk && check.cert.usages.includes(TIME_STAMPING_OID);
  } catch {
    verified = false;
  }
  return { genTime: info.genTime, imprintOk, verified, nonce: info.nonce };
}

/** The time-stamp token of a signer info's unsigned attributes, if any. */
export function timestampTokenOf(unsignedAttrs) {
  const values = attributeValues(unsignedAttrs, TIMESTAMP_TOKEN_OID);
  return values ? values[0] : null;
}

async function post(tsa, body) {
  let reply;
  try {
    reply = await (tsa.fetch || globalThis.fetch)(tsa.url, {
      method: 'POST', headers: { 'Content-Type': 'application/timestamp-query' }, body,
    });
  } catch {
    throw new Error('Timestamp server unreachable.');
  }
  // The local relay answers 502 or 504 when it could not reach the authority.
  if (reply.status === 502 || reply.status === 504) throw new Error('Timestamp server unreachable.');
  if (!reply.ok) throw new Error('Timestamp server error (HTTP ' + reply.status + ').');
  const type = (reply.headers.get('content-type') || '').split(';')[0].trim().toLowerCase();
  if (type !== REPLY_TYPE) throw new Error('Timestamp server unreachable.');
  return new Uint8Array(await reply.arrayBuffer());
}

/** The PKIStatus (read as a whole integer) and the token of a TimeStampResp. */
function readReply(reply) {
  try {
    const resp = parseDerLenient(reply);
    const statusInfo = resp.value[0];
    const status = statusInfo.value[0];
    if (resp.type !== asn1.Type.SEQUENCE || statusInfo.type !== asn1.Type.SEQUENCE || status.type !== asn1.Type.INTEGER) throw new Error();
    return { status: asn1.derToInteger(status.value), token: resp.value[1] || null };
  } catch {
    throw new Error('Timestamp reply could not be read.');
  }
}

/**
 * Adds an RFC 3161 time stamp to the first signer info of `cms` (a SignedData ContentInfo node)
 * in place, as the unsigned attribute signatureTimeStampToken. Only the SHA-256 of the signature
 * value leaves the page. `tsa` is {url, fetch?}; its `genTime` receives the authority's time.
 */
export async function addTimestamp(cms, tsa) {
  const signerInfo = firstSignerInfo(cms);
  const signatureNode = signerInfo.value.find((n, i) => i > 2 && n.type === asn1.Type.OCTETSTRING && n.tagClass === asn1.Class.UNIVERSAL);
  const signatureValue = binToBytes(asn1Bytes(signatureNode));
  const imprint = await bytesDigest('SHA-256', signatureValue);
  const nonce = timestampNonce();
  const reply = await post(tsa, binToBytes(timeStampRequest(imprint, nonce)));
  const { status, token } = readReply(reply);
  if ((status !== 0 && status !== 1) || !token) throw new Error('Timestamp refused by server (status ' + status + ').');
  let read;
  try {
    read = await readTimestampToken(token, signatureValue);
  } catch {
    throw new Error('Timestamp reply could not be read.');
  }
  if (!read.imprintOk) throw new Error('Timestamp does not match the signature.');
  if (read.nonce == null || nonceValue(read.nonce) !== nonceValue(nonce)) throw new Error('Timestamp reply does not answer this request.');
  if (!read.verified) throw new Error("Timestamp token's signature could not be verified.");
  tsa.genTime = read.genTime;
  const attribute = derSeq([asn1.create(asn1.Class.UNIVERSAL, asn1.Type.OID, false, asn1.oidToDer(TIMESTAMP_TOKEN_OID).getBytes()), derSet([token])]);
  const unsigned = signerInfo.value.find((n) => n.tagClass === asn1.Class.CONTEXT_SPECIFIC && n.type === 1);
  if (unsigned) unsigned.value.push(attribute);
  else signerInfo.value.push(derContext(1, true, [attribute]));
  return cms;
}

