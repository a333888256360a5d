// The HWP engine (@rhwp/core, WebAssembly): start-up, opening documents, and its failures told
// in the interface language. The engine reports failures as Korean text, some with
// "오류코드: CODE"; the code (or, without one, the kind of failure) picks our own message.
import init, { HwpDocument, version as engineVersion } from '@rhwp/core';

export { HwpDocument, engineVersion };

// Our texts per failure, English and Korean.
const FAILURES = {
  EMPTY_FILE: ['The file is empty (0 bytes).', '빈 파일(0바이트)입니다.'],
  UNSUPPORTED_FILE_FORMAT: [
    'This is not an HWP or HWPX document the editor can read (HWP 5, HWPX, some HWP 3 and HWPML 2.9 are supported).',
    '편집기가 읽을 수 있는 HWP/HWPX 문서가 아닙니다 (HWP 5, HWPX, 일부 HWP 3, HWPML 2.9 지원).'],
  DRM_PROTECTED: [
    'The document is DRM-protected; it can only be opened with its protection software.',
    'DRM으로 보호된 문서입니다. 보호 프로그램에서만 열 수 있습니다.'],
  HTML_FILE: [
    'This is a web page (HTML) saved under an HWP name, not an HWP document.',
    'HWP 이름으로 저장된 웹 페이지(HTML)이며 HWP 문서가 아닙니다.'],
  DAMAGED_FILE: [
    'The file is damaged or incomplete and can\'t be read.',
    '파일이 손상되었거나 일부가 없어 읽을 수 없습니다.'],
  PASSWORD: [
    'The document is protected with a password.',
    '암호로 보호된 문서입니다.'],
  ENGINE: [
    'The HWP engine couldn\'t do this.',
    '한글 엔진이 이 작업을 하지 못했습니다.'],
};

// Failures without a code, told apart by what the engine's text starts with or holds.
const KINDS = [
  [/암호|password/i, 'PASSWORD'],
  [/DRM/, 'DRM_PROTECTED'],
  [/^유효하지 않은 파일/, 'DAMAGED_FILE'],
];

function looksLikeHtml(bytes) {
  if (!bytes || bytes.length < 5) return false;
  const head = new TextDecoder('utf-8', { fatal: false }).decode(bytes.subarray(0, 512)).replace(/^\uFEFF/, '').trimStart().toLowerCase();
  return head.startsWith('<!doctype html') || head.startsWith('<html') || (head.startsWith('<') && head.includes('<body'));
}

/** The engine's failure as {code, message} in `lang` ("ko" or anything else for English). */
export function engineFailure(err, lang, bytes = null) {
  const text = String((err && err.message) || err || '');
  let code = /오류코드:\s*([A-Z][A-Z0-9_]+)/.exec(text)?.[1] || null;
  if (code === 'UNSUPPORTED_FILE_FORMAT' && looksLikeHtml(bytes)) code = 'HTML_FILE';
  if (!code) code = KINDS.find(([re]) => re.test(text))?.[1] || null;
  const texts = FAILURES[code] || FAILURES.ENGINE;
  const failure = new Error(texts[lang === 'ko' ? 1 : 0] + (FAILURES[code] ? '' : ` (${code || 'engine'})`));
  failure.code = code || 'ENGINE';
  failure.detail = text;
  return failure;
}

let started = null;

/**
 * Starts the engine once. `measure(font, text)` gives text widths for layout; the engine calls
 * it as the global `measureTextWidth`.
 */
export function startEngine({ wasm, measure }) {
  if (!started) {
    globalThis.measureTextWidth = measure;
    started = init({ module_or_path: wasm }).catch((err) => { started = null; throw err; });
  }
  return started;
}

/** Opens a document from its bytes; failures come back in our words. */
export function openDocument(bytes, lang) {
  try {
    return new HwpDocument(bytes);
  } catch (err) {
    throw engineFailure(err, lang, bytes);
  }
}
