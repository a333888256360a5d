// Reading the signer's key and certificates from a PKCS#12 file (.p12 / .pfx), both the
// AES-encrypted files of current tools and the legacy RC2 / triple-DES ones.
import forge from 'node-forge';
import { u8ToBin } from '../pdfwrite.js';

const { oids } = forge.pki;

function bagsOf(p12, bagType) {
  return p12.getBags({ bagType })[bagType] || [];
}

/**
 * The signer {privateKey, certificate, chain} of a PKCS#12 file: the first shrouded key bag, else
 * the first plain key bag; the certificate whose RSA modulus is the key's, else the first; the
 * chain is every other certificate. Throws the library's message for a wrong passphrase.
 */
export function loadP12(bytes, passphrase) {
  const p12 = forge.pkcs12.pkcs12FromAsn1(forge.asn1.fromDer(u8ToBin(bytes)), passphrase || '');
  const keyBag = bagsOf(p12, oids.pkcs8ShroudedKeyBag)[0] || bagsOf(p12, oids.keyBag)[0];
  if (!keyBag) throw new Error('No private key in the certificate file.');
  // The library leaves `key` empty for keys it cannot use (EC and others); it signs with RSA only.
  if (!keyBag.key) throw new Error('Only RSA keys can sign here; this certificate file holds another key type.');
  const certificates = bagsOf(p12, oids.certBag).map((bag) => bag.cert).filter(Boolean);
  if (!certificates.length) throw new Error('No certificate in the file.');
  const key = keyBag.key;
  const certificate = certificates.find((c) => c.publicKey && c.publicKey.n && c.publicKey.n.equals(key.n)) || certificates[0];
  return { privateKey: key, certificate, chain: certificates.filter((c) => c !== certificate) };
}
