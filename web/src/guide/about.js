// The About box: the version the shell reports, what the program needs and the open-source
// components the build says it ships (components.json, written next to the page).
import { logCaught } from '../log.js';
import { closeModal, modalBox, showModal, uiLang } from '../ui/index.js';
import { aboutHtml } from './about-html.js';

export const COMPONENTS_URL = 'components.json';

/** The shell's application information, or null in a browser or when it cannot be had. */
export async function appInformation() {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.info !== 'function') return null;
  try {
    return await bridge.info();
  } catch (err) {
    logCaught('reading the application information', err);
    return null;
  }
}

/** The build's component list, or null when it cannot be read. */
export async function shippedComponentList() {
  try {
    const res = await fetch(COMPONENTS_URL, { cache: 'no-store' });
    if (!res.ok) throw new Error('HTTP ' + res.status);
    return (await res.json()).components;
  } catch (err) {
    logCaught('reading the component list', err);
    return null;
  }
}

/** Shows the About box. */
export async function openAbout() {
  const [info, components] = await Promise.all([appInformation(), shippedComponentList()]);
  const dlg = modalBox(aboutHtml(uiLang(), { info, components }), 'wide notr about');
  dlg.querySelector('[data-act="close"]').onclick = () => closeModal();
  showModal(dlg);
  return dlg;
}
