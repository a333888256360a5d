// Whether a trusted time-stamp service can be reached: the page's own server relays "/tsa" to the
// one service set in the program's settings, and answers 204 to a probe only while one is set.

/** The same-origin path that the signing dialog's time-stamp requests go to. */
export const TSA_PATH = '/tsa';

/** True when the page is served over http(s) and the server says a time-stamp service is set. */
export async function timestampAvailable(fetchFn = globalThis.fetch) {
  if (!/^https?:$/.test(globalThis.location?.protocol || '')) return false;
  try {
    const reply = await fetchFn(TSA_PATH, { method: 'HEAD', cache: 'no-store' });
    return reply.status === 204;
  } catch {
    return false;
  }
}
