// What the editor answers to its host (the SDK's requests). `ed` holds the open document.
import { METHOD, ERROR } from '../../rhwp-editor/document-agent-contract.js';
import { engineFailure } from './engine.js';
import { text } from './i18n.js';

function failure(code, message) {
  const err = new Error(message);
  err.code = code;
  return err;
}

/** The bytes and the content-loss report of one export, the bytes as a whole ArrayBuffer. */
function exported(result) {
  const report = JSON.parse(result.contentLoss() || '{}');
  const bytes = result.takeBytes();
  result.free();
  const buffer = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength
    ? bytes.buffer : bytes.slice().buffer;
  return { bytes: buffer, contentLoss: { count: report.count || 0, losses: report.losses || [] } };
}

export function agentHandlers(ed) {
  const session = () => {
    if (!ed.session) throw failure(ERROR.noDocument, text('noDocument', ed.lang));
    return ed.session;
  };
  const pageIndex = (params) => {
    const page = Number(params.page);
    if (!Number.isInteger(page) || page < 0 || page >= session().pageCount()) {
      throw failure(ERROR.badRequest, `No page ${params.page}`);
    }
    return page;
  };
  const engine = (fn) => {
    try { return fn(); } catch (err) { throw err.code ? err : engineFailure(err, ed.lang); }
  };
  return {
    [METHOD.loadFile]: async ({ bytes, name, skipUnsavedGuard }) => {
      if (!(bytes instanceof ArrayBuffer)) throw failure(ERROR.badRequest, 'loadFile needs the document\'s bytes');
      if (ed.session?.dirty && !skipUnsavedGuard) throw failure(ERROR.unsaved, text('unsaved', ed.lang));
      const pageCount = await ed.open(new Uint8Array(bytes), String(name || ''));
      return { pageCount };
    },
    [METHOD.pageCount]: () => session().pageCount(),
    [METHOD.getPageSvg]: (params) => engine(() => session().doc.renderPageSvg(pageIndex(params))),
    // The engine gives the page's text as a JSON string.
    [METHOD.getPageText]: (params) => engine(() => JSON.parse(session().doc.getPageText(pageIndex(params)))),
    [METHOD.exportHwpx]: () => engine(() => exported(session().doc.exportHwpxWithReport())),
    [METHOD.exportHwp]: () => engine(() => exported(session().doc.exportHwpWithReport())),
    [METHOD.notifySaved]: ({ name }) => {
      session().markSaved(name ? String(name) : undefined);
      ed.stateMaybeChanged();
      return null;
    },
    [METHOD.getDocumentState]: () => {
      const s = ed.session;
      return { dirty: !!s?.dirty, pageCount: s ? s.pageCount() : 0, name: s?.name || '' };
    },
  };
}
