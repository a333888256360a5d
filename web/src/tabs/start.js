// Starting the title-bar strip, and the menu command that moves the shown tab out.
import { $ } from '../ui/index.js';
import { ribPlace } from '../commands/index.js';
import { tabsOn, tell } from './bridge-tabs.js';
import { DOC_TABS, onTabSwitchKey, renderDocTabs } from './strip.js';
import { watchTabMessages } from './tab-message.js';

/** Starts the strip when the page runs in the shell; without the bridge nothing of it runs. */
export function startDocTabs() {
  const bridge = window.tarvo;
  if (!bridge) return;
  if (typeof bridge.info === 'function') {
    Promise.resolve()
      .then(() => bridge.info())
      .then((info) => {
        // The Store edition's menu items are offered only there.
        window.TARVO_STORE = !!(info && info.store);
        ribPlace();
      }, () => {});
  }
  const on = tabsOn();
  watchTabMessages(on);
  if (!on) return;
  $('docTabs').hidden = false;
  document.querySelector('.app').classList.add('has-tabs');
  bridge.onTabs(renderDocTabs);
  document.addEventListener('keydown', onTabSwitchKey, true);
}

/** Moves the shown tab to a new window of its own, when the window has others. */
export function tabToNewWindow() {
  if (!DOC_TABS || DOC_TABS.length < 2) return;
  const active = DOC_TABS.find((t) => t.active);
  if (active) tell('tabMoveToNew', active.id);
}
