// Start-up of the page: settings, controls, and the first document (the files the shell holds
// for this tab, else the built-in sample).
import { buildMenus, installKeys, runMenu, syncDesktopMenu } from '../commands/index.js';
import { buildSwatches } from '../comments/index.js';
import { HandedFile } from '../formats/index.js';
import { loadBytes, queueOperation, state } from '../document/index.js';
import { bus } from '../events.js';
import { initLang } from '../lang/index.js';
import { logCaught } from '../log.js';
import { makeSample } from '../pdf/sample.js';
import { services } from '../services.js';
import { warmRenderer, wireStage } from '../stage/index.js';
import { wireControls } from './controls.js';
import { wireDrop } from './drop.js';
import { $ } from './page.js';
import { applyLayoutSettings, applyStoredTheme, readUserSettings } from './settings.js';
import { wireTips } from './tips.js';

/** Bridge file records {name, data, dir} as files carrying their folder as `_dir`. */
export function desktopFiles(list) {
  return (list || []).map((rec) => new HandedFile(toBytes(rec.data), rec.name, rec.dir));
}

function toBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return new Uint8Array(data || []);
}

/** Menus, their language and style, and the native menu hand-over. */
export function startMenuBlock() {
  initLang();
  applyLayoutSettings();
  const bridge = window.tarvo;
  if (bridge && typeof bridge.setMenu === 'function') {
    if (typeof bridge.onMenu === 'function') bridge.onMenu(runMenu);
    document.addEventListener('pointerup', syncDesktopMenu);
    document.addEventListener('keyup', syncDesktopMenu);
    $('menubar').hidden = true;
  }
  buildMenus();
  services.trStart();
}

export async function takeHandedFiles() {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.takeOpenFiles !== 'function') return [];
  try {
    return desktopFiles(await bridge.takeOpenFiles());
  } catch (err) {
    logCaught('taking the files handed to this tab', err); // a failure counts as no files
    return [];
  }
}

export function chooseSelectTool() {
  services.setTool('select');
}

/** Files the shell hands to this tab later (a second start of the program) open like the
 *  tab's first ones. */
export function listenForHandedFiles() {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.onOpenFiles !== 'function') return;
  bridge.onOpenFiles((records) => services.openTabFiles(desktopFiles(records)));
}

/** Loads the built-in sample unless a document holds the page (inside a document operation). */
export async function showSampleNow() {
  if (state.bytes || state.hwp) return false;
  await loadBytes(await makeSample(), 'sample.pdf', { sample: true });
  return !state.hwp && state.sample;
}

/**
 * Shows the built-in sample with the select tool. A document operation like any other: a file
 * handed over meanwhile opens after it, and one that opened first is not replaced by the sample.
 * False when another document holds the page.
 */
export async function showSample() {
  if (!(await queueOperation(showSampleNow))) return false;
  sampleShown();
  return true;
}

/** After the sample was loaded: the select tool, and everything that follows the document. */
export function sampleShown() {
  chooseSelectTool();
  bus.emit('document');
}

/** Opens the files handed to this tab (`handed`, a promise of them), else the sample. */
export async function openFirstDocument(handed = takeHandedFiles()) {
  const files = await handed;
  if (files.length) {
    try {
      await services.openTabFiles(files);
    } catch (err) {
      logCaught('opening the files handed to this tab', err); // the sample is shown instead
    }
    if (state.bytes || state.hwp) {
      chooseSelectTool();
      return;
    }
  }
  if (!(await showSample())) return;
  if (window.innerWidth <= 720) {
    $('zMode').value = 'width';
    services.setFit('width');
  }
}

export async function startPage() {
  // The renderer's worker loads and compiles its script, and the shell reads the files handed to
  // this tab, while the page builds its menus and controls.
  warmRenderer();
  listenForHandedFiles();
  const handed = takeHandedFiles();
  startMenuBlock();
  applyStoredTheme();
  readUserSettings();
  buildSwatches();
  wireControls();
  wireStage();
  wireDrop();
  wireTips();
  installKeys();
  services.startDocTabs();
  services.startSyncScroll();
  try {
    await openFirstDocument(handed);
  } catch (err) {
    logCaught('opening the first document', err); // the page stays usable with whatever is open
  }
}
