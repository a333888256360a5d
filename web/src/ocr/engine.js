// The text recognition engine (tesseract.js 5.1.1), served from the program's own assets and
// loaded on first use. Nothing is fetched from elsewhere, and nothing is run or handed to the
// engine before its bytes match the digest pinned here: the library script through the web
// engine's integrity check, the worker, its engine and the language data by the page itself,
// which then hands the worker exactly the bytes it checked.
import { logCaught } from '../log.js';
import { sha256 } from '../pdf/security/hash.js';
import { loadScript } from '../ui/index.js';

export const OCR_DIR = 'vendor/tesseract/';

// SHA-256 digests (Subresource Integrity form) of the files as the pinned packages ship them.
export const OCR_ASSETS = {
  library: { file: 'tesseract.min.js', digest: 'sha256-qOKZGNCYsrBuEBK9rv+0rsBEXF1WVHCQI+C9H0QqgOg=' },
  worker: { file: 'worker.min.js', digest: 'sha256-rKEiljn8mQfYb5boJZVaK3xXFtF/O8Os1x+cerZhgfw=' },
  core: { file: 'tesseract-core-lstm.wasm.js', digest: 'sha256-jwSqDMgee94z+A6S+gGnpmXwtIhNCYrPXenHEEoR36o=' },
  coreSimd: { file: 'tesseract-core-simd-lstm.wasm.js', digest: 'sha256-ziDtqVM8vtHmwrQnb7rh4K3GG2dUtVEwhL5gF4e0V88=' },
  eng: { file: 'lang/eng.traineddata.gz', digest: 'sha256-RbTLNGckrBd08cNvQvGCuIe82yjr5j5v/5CsQfP8/5E=' },
  kor: { file: 'lang/kor.traineddata.gz', digest: 'sha256-eMISdqsUybtzTYO+EFXZ/lRppOfpd8Ua04W+VzfmESY=' },
};

// The LSTM engine: the language data above holds only its models.
export const OCR_ENGINE_MODE = 1;

// The smallest module using a SIMD instruction (i32.const 0; i8x16.splat): the web engine
// validates it only when it runs WebAssembly SIMD, and the faster engine build needs that.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);

/** Whether this web engine runs WebAssembly SIMD. */
export function wasmSimd() {
  try {
    return typeof WebAssembly === 'object' && WebAssembly.validate(SIMD_PROBE);
  } catch (err) {
    logCaught('probing WebAssembly SIMD', err);
    return false;
  }
}

/** The Subresource Integrity form of the SHA-256 digest of `bytes`. */
export async function integrityOf(bytes) {
  const subtle = globalThis.crypto && globalThis.crypto.subtle;
  const digest = subtle ? new Uint8Array(await subtle.digest('SHA-256', bytes)) : sha256(bytes);
  let raw = '';
  for (const b of digest) raw += String.fromCharCode(b);
  return 'sha256-' + btoa(raw);
}

/** The failure of loading one of the engine's files, named by its file name. */
function loadFailure(asset) {
  return new Error("couldn't load " + asset.file.split('/').pop());
}

/** An engine file's bytes, fetched from the program's assets; refused unless they match its
 *  pinned digest. */
export async function verifiedBytes(asset) {
  let bytes;
  try {
    const res = await fetch(OCR_DIR + asset.file);
    if (!res.ok) throw new Error('HTTP ' + res.status);
    bytes = new Uint8Array(await res.arrayBuffer());
  } catch (err) {
    logCaught('loading ' + asset.file, err);
    throw loadFailure(asset);
  }
  if ((await integrityOf(bytes)) !== asset.digest) throw loadFailure(asset);
  return bytes;
}

/** The library (its global `Tesseract`), its script loaded and checked on first use. */
export async function ocrLibrary() {
  if (!globalThis.Tesseract) {
    await loadScript(OCR_DIR + OCR_ASSETS.library.file, OCR_ASSETS.library.digest);
    if (!globalThis.Tesseract) throw loadFailure(OCR_ASSETS.library);
  }
  return globalThis.Tesseract;
}

// Put before the library's worker code: tesseract.js 5.1.1 names the languages of its
// initialize request by their data instead of their code when the data comes with them (as it
// does here, so that the worker never fetches it itself); the worker is handed the codes.
export const WORKER_PRELUDE = `(function () {
  var listen = self.addEventListener.bind(self);
  self.addEventListener = function (type, handler, options) {
    if (type !== 'message') return listen(type, handler, options);
    return listen(type, function (event) {
      var data = event.data;
      if (data && data.action === 'initialize' && data.payload && Array.isArray(data.payload.langs)) {
        var langs = data.payload.langs.map(function (l) { return typeof l === 'string' ? l : l.code; });
        return handler.call(this, { data: Object.assign({}, data, { payload: Object.assign({}, data.payload, { langs: langs }) }) });
      }
      return handler.call(this, event);
    }, options);
  };
})();
`;

/**
 * A recognition worker for the language codes `langs` ("kor", "eng") with the LSTM engine,
 * reporting {status, progress} to `logger`. Its script is the checked engine and worker code
 * (the engine first, so the worker never loads one itself), its language data the checked
 * files; nothing is cached outside the page's own assets.
 */
export async function createOcrWorker(langs, logger) {
  const Tesseract = await ocrLibrary();
  const [core, worker, ...data] = await Promise.all([
    verifiedBytes(wasmSimd() ? OCR_ASSETS.coreSimd : OCR_ASSETS.core),
    verifiedBytes(OCR_ASSETS.worker),
    ...langs.map((code) => {
      if (!OCR_ASSETS[code] || !/^lang\//.test(OCR_ASSETS[code].file)) throw new Error('no language data for ' + code);
      return verifiedBytes(OCR_ASSETS[code]);
    }),
  ]);
  const url = URL.createObjectURL(new Blob([WORKER_PRELUDE, core, '\n;\n', worker], { type: 'text/javascript' }));
  try {
    return await Tesseract.createWorker(langs.map((code, k) => ({ code, data: data[k] })), OCR_ENGINE_MODE, {
      workerPath: url,
      workerBlobURL: false,
      corePath: OCR_DIR,
      langPath: OCR_DIR + 'lang',
      cacheMethod: 'none',
      logger,
      errorHandler: (err) => logCaught('text recognition', err),
    });
  } finally {
    URL.revokeObjectURL(url);
  }
}
