// The bridge's tab functions as the strip uses them.

/** True when the page runs in the desktop shell and its bridge offers the tab functions. */
export function tabsOn() {
  const bridge = window.tarvo;
  return !!bridge && typeof bridge.onTabs === 'function' && typeof bridge.tabNew === 'function'
    && typeof bridge.tabSelect === 'function' && typeof bridge.tabClose === 'function';
}

/** Calls a bridge method and forgets it: the shell answers by pushing new tab lists. */
export function tell(method, ...args) {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge[method] !== 'function') return;
  Promise.resolve()
    .then(() => bridge[method](...args))
    .catch(() => {});
}
