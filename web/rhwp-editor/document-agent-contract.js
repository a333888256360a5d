// What the host page and the HWP editor frame say to each other. Both sides import this one
// module, so a name or a version can't drift between them.
//
// A conversation: the host posts `connect` to the frame's window (our own origin only) with one
// end of a fresh MessageChannel; the frame answers `connected` or `connect-error` on that port,
// and from then on every `request`, `response` and `event` travels over the private port.

export const PROTOCOL = 'tarvo-rhwp';
export const PROTOCOL_VERSION = 1;

export const KIND = Object.freeze({
  connect: 'connect',
  connected: 'connected',
  connectError: 'connect-error',
  request: 'request',
  response: 'response',
  event: 'event',
});

// The requests the frame answers, with what each carries and returns.
export const METHOD = Object.freeze({
  loadFile: 'loadFile', // {bytes: ArrayBuffer, name, skipUnsavedGuard} → {pageCount}
  pageCount: 'pageCount', // → number
  getPageSvg: 'getPageSvg', // {page} → SVG text
  getPageText: 'getPageText', // {page} → plain text of one page
  exportHwpx: 'exportHwpx', // → {bytes: ArrayBuffer, contentLoss}
  exportHwp: 'exportHwp', // → {bytes: ArrayBuffer, contentLoss}
  notifySaved: 'notifySaved', // {name?} → null
  getDocumentState: 'getDocumentState', // → {dirty, pageCount, name}
});

// Events the frame sends on its own.
export const EVENT = Object.freeze({
  stateChanged: 'state-changed', // {dirty, pageCount}
});

// Failure codes a response may carry besides the engine's own.
export const ERROR = Object.freeze({
  unknownMethod: 'UNKNOWN_METHOD',
  noDocument: 'NO_DOCUMENT',
  unsaved: 'UNSAVED_CHANGES',
  badRequest: 'BAD_REQUEST',
  internal: 'INTERNAL',
  version: 'VERSION_MISMATCH',
});

/** The envelope every message carries: protocol name, version and the conversation's id. */
export function envelope(kind, session, fields = {}) {
  return { protocol: PROTOCOL, version: PROTOCOL_VERSION, kind, session, ...fields };
}

/** True for a message of this protocol (any version) that belongs to `session`. */
export function isOurs(data, session) {
  return !!data && typeof data === 'object' && data.protocol === PROTOCOL
    && typeof data.kind === 'string' && (session === undefined || data.session === session);
}

/** A response's failure as a plain, cloneable record; `detail` is the engine's own text, kept
 *  for the host's log. */
export function errorRecord(err, fallbackCode = ERROR.internal) {
  const record = {
    code: (err && typeof err.code === 'string' && err.code) || fallbackCode,
    message: String((err && err.message) || err || 'Unknown error'),
  };
  if (err && typeof err.detail === 'string' && err.detail) record.detail = err.detail;
  return record;
}

/** The Error a caller sees for a failure record. */
export function errorFromRecord(record) {
  const err = new Error(record?.message || 'The HWP editor failed');
  err.code = record?.code || ERROR.internal;
  if (typeof record?.detail === 'string') err.detail = record.detail;
  return err;
}
