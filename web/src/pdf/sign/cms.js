// CMS SignedData (RFC 5652) as PDF signatures use it: building a detached signature over a
// document digest, and reading and checking one, for the document's signatures and for the
// time-stamp tokens inside them alike.
import forge from 'node-forge';
import { binToBytes, bytesDigest, sameBytes } from './bytes.js';

const asn1 = forge.asn1;
const { Class, Type } = asn1;

/** Digest algorithms a signature may use, by OID. */
export const DIGEST_OIDS = {
  '1.3.14.3.2.26': 'SHA1',
  '2.16.840.1.101.3.4.2.1': 'SHA256',
  '2.16.840.1.101.3.4.2.2': 'SHA384',
  '2.16.840.1.101.3.4.2.3': 'SHA512',
};
/** WebCrypto's and node-forge's names of each digest. */
const DIGEST_NAMES = {
  SHA1: { web: 'SHA-1', forge: 'sha1' },
  SHA256: { web: 'SHA-256', forge: 'sha256' },
  SHA384: { web: 'SHA-384', forge: 'sha384' },
  SHA512: { web: 'SHA-512', forge: 'sha512' },
};

const SIGN_OIDS = {
  data: '1.2.840.113549.1.7.1',
  signedData: '1.2.840.113549.1.7.2',
  contentType: '1.2.840.113549.1.9.3',
  messageDigest: '1.2.840.113549.1.9.4',
  signingTime: '1.2.840.113549.1.9.5',
  rsaEncryption: '1.2.840.113549.1.1.1',
  rsaPss: '1.2.840.113549.1.1.10',
  mgf1: '1.2.840.113549.1.1.8',
  ecPublicKey: '1.2.840.10045.2.1',
  sha256: '2.16.840.1.101.3.4.2.1',
  commonName: '2.5.4.3',
  organization: '2.5.4.10',
  subjectKeyIdentifier: '2.5.29.14',
  extKeyUsage: '2.5.29.37',
};
/** WebCrypto's curve names by the OID in an EC public key's parameters. */
const EC_CURVES = { '1.2.840.10045.3.1.7': 'P-256', '1.3.132.0.34': 'P-384', '1.3.132.0.35': 'P-521' };
/** The digest of an ecdsa-with-SHA… signature algorithm, which may differ from the signer's. */
const ECDSA_DIGESTS = {
  '1.2.840.10045.4.1': 'SHA1', '1.2.840.10045.4.3.2': 'SHA256', '1.2.840.10045.4.3.3': 'SHA384', '1.2.840.10045.4.3.4': 'SHA512',
};

export const KEY_TYPE_UNCHECKED = "the certificate's key type (e.g. ECDSA) can't be checked here";

// --- ASN.1 construction -------------------------------------------------------------------

const node = (type, constructed, value) => asn1.create(Class.UNIVERSAL, type, constructed, value);
const derSeq = (items) => node(Type.SEQUENCE, true, items);
const derSet = (items) => node(Type.SET, true, items);
const derOid = (text) => node(Type.OID, false, asn1.oidToDer(text).getBytes());
const derOctets = (bin) => node(Type.OCTETSTRING, false, bin);
const derInteger = (bin) => node(Type.INTEGER, false, bin);
const derContext = (n, constructed, value) => asn1.create(Class.CONTEXT_SPECIFIC, n, constructed, value);
const derBytes = (n) => asn1.toDer(n).getBytes();

/** An AlgorithmIdentifier with NULL parameters. */
export const derAlgorithm = (text) => derSeq([derOid(text), node(Type.NULL, false, '')]);

export { derSeq, derSet, derOid, derOctets, derInteger, derContext, derBytes };

function attribute(type, value) {
  return derSeq([derOid(type), derSet([value])]);
}

/** DER wants a SET OF sorted by the encodings; verifiers re-encode the attributes that way. */
function sortedSet(items) {
  return items.map((item) => ({ item, bytes: derBytes(item) }))
    .sort((a, b) => (a.bytes < b.bytes ? -1 : a.bytes > b.bytes ? 1 : 0)).map((x) => x.item);
}

/**
 * A detached CMS SignedData (as its ContentInfo) by `signer` over a SHA-256 `contentDigest`, with
 * the signed attributes content-type, message-digest and signing-time, and the signer's
 * certificate and chain.
 */
