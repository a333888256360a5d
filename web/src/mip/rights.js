// Company protection (Microsoft Purview / AIP) as the page sees it: the rights the helper reports,
// turned into the permission gates, the session record and where a save may go. Pure: no DOM,
// no `state`.

// The rights the helper may report, and the gates each one opens (OWNER opens them all).
const GATE_RIGHTS = {
  print: 'PRINT',
  modify: 'EDIT',
  copy: 'EXTRACT',
  annotate: 'EDIT',
  forms: 'EDIT',
  assemble: 'EDIT',
};

// An application (client) id as Microsoft Entra ID shows it: 8-4-4-4-12 hexadecimal digits.
const CLIENT_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** The rights of a reply as a list without repeats, in the order given. */
export function mipRights(reply) {
  const list = reply && Array.isArray(reply.rights) ? reply.rights : [];
  return [...new Set(list.filter((r) => typeof r === 'string'))];
}

/** The permission set for `rights`: null when everything is allowed (OWNER, or all six gates). */
export function mipPerms(rights) {
  const held = new Set(rights);
  if (held.has('OWNER')) return null;
  const perms = {};
  for (const [gate, right] of Object.entries(GATE_RIGHTS)) perms[gate] = held.has(right);
  return Object.values(perms).every(Boolean) ? null : perms;
}

/** Whether the window must be hidden from screen capture: unless OWNER or EXTRACT is held. */
export function mipHidesCapture(rights) {
  return !rights.includes('OWNER') && !rights.includes('EXTRACT');
}

/** The session record (`state.mip`) of a successful open reply. */
export function mipSessionOf(reply) {
  const rights = mipRights(reply);
  const text = (v) => (typeof v === 'string' ? v : '');
  return {
    token: reply.token,
    rights,
    label: text(reply.label),
    owner: text(reply.owner),
    user: text(reply.user),
    edit: rights.includes('OWNER') || rights.includes('EDIT'),
    export: rights.includes('OWNER') || rights.includes('EXPORT'),
  };
}

/** The name a protected file opens under: contract.pdf.ppdf → contract.pdf, scan.pfile → scan.pdf. */
export function mipOpenName(name) {
  const bare = String(name || '').replace(/\.(ppdf|pfile)$/i, '');
  return /\.pdf$/i.test(bare) ? bare.slice(0, -4) + '.pdf' : bare + '.pdf';
}

/** Whether `text` is an application (client) id. */
export function isClientId(text) {
  return CLIENT_ID.test(text);
}

/**
 * Where a save made under company protection goes: { via: 'protected' } for a PDF that keeps
 * the protection, { via: 'plain' } for another output saved unprotected, or { refuse: phrase }
 * when the rights don't allow it.
 */
export function mipSaveRoute(session, filename, mime) {
  if (String(mime || '').includes('pdf')) return session.edit ? { via: 'protected' } : { refuse: 'saving changes or copies' };
  if (session.export) return { via: 'plain' };
  const dot = String(filename || '').lastIndexOf('.');
  const extension = dot >= 0 ? filename.slice(dot) : '';
  return { refuse: 'exporting an unprotected copy (' + extension + ')' };
}
