// The page-side bridge: defines window.tarvo in every tab before the page's own scripts.
(function () {
  'use strict';
  if (window.tarvo || window.top !== window) return;

  const IPC = 'tarvo-ipc://localhost/';
  const tabsCallbacks = [];
  let tabs = null;

  async function invoke(command, args, headers) {
    const raw = args instanceof Uint8Array;
    const response = await fetch(IPC + command, {
      method: 'POST',
      headers: Object.assign({ 'content-type': raw ? 'application/octet-stream' : 'application/json' }, headers || {}),
      body: raw ? args : JSON.stringify(args || {}),
    });
    if (!response.ok) throw await response.text();
    const type = response.headers.get('content-type') || '';
    return type.startsWith('application/json') ? response.json() : response.arrayBuffer();
  }

  function callEach(list, value) {
    for (const cb of list) {
      try { cb(value); } catch (err) { console.error(err); }
    }
  }

  window.__tarvoTabs = function (list) {
    tabs = list;
    callEach(tabsCallbacks, list);
  };

  window.tarvo = {
    native: true,
    onTabs(cb) {
      tabsCallbacks.push(cb);
      if (tabs) cb(tabs);
      else invoke('tab_list', {}).catch(() => {});
    },
    tabList: () => invoke('tab_list', {}),
  };
})();
