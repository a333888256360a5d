'use strict';
// Page-wide basics every other file of the page script relies on.
const TARVO_VERSION = '1.7.3';

/** The element with the given id. */
function $(id) {
  return document.getElementById(id);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
