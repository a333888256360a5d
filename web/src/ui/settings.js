// Settings kept in local storage. Storage can be missing or throw (private modes, a disabled
// store); every access is guarded so that the defaults apply and nothing is written.
import { state } from '../document/index.js';
import { logCaught } from '../log.js';
import { $ } from './page.js';

export function settingGet(key) {
  try {
    return window.localStorage.getItem(key);
  } catch (err) {
    logCaught('reading setting ' + key, err);
    return null;
  }
}

export function settingSet(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch (err) {
    logCaught('storing setting ' + key, err); // the setting lasts for this page only
  }
}

export const THEME_KEY = 'pelmo-theme';

export function systemTheme() {
  try {
    return window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
  } catch (err) {
    logCaught('system colour scheme', err);
    return 'light';
  }
}

/** The theme shown now: the page's own choice, else the system preference. */
export function currentTheme() {
  const chosen = document.documentElement.getAttribute('data-theme');
  return chosen === 'dark' || chosen === 'light' ? chosen : systemTheme();
}

export function applyStoredTheme() {
  const stored = settingGet(THEME_KEY);
  if (stored === 'dark' || stored === 'light') document.documentElement.setAttribute('data-theme', stored);
}

export function toggleTheme() {
  const next = currentTheme() === 'dark' ? 'light' : 'dark';
  document.documentElement.setAttribute('data-theme', next);
  settingSet(THEME_KEY, next);
}

/** Layout classes that other features keep as settings, applied once at start. */
export function applyLayoutSettings() {
  const app = $('app');
  app.classList.toggle('classic', settingGet('tarvo-menustyle') === 'classic');
  app.classList.toggle('ribfold', settingGet('tarvo-ribfold') === '1');
  app.classList.toggle('norail', settingGet('tarvo-norail') === '1');
}

export function readUserSettings() {
  state.flattenOnSave = settingGet('tarvo-flatten') === '1';
  state.author = settingGet('tarvo-author') || '';
}
