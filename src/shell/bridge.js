// The page-side bridge, run in the top frame of every tab before the page's own scripts.
// `window.tarvo` turns the page's calls into the shell's commands; the four `window.__tarvo*`
// functions are how the shell calls the page back. It also gives the page the font list and the
// printing that the web engine lacks, and lets marked title-bar areas move the window.
(function () {
  'use strict';
  if (window.tarvo || window.top !== window) return;

  const IPC = 'tarvo-ipc://localhost/';
  // Taken before the page runs, so a page script that wraps fetch cannot see or alter calls.
  const send = window.fetch.bind(window);
  const toText = Object.prototype.toString;

  // --- Transport: one POST per call; JSON arguments, or raw bytes with x-… headers. ---

  // By tag rather than instanceof, so typed arrays of other frames count too.
  function isBytes(value) {
    return toText.call(value) === '[object Uint8Array]';
  }

  function toBytes(data) {
    if (isBytes(data)) return data;
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    return new Uint8Array(data);
  }

  function encode(value) {
    return encodeURIComponent(value == null ? '' : String(value));
  }

  // Raw bodies larger than this go in slices: the engine holds about two copies of every
  // request's body in the shell while the shell reads it, so one request for a large body would
  // cost the shell twice its size. Each slice costs at most this much.
  const SLICE = 8 << 20;

  function post(command, headers, body) {
    return send(IPC + command, { method: 'POST', headers, body });
  }

  // Answers the command's JSON value or its bytes (an ArrayBuffer); a failure rejects with the
  // shell's failure text exactly.
  async function answerOf(response) {
    if (!response.ok) throw await response.text();
    const type = response.headers.get('content-type') || '';
    return type.startsWith('application/json') ? response.json() : response.arrayBuffer();
  }

  // A raw body declares its length in "x-length" (the engine hands the shell no content length),
  // so the shell can refuse one that is too large before reading any of it.
  async function invoke(command, args, headers) {
    if (!isBytes(args)) {
      const json = JSON.stringify(args === undefined ? {} : args);
      return answerOf(await post(command, Object.assign({ 'content-type': 'application/json' }, headers), json));
    }
    const own = { 'content-type': 'application/octet-stream', 'x-length': String(args.byteLength) };
    if (args.byteLength <= SLICE) return answerOf(await post(command, Object.assign(own, headers), args));
    return invokeSliced(command, args, Object.assign(own, headers, { 'x-upload': uploadId() }));
  }

  // The slices go one after another; the shell answers the command with the last one.
  async function invokeSliced(command, bytes, headers) {
    for (let offset = 0; ; offset += SLICE) {
      const end = Math.min(offset + SLICE, bytes.byteLength);
      const response = await post(command, Object.assign({ 'x-offset': String(offset) }, headers), bytes.subarray(offset, end));
      if (end === bytes.byteLength) return answerOf(response);
      if (!response.ok) throw await response.text();
    }
  }

  function uploadId() {
    const random = new Uint32Array(4);
    window.crypto.getRandomValues(random);
    return Array.from(random, (n) => n.toString(16).padStart(8, '0')).join('');
  }

  // --- State of this page. ---

  const callbacks = { menu: [], open: [], tabs: [], sync: [] };
  let tabs = null;
  let info = null;

  // One failing callback is logged and does not keep the others from running.
  function callEach(list, value) {
    for (const cb of list) {
      try {
        cb(value);
      } catch (err) {
        console.error(err);
      }
    }
  }

  // The bytes of handed-over files, one after another; without a list, the tab's own files.
  async function fetchFiles(metas) {
    const list = metas === undefined ? await invoke('take_open_files', {}) : metas;
    const files = [];
    for (const meta of list) {
      const data = new Uint8Array(await invoke('read_open_file', { token: meta.token }));
      files.push({ name: meta.name, data, dir: meta.dir });
    }
    return files;
  }

  function appInfo() {
    if (!info) info = invoke('app_info', {});
    return info;
  }

  // --- Called by the shell. ---

  window.__tarvoTabs = function (list) {
    tabs = list;
    callEach(callbacks.tabs, list);
  };

  window.__tarvoMenu = function (id) {
    callEach(callbacks.menu, id);
  };

  window.__tarvoSync = function (msg) {
    let value;
    try {
      value = JSON.parse(msg);
    } catch {
      return;
    }
    callEach(callbacks.sync, value);
  };

  // Files were handed to this tab after its page took its first ones.
  window.__tarvoOpen = function () {
    return fetchFiles().then((files) => {
      if (!files.length) return;
      for (const cb of callbacks.open) cb(files);
    });
  };

  // --- Called by the page. ---

  window.tarvo = {
    native: true,

    save(filename, data, dir) {
      const headers = { 'x-filename': encode(filename) };
      if (dir) headers['x-dir'] = encode(dir);
      return invoke('save_file', toBytes(data), headers);
    },
    async pickFiles(opts) {
      const metas = await invoke('pick_files', { images: !!(opts && opts.images) });
      return fetchFiles(metas);
    },
    setMenu(model) {
      return invoke('menu_set', { model: JSON.stringify(model) });
    },
    setMenuState(state) {
      return invoke('menu_state', { items: JSON.stringify(state) });
    },
    onMenu(cb) {
      callbacks.menu.push(cb);
    },
    checkUpdates() {
      return typeof window.tarvoUpdate === 'function' ? window.tarvoUpdate(true) : null;
    },
    takeOpenFiles() {
      return fetchFiles();
    },
    onOpenFiles(cb) {
      callbacks.open.push(cb);
    },
    docState(st) {
      const state = st || {};
      return invoke('doc_state', {
        doc: !!state.doc,
        dirty: !!state.dirty,
        title: state.title ? String(state.title) : document.title || 'Tarvo',
        name: state.name ? String(state.name) : '',
      });
    },
    onTabs(cb) {
      callbacks.tabs.push(cb);
      if (tabs) cb(tabs);
      else invoke('tab_list', {}).catch(() => {});
    },
    // Every file is staged before the tab is asked for, so a failed stage opens nothing.
    async tabNew(files) {
      const tokens = [];
      for (const file of files || []) {
        const headers = { 'x-filename': encode(file.name) };
        if (file.dir) headers['x-dir'] = encode(file.dir);
        tokens.push(await invoke('stage_file', toBytes(file.data), headers));
      }
      return invoke('tab_new', { tokens });
    },
    tabSelect(id) {
      return invoke('tab_select', { id });
    },
    tabClose(id) {
      return invoke('tab_close', { id: id || null });
    },
    tabMove(id, to) {
      return invoke('tab_move', { id, to });
    },
    tabList() {
      return invoke('tab_list', {});
    },
    tabDetach(id) {
      return invoke('tab_detach', { id });
    },
    tabMoveToNew(id) {
      return invoke('tab_to_window', { id });
    },
    dragGhost(on, html, w, h) {
      return invoke('drag_ghost', { on: !!on, html: html || null, w: w || null, h: h || null });
    },
    syncScroll(m) {
      return invoke('sync_scroll', { msg: JSON.stringify(m) });
    },
    onSync(cb) {
      callbacks.sync.push(cb);
    },
    newWindow() {
      return invoke('new_window', {});
    },
    info() {
      return appInfo();
    },
    installUpdate(file, bytes) {
      return invoke('install_update', toBytes(bytes), { 'x-filename': encode(file) });
    },
    reveal(path) {
      return invoke('reveal', { path });
    },
    winControl(action) {
      return invoke('win_control', { action });
    },
    mipInfo() {
      return invoke('mip_info', {});
    },
    mipConfigure(clientId, tenant) {
      return invoke('mip_config', { clientId, tenant: tenant || '' });
    },
    mipSignOut() {
      return invoke('mip_signout', {});
    },
    async mipOpen(name, data) {
      const reply = await invoke('mip_open', toBytes(data), { 'x-filename': encode(name) });
      if (reply && reply.ok === true) reply.data = new Uint8Array(await invoke('mip_data', { token: reply.token }));
      return reply;
    },
    mipSave(token, filename, data) {
      return invoke('mip_save', toBytes(data), { 'x-token': token, 'x-filename': encode(filename) });
    },
    mipClose(token) {
      return invoke('mip_close', { token });
    },
    mipShield(on) {
      return invoke('mip_shield', { on: !!on });
    },
  };

  // --- What the engine lacks. ---

  // The installed fonts, one record per family name of each font, so a font with a localized
  // and an English family is found under both.
  if (typeof window.queryLocalFonts !== 'function') {
    window.queryLocalFonts = async function () {
      const fonts = await invoke('system_fonts', {});
      const records = [];
      for (const font of fonts) {
        for (const family of font.families || []) {
          records.push({
            family,
            fullName: font.style === 'Regular' ? family : family + ' ' + font.style,
            postscriptName: font.postscriptName,
            style: font.style,
            blob: () => invoke('font_bytes', { id: font.id }).then((bytes) => new Blob([bytes])),
          });
        }
      }
      return records;
    };
  }

  // The engine's own print does nothing here; the shell shows the system print dialog.
  appInfo().then((answer) => {
    if (answer && answer.os !== 'windows') {
      window.print = function () {
        invoke('print_page', {}).catch(() => {});
      };
    }
  }, () => {});

  // A press on an element marked data-drag-region moves the window; a double click there
  // maximizes or restores it. Only the marked element itself counts, so buttons inside a title
  // bar keep their clicks.
  window.addEventListener('mousedown', (event) => {
    const target = event.target;
    if (event.button !== 0 || !target || typeof target.hasAttribute !== 'function') return;
    if (!target.hasAttribute('data-drag-region')) return;
    invoke(event.detail === 2 ? 'window:toggle_maximize' : 'window:start_dragging', {}).catch(() => {});
  });
})();
