'use strict';
// Start-up of the page: settings, controls, and the first document (the files the shell holds
// for this tab, else the built-in sample).

/** Bridge file records {name, data, dir} as File objects carrying their folder as `_dir`. */
function desktopFiles(list) {
  return (list || []).map((rec) => {
    const file = new File([rec.data], rec.name);
    if (rec.dir) file._dir = rec.dir;
    return file;
  });
}

/** Menus, their language and style, and the native menu hand-over. */
function startMenuBlock() {
  applyLayoutSettings();
  const bridge = window.tarvo;
  if (bridge && typeof bridge.setMenu === 'function') {
    if (typeof bridge.onMenu === 'function' && typeof runMenu === 'function') bridge.onMenu(runMenu);
    const sync = () => typeof syncDesktopMenu === 'function' && syncDesktopMenu();
    document.addEventListener('pointerup', sync);
    document.addEventListener('keyup', sync);
    $('menubar').hidden = true;
  }
  if (typeof buildMenus === 'function') buildMenus();
  if (typeof trStart === 'function') trStart();
}

async function takeHandedFiles() {
  const bridge = window.tarvo;
  if (!bridge || typeof bridge.takeOpenFiles !== 'function') return [];
  try {
    return desktopFiles(await bridge.takeOpenFiles());
  } catch {
    return []; // a failure counts as no files
  }
}

function chooseSelectTool() {
  if (typeof setTool === 'function') setTool('select');
}

async function openFirstDocument() {
  const files = await takeHandedFiles();
  if (files.length) {
    try {
      if (typeof openTabFiles === 'function') await openTabFiles(files);
      else if (typeof openFiles === 'function') await openFiles(files);
    } catch {
      /* what could not be opened falls back to the sample */
    }
    if (state.bytes || state.hwp) {
      chooseSelectTool();
      return;
    }
  }
  const bytes = await makeSample();
  await loadBytes(bytes, 'sample.pdf');
  if (state.hwp) return;
  state.sample = true;
  chooseSelectTool();
  syncMenuState();
  if (window.innerWidth <= 720) {
    $('zMode').value = 'width';
    setFit('width');
  }
}

async function startPage() {
  startMenuBlock();
  applyStoredTheme();
  readUserSettings();
  buildSwatches();
  wireControls();
  wireStage();
  wireDrop();
  wireTips();
  if (typeof installKeys === 'function') installKeys();
  if (typeof startDocTabs === 'function') startDocTabs();
  try {
    await openFirstDocument();
  } catch {
    /* the page stays usable with whatever is open */
  }
}

document.addEventListener('DOMContentLoaded', startPage);