export function signCms(contentDigest, signer, signingTime = new Date()) {
  const certificates = [signer.certificate, ...signer.chain].map((c) => forge.pki.certificateToAsn1(c));
  const own = tbsFields(certificates[0]);
  const attrs = sortedSet([
    attribute(SIGN_OIDS.contentType, derOid(SIGN_OIDS.data)),
    attribute(SIGN_OIDS.signingTime, node(Type.UTCTIME, false, asn1.dateToUtcTime(signingTime))),
    attribute(SIGN_OIDS.messageDigest, derOctets(forge.util.binary.raw.encode(contentDigest))),
  ]);
  const md = forge.md.sha256.create();
  md.update(derBytes(derSet(attrs)));
  const signature = signer.privateKey.sign(md, 'RSASSA-PKCS1-V1_5');
  const signerInfo = derSeq([
    derInteger(String.fromCharCode(1)),
    derSeq([own.issuer, own.serial]),
    derAlgorithm(SIGN_OIDS.sha256),
    derContext(0, true, attrs),
    derAlgorithm(SIGN_OIDS.rsaEncryption),
    derOctets(signature),
  ]);
  const signedData = derSeq([
    derInteger(String.fromCharCode(1)),
    derSet([derAlgorithm(SIGN_OIDS.sha256)]),
    derSeq([derOid(SIGN_OIDS.data)]),
    derContext(0, true, certificates),
    derSet([signerInfo]),
  ]);
  return derSeq([derOid(SIGN_OIDS.signedData), derContext(0, true, [signedData])]);
}

/** The first signer info of a SignedData's ContentInfo, as a node that can be changed in place. */
export function firstSignerInfo(contentInfo) {
  const signedData = contentInfo.value[1].value[0];
  return signedData.value[signedData.value.length - 1].value[0];
}

// --- Reading ------------------------------------------------------------------------------

/** Parses DER bytes leniently: trailing bytes (a signature slot's zero padding) are allowed and
 *  bit strings stay raw, so that re-encoding gives back the bytes that were signed. */
export function parseDerLenient(bytes) {
  const bin = typeof bytes === 'string' ? bytes : forge.util.binary.raw.encode(bytes);
  return asn1.fromDer(bin, { strict: false, parseAllBytes: false, decodeBitStrings: false });
}

const isContext = (n, tag) => n && n.tagClass === Class.CONTEXT_SPECIFIC && n.type === tag;
const asn1OidOf = (n) => asn1.derToOid(n.value);

/** The bytes of a primitive or (BER) constructed string node, as a binary string. */
export function asn1Bytes(n) {
  return Array.isArray(n.value) ? n.value.map(asn1Bytes).join('') : n.value;
}

function decodeText(n) {
  const raw = asn1Bytes(n);
  if (n.type === Type.UTF8) return forge.util.decodeUtf8(raw);
  if (n.type === Type.BMPSTRING) {
    let out = '';
    for (let i = 0; i + 1 < raw.length; i += 2) out += String.fromCharCode((raw.charCodeAt(i) << 8) | raw.charCodeAt(i + 1));
    return out;
  }
  return raw;
}

/** The first value of `type` in a Name, else "". */
function nameAttribute(name, type) {
  for (const rdn of name.value || []) {
    for (const pair of rdn.value || []) {
      if (pair.value && pair.value[0] && asn1OidOf(pair.value[0]) === type) return decodeText(pair.value[1]);
    }
  }
  return '';
}

/** The common name, else the organisation, of a Name. */
function displayName(name) {
  return nameAttribute(name, SIGN_OIDS.commonName) || nameAttribute(name, SIGN_OIDS.organization);
}

function asn1Time(n) {
  try {
    return n.type === Type.UTCTIME ? asn1.utcTimeToDate(n.value) : asn1.generalizedTimeToDate(n.value);
  } catch {
    return null;
  }
}

/** The fields of a certificate's TBSCertificate, whether or not it carries a version. */
function tbsFields(cert) {
  const tbs = cert.value[0].value;
  const k = isContext(tbs[0], 0) ? 1 : 0;
  return {
    serial: tbs[k], issuer: tbs[k + 2], validity: tbs[k + 3], subject: tbs[k + 4], spki: tbs[k + 5],
    extensions: (tbs.find((n) => isContext(n, 3)) || { value: [] }).value[0],
  };
}

/** A serial number as lower-case hexadecimal without leading zeros. */
export function serialHex(bin) {
  return forge.util.bytesToHex(bin).replace(/^0+(?=.)/, '').toLowerCase();
}

function extensionValue(fields, type) {
  for (const ext of (fields.extensions && fields.extensions.value) || []) {
    if (asn1OidOf(ext.value[0]) === type) return parseDerLenient(asn1Bytes(ext.value[ext.value.length - 1]));
  }
  return null;
}

