'use strict';
// Settings kept in local storage. Storage can be missing or throw (private modes, a disabled
// store); every access is guarded so that the defaults apply and nothing is written.

function settingGet(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function settingSet(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    /* storage unavailable: the setting lasts for this page only */
  }
}

const THEME_KEY = 'pelmo-theme';

function systemTheme() {
  try {
    return window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
  } catch {
    return 'light';
  }
}

/** The theme shown now: the page's own choice, else the system preference. */
function currentTheme() {
  const chosen = document.documentElement.getAttribute('data-theme');
  return chosen === 'dark' || chosen === 'light' ? chosen : systemTheme();
}

function applyStoredTheme() {
  const stored = settingGet(THEME_KEY);
  if (stored === 'dark' || stored === 'light') document.documentElement.setAttribute('data-theme', stored);
}

function toggleTheme() {
  const next = currentTheme() === 'dark' ? 'light' : 'dark';
  document.documentElement.setAttribute('data-theme', next);
  settingSet(THEME_KEY, next);
}

/** Layout classes that other features keep as settings, applied once at start. */
function applyLayoutSettings() {
  const app = $('app');
  app.classList.toggle('classic', settingGet('tarvo-menustyle') === 'classic');
  app.classList.toggle('ribfold', settingGet('tarvo-ribfold') === '1');
  app.classList.toggle('norail', settingGet('tarvo-norail') === '1');
}

function readUserSettings() {
  state.flattenOnSave = settingGet('tarvo-flatten') === '1';
  state.author = settingGet('tarvo-author') || '';
}
