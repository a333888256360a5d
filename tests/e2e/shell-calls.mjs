// Calls the shell's commands from a tab's page the way the page-side bridge sends them.

/**
 * Invokes `command` in the current tab: `args` is sent as JSON, or as raw bytes when it is
 * `{ bytes: [numbers] }` or `{ text: string }`, with `headers`. Answers { status, type, body }:
 * the parsed JSON, the bytes as an array of numbers, or the failure text.
 */
export function invoke(t, command, args = {}, headers = {}) {
  return t.execAsync(async (command, args, headers) => {
    let body;
    let type = 'application/json';
    if (args && Array.isArray(args.bytes)) {
      body = new Uint8Array(args.bytes);
      type = 'application/octet-stream';
    } else if (args && typeof args.text === 'string') {
      body = new TextEncoder().encode(args.text);
      type = 'application/octet-stream';
    } else {
      body = JSON.stringify(args);
    }
    const res = await fetch('tarvo-ipc://localhost/' + command, {
      method: 'POST', headers: { 'content-type': type, ...headers }, body,
    });
    const answerType = res.headers.get('content-type') || '';
    let answer;
    if (answerType.startsWith('application/json')) answer = await res.json();
    else if (answerType.startsWith('application/octet-stream')) answer = Array.from(new Uint8Array(await res.arrayBuffer()));
    else answer = await res.text();
    return { status: res.status, type: answerType, body: answer };
  }, command, args, headers);
}

/** The SHA-256 (hex) of the bytes a command answers, computed in the page. */
export function invokeDigest(t, command, args = {}) {
  return t.execAsync(async (command, args) => {
    const res = await fetch('tarvo-ipc://localhost/' + command, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(args),
    });
    if (!res.ok) throw new Error(await res.text());
    const digest = await crypto.subtle.digest('SHA-256', await res.arrayBuffer());
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  }, command, args);
}

/** The answer of a JSON command as the text the shell sent, for checking key order. */
export function invokeText(t, command, args = {}) {
  return t.execAsync(async (command, args) => {
    const res = await fetch('tarvo-ipc://localhost/' + command, {
      method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(args),
    });
    return res.text();
  }, command, args);
}