/**
 * What the checks need of one certificate of a SignedData, for every key type: names, serial,
 * validity, the public key (an RSA key of node-forge, or the raw key info for WebCrypto), the
 * subject key identifier and the extended key usages.
 */
export function certInfo(certNode) {
  const f = tbsFields(certNode);
  const spkiDer = derBytes(f.spki);
  const keyType = asn1OidOf(f.spki.value[0].value[0]);
  let rsa = null;
  if (keyType === SIGN_OIDS.rsaEncryption) {
    try {
      rsa = forge.pki.publicKeyFromAsn1(asn1.fromDer(spkiDer));
    } catch {
      rsa = null;
    }
  }
  const curveNode = f.spki.value[0].value[1];
  const ski = extensionValue(f, SIGN_OIDS.subjectKeyIdentifier);
  const eku = extensionValue(f, SIGN_OIDS.extKeyUsage);
  return {
    serial: serialHex(f.serial.value),
    subject: displayName(f.subject),
    issuer: displayName(f.issuer),
    selfSigned: derBytes(f.subject) === derBytes(f.issuer),
    validFrom: asn1Time(f.validity.value[0]),
    validTo: asn1Time(f.validity.value[1]),
    keyType,
    rsa,
    curve: keyType === SIGN_OIDS.ecPublicKey && curveNode && curveNode.type === Type.OID ? EC_CURVES[asn1OidOf(curveNode)] : undefined,
    spki: binToBytes(spkiDer),
    ski: ski ? asn1Bytes(ski) : null,
    usages: eku ? eku.value.map(asn1OidOf) : [],
  };
}

/**
 * The parts of a SignedData ContentInfo that checking needs: the certificates, the first signer
 * info of its last element, and the encapsulated content (binary string) when there is one.
 */
export function readSignedData(contentInfo) {
  if (!contentInfo.value || asn1OidOf(contentInfo.value[0]) !== SIGN_OIDS.signedData) throw new Error('not a CMS signature');
  const sd = contentInfo.value[1].value[0].value;
  const encap = sd[2];
  const certSet = sd.find((n) => isContext(n, 0));
  const certificates = ((certSet && certSet.value) || []).map((n) => {
    try {
      return certInfo(n);
    } catch {
      return null;
    }
  }).filter(Boolean);
  const si = sd[sd.length - 1].value[0].value;
  let k = 2;
  const signedAttrs = isContext(si[k + 1], 0) ? si[k + 1] : null;
  k += signedAttrs ? 2 : 1;
  return {
    certificates,
    eContentType: asn1OidOf(encap.value[0]),
    eContent: encap.value[1] ? asn1Bytes(encap.value[1].value[0]) : null,
    sid: si[1],
    digestOid: asn1OidOf(si[2].value[0]),
    signedAttrs,
    sigAlg: si[k],
    signature: asn1Bytes(si[k + 1]),
    unsignedAttrs: isContext(si[k + 2], 1) ? si[k + 2] : null,
  };
}

/** The values of the first attribute of `type` in a signed or unsigned attribute list. */
export function attributeValues(attrs, type) {
  for (const a of (attrs && attrs.value) || []) if (asn1OidOf(a.value[0]) === type) return a.value[1].value;
  return null;
}

/** The certificate named by the signer identifier: issuer and serial number, or subject key
 *  identifier; else the first certificate. */
function signerCertificate(certificates, sid) {
  if (isContext(sid, 0)) {
    const ski = asn1Bytes(sid);
    return certificates.find((c) => c.ski === ski) || certificates[0];
  }
  const serial = sid.value && sid.value[1] ? serialHex(sid.value[1].value) : '';
  return certificates.find((c) => c.serial === serial) || certificates[0];
}

function pssScheme(sigAlg, digestName) {
  // RSASSA-PSS-params: [0] hash, [1] mask generation, [2] salt length; absent fields take
  // RFC 4055's defaults, and absent parameters the signer's digest with a salt of its length.
  const params = sigAlg.value[1] && Array.isArray(sigAlg.value[1].value) ? sigAlg.value[1].value : null;
  let hash = digestName;
  let mgfHash = digestName;
  let salt = forge.md[DIGEST_NAMES[digestName].forge].create().digestLength;
  if (params) {
    hash = 'SHA1';
    mgfHash = 'SHA1';
    salt = 20;
    for (const p of params) {
      if (isContext(p, 0)) hash = DIGEST_OIDS[asn1OidOf(p.value[0].value[0])] || hash;
      if (isContext(p, 1)) mgfHash = DIGEST_OIDS[asn1OidOf(p.value[0].value[1].value[0])] || mgfHash;
      if (isContext(p, 2)) salt = asn1.derToInteger(p.value[0].value);
    }
  }
  return {
    hash,
    scheme: forge.pss.create({
      md: forge.md[DIGEST_NAMES[hash].forge].create(),
      mgf: forge.mgf.mgf1.create(forge.md[DIGEST_NAMES[mgfHash].forge].create()),
      saltLength: salt,
    }),
  };
}

