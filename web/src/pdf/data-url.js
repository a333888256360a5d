// `data:` URLs, the one form in which pictures travel inside the page's documents and drawings.

/** A `data:` URL's media type and payload: {mime, base64, data}, or null for anything else. */
export function parseDataUrl(url) {
  const m = /^\s*data:([^,]*),(.*)$/is.exec(String(url ?? ''));
  if (!m) return null;
  const params = m[1].split(';').map((p) => p.trim().toLowerCase());
  return { mime: params[0] || 'text/plain', base64: params.includes('base64'), data: m[2] };
}

/** Percent-decoding to bytes; a stray "%" stays as it is. */
function percentBytes(text) {
  const out = [];
  const utf8 = new TextEncoder();
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '%' && /^[0-9a-fA-F]{2}$/.test(text.slice(i + 1, i + 3))) {
      out.push(parseInt(text.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      out.push(...utf8.encode(c));
    }
  }
  return Uint8Array.from(out);
}

/** The payload as bytes; throws for base64 that does not decode. */
export function decodeDataUrl(parsed) {
  if (!parsed.base64) return percentBytes(parsed.data);
  const bin = atob(parsed.data.replace(/[\s]/g, ''));
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return bytes;
}
