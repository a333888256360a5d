'use strict';
// Start-up of the page: until the workbench lands, the page records what the shell tells it.
const TARVO_VERSION = '1.7.3';

function bootPage() {
  const bridge = window.tarvo;
  if (!bridge || !bridge.onTabs) return;
  bridge.onTabs((list) => {
    window.__tabLog = (window.__tabLog || []).concat([list]);
  });
}

document.addEventListener('DOMContentLoaded', bootPage);
