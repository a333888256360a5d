// Page-wide basics every other file of the page relies on.
import { LANG } from '../lang/index.js';

export const TARVO_VERSION = '1.7.3';

export const SVG_NS = 'http://www.w3.org/2000/svg';

/** The element with the given id. */
export function $(id) {
  return document.getElementById(id);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

/** Interface language of the page ("ko" or "en"). */
export function uiLang() {
  return LANG;
}