/** An ECDSA signature's DER SEQUENCE {r, s} as WebCrypto's fixed-size r ‖ s. */
function ecdsaRaw(sigBin, curve) {
  const size = { 'P-256': 32, 'P-384': 48, 'P-521': 66 }[curve];
  const [r, s] = parseDerLenient(sigBin).value.map((n) => binToBytes(n.value).slice(-size));
  const out = new Uint8Array(2 * size);
  out.set(r, size - r.length);
  out.set(s, 2 * size - s.length);
  return out;
}

/** Whether `sig` is a valid signature by `cert` over `data` (bytes), whose digest with the
 *  signer's algorithm is `dataDigest`. Throws the key-type message when the key can't be used. */
async function verifyWithKey(cert, sigAlg, sig, digestName, data, dataDigest) {
  if (cert.rsa) {
    try {
      const bin = forge.util.binary.raw.encode(dataDigest);
      if (asn1OidOf(sigAlg.value[0]) !== SIGN_OIDS.rsaPss) return cert.rsa.verify(bin, sig);
      const { hash, scheme } = pssScheme(sigAlg, digestName);
      const hashed = hash === digestName ? bin : forge.util.binary.raw.encode(await bytesDigest(DIGEST_NAMES[hash].web, data));
      return cert.rsa.verify(hashed, sig, scheme);
    } catch {
      return false;
    }
  }
  if (cert.curve && globalThis.crypto && globalThis.crypto.subtle) {
    const hash = ECDSA_DIGESTS[asn1OidOf(sigAlg.value[0])] || digestName;
    try {
      const key = await globalThis.crypto.subtle.importKey('spki', cert.spki, { name: 'ECDSA', namedCurve: cert.curve }, false, ['verify']);
      return await globalThis.crypto.subtle.verify({ name: 'ECDSA', hash: DIGEST_NAMES[hash].web }, key, ecdsaRaw(sig, cert.curve), data);
    } catch {
      return false;
    }
  }
  throw new Error(KEY_TYPE_UNCHECKED);
}

/**
 * Checks the signer of a read SignedData against its content: `content` (bytes) is what the
 * signature covers. Returns {cert, digest, digestOk, sigOk, signingTime}; throws a problem text
 * when the signature can't be checked at all.
 */
export async function checkSigner(sd, content) {
  const digestName = DIGEST_OIDS[sd.digestOid];
  if (!digestName) throw new Error('unsupported digest ' + sd.digestOid);
  const contentDigest = await bytesDigest(DIGEST_NAMES[digestName].web, content);
  const cert = signerCertificate(sd.certificates, sd.sid);
  if (!cert) throw new Error('no signer certificate in the signature');
  if (!cert.rsa && !cert.curve) throw new Error("the signer's certificate uses a key type (e.g. ECDSA) that Tarvo can't check");
  let digestOk = true;
  let signingTime = null;
  let signed = content;
  let signedDigest = contentDigest;
  if (sd.signedAttrs) {
    const md = attributeValues(sd.signedAttrs, SIGN_OIDS.messageDigest);
    if (!md) throw new Error('signed attributes lack a message digest');
    digestOk = sameBytes(binToBytes(asn1Bytes(md[0])), contentDigest);
    const time = attributeValues(sd.signedAttrs, SIGN_OIDS.signingTime);
    signingTime = time ? asn1Time(time[0]) : null;
    signed = binToBytes(derBytes(derSet(sd.signedAttrs.value)));
    signedDigest = await bytesDigest(DIGEST_NAMES[digestName].web, signed);
  }
  const sigOk = await verifyWithKey(cert, sd.sigAlg, sd.signature, digestName, signed, signedDigest);
  return { cert, digest: digestName, digestOk, sigOk, signingTime };
}

/** The OID of an AlgorithmIdentifier node and the WebCrypto name of its digest, if known. */
export function digestAlgorithmOf(algNode) {
  const name = DIGEST_OIDS[asn1OidOf(algNode.value[0])];
  return name ? DIGEST_NAMES[name].web : null;
}

export { SIGN_OIDS, asn1OidOf, asn1Time };
