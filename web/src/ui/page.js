// Page-wide basics every other file of the page relies on.

export const TARVO_VERSION = '1.7.3';

export const SVG_NS = 'http://www.w3.org/2000/svg';

/** The element with the given id. */
export function $(id) {
  return document.getElementById(id);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/** Interface language of the page ("ko" or "en"). The page language feature owns `LANG`; until
 *  it is built the page is English unless automation sets `window.LANG`. */
export function uiLang() {
  return globalThis.LANG === 'ko' ? 'ko' : 'en';
}
