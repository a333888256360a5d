// Shared by the signing tests: the fixtures of tests/fixtures/sign/, the outside tools that judge
// our signatures (pdfsig, openssl, qpdf, pdfinfo), and a local time-stamping authority made with
// `openssl ts -reply` that can also answer the ways a faulty or hostile one would.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import forge from 'node-forge';
import { scratchDir } from '../scratch.mjs';

export const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/sign');
export const P12_PASSWORD = 'tarvo-test';
export const fixture = (name) => fs.readFileSync(path.join(fixtures, name));

/** True when `cmd` runs here. */
export function hasTool(cmd) {
  return spawnSync(cmd, ['-v'], { stdio: 'ignore' }).error === undefined;
}

/** A temporary folder removed when the process ends. */
export const tempDir = () => scratchDir('tarvo-sign-test-');

/** pdfsig's verdict for each signature of a file: [{field, valid, whole}]. */
export function pdfsigVerdicts(file, extra = []) {
  const result = spawnSync('pdfsig', ['-nocert', ...extra, file], { encoding: 'utf8' });
  return result.stdout.split(/^Signature #\d+:$/m).slice(1).map((block) => ({
    field: /Signature Field Name: (.*)$/m.exec(block)?.[1],
    valid: /Signature Validation: Signature is Valid\./.test(block),
    whole: /Total document signed/.test(block),
  }));
}

/** The DER element at the start of `bytes`, cut where its own length says it ends. */
function leadingDer(bytes) {
  const first = bytes[1];
  if (first < 0x80) return bytes.subarray(0, 2 + first);
  const count = first & 0x7f;
  let length = 0;
  for (let i = 0; i < count; i += 1) length = length * 256 + bytes[2 + i];
  return bytes.subarray(0, 2 + count + length);
}

/** The k-th signature of a signed file as written: its DER and the bytes of its two ranges. */
export function signatureParts(bytes, k = 0) {
  const buf = Buffer.from(bytes);
  const ranges = [...buf.toString('latin1').matchAll(/\/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]/g)]
    .map((m) => m.slice(1).map(Number));
  const [a, b, c, d] = ranges[k];
  return {
    // The slot is padded with zeros after the signature; the signature's own last bytes may be
    // zeros too (one signature in a few hundred), so its end is read from its DER length.
    der: leadingDer(Buffer.from(buf.subarray(b + 1, c - 1).toString('latin1'), 'hex')),
    data: Buffer.concat([buf.subarray(a, a + b), buf.subarray(c, c + d)]),
    range: [a, b, c, d],
  };
}

/** The first signer info's signature value and time-stamp token (DER) of a CMS signature. */
export function tokenOfSignature(der) {
  const ci = forge.asn1.fromDer(der.toString('binary'), { parseAllBytes: false });
  const sd = ci.value[1].value[0].value;
  const si = sd[sd.length - 1].value[0].value;
  const signature = si.find((n, i) => i > 2 && n.type === forge.asn1.Type.OCTETSTRING).value;
  const unsigned = si.find((n) => n.tagClass === forge.asn1.Class.CONTEXT_SPECIFIC && n.type === 1);
  const token = unsigned && unsigned.value[0].value[1].value[0];
  return {
    signature: Buffer.from(signature, 'binary'),
    token: token ? Buffer.from(forge.asn1.toDer(token).getBytes(), 'binary') : null,
  };
}

/** Runs a tool and gives its exit status and output. */
export function runTool(cmd, args) {
  const r = spawnSync(cmd, args, { encoding: 'utf8' });
  return { status: r.status, out: (r.stdout || '') + (r.stderr || '') };
}

const TSA_CONFIG = (dir) => `[ tsa ]
default_tsa = tsa_config1
[ tsa_config1 ]
dir = ${dir}
serial = $dir/serial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
`;

function replyTo(dir, query) {
  const q = path.join(dir, `q-${process.hrtime.bigint()}.der`);
  const r = q.replace('q-', 'r-');
  fs.writeFileSync(q, query);
  execFileSync('openssl', ['ts', '-reply', '-config', path.join(dir, 'tsa.cnf'), '-queryfile', q, '-inkey', path.join(fixtures, 'tsa.key'),
    '-signer', path.join(fixtures, 'tsa.pem'), '-out', r], { stdio: 'ignore' });
  return fs.readFileSync(r);
}

/** The imprint (hex) of a TimeStampReq. */
function queryImprint(query) {
  const req = forge.asn1.fromDer(query.toString('binary'));
  return forge.util.bytesToHex(req.value[1].value[1].value);
}

/** A new query for `imprintHex` with a random nonce of openssl's. */
function otherQuery(dir, imprintHex) {
  const q = path.join(dir, `oq-${process.hrtime.bigint()}.der`);
  execFileSync('openssl', ['ts', '-query', '-digest', imprintHex, '-sha256', '-cert', '-out', q], { stdio: 'ignore' });
  return fs.readFileSync(q);
}

const derBytes = (node) => Buffer.from(forge.asn1.toDer(node).getBytes(), 'binary');
const parse = (buf) => forge.asn1.fromDer(buf.toString('binary'));

/** The ways the authority can answer: the good one first, then faulty or hostile ones. */
const ANSWERS = {
  good: (dir, query) => replyTo(dir, query),
  otherImprint: (dir) => replyTo(dir, otherQuery(dir, '11'.repeat(32))),
  otherNonce: (dir, query) => replyTo(dir, otherQuery(dir, queryImprint(query))),
  // PKIStatus 256: its last byte alone would read as "granted".
  status256: (dir, query) => {
    const reply = parse(replyTo(dir, query));
    reply.value[0].value[0].value = String.fromCharCode(1, 0);
    return derBytes(reply);
  },
  // The token's own signature value changed.
  tamperedToken: (dir, query) => {
    const reply = parse(replyTo(dir, query));
    const sd = reply.value[1].value[1].value[0].value;
    const si = sd[sd.length - 1].value[0].value;
    const sig = si[si.length - 1];
    sig.value = sig.value.slice(0, -1) + String.fromCharCode(sig.value.charCodeAt(sig.value.length - 1) ^ 1);
    return derBytes(reply);
  },
  // A well-formed token signed by a certificate that is not a time-stamping authority's.
  notTimeStamper: (dir, query) => {
    const reply = parse(replyTo(dir, query));
    const tst = reply.value[1].value[1].value[0].value[2].value[1].value[0].value;
    const tstFile = path.join(dir, `tst-${process.hrtime.bigint()}.der`);
    fs.writeFileSync(tstFile, Buffer.from(tst, 'binary'));
    const token = execFileSync('openssl', ['cms', '-sign', '-binary', '-nodetach', '-econtent_type', '1.2.840.113549.1.9.16.1.4',
      '-in', tstFile, '-signer', path.join(fixtures, 'not-tsa.pem'), '-inkey', path.join(fixtures, 'not-tsa.key'), '-outform', 'DER', '-nosmimecap']);
    reply.value[1] = parse(token);
    return derBytes(reply);
  },
};

/**
 * A local time-stamping authority on 127.0.0.1. `answer` names one of ANSWERS, or is
 * {status, type, body} for a plain HTTP answer. Returns {url, queries, close()}.
 */
export async function startAuthority(answer = 'good') {
  const dir = tempDir();
  fs.writeFileSync(path.join(dir, 'tsa.cnf'), TSA_CONFIG(dir));
  fs.writeFileSync(path.join(dir, 'serial'), '01\n');
  const queries = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const query = Buffer.concat(chunks);
      queries.push({ type: req.headers['content-type'], query });
      try {
        if (typeof answer === 'object') {
          res.writeHead(answer.status, { 'Content-Type': answer.type });
          res.end(answer.body);
          return;
        }
        const body = ANSWERS[answer](dir, query);
        res.writeHead(200, { 'Content-Type': 'application/timestamp-reply' });
        res.end(body);
      } catch (e) {
        res.writeHead(500, { 'Content-Type': 'text/plain' });
        res.end(String(e));
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/tsa`,
    queries,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
