// Wiring of the controls that are always on the page. Each runs its feature through `services`,
// so a control whose feature is not built yet says so.
import { state } from '../document/index.js';
import { services } from '../services.js';
import { ZOOM_STEP, selectAllPages } from '../stage/index.js';
import { $ } from './page.js';
import { toggleTheme } from './settings.js';

export function onClick(id, handler) {
  const el = $(id);
  if (el) el.addEventListener('click', handler);
}

/** Hands the picked files on, after emptying the input so that picking the same file again
 *  fires again. An empty pick does nothing. */
export function onFilesPicked(id, handler) {
  const input = $(id);
  if (!input) return;
  input.addEventListener('change', () => {
    const files = Array.from(input.files || []);
    input.value = '';
    if (files.length) handler(files);
  });
}

export function wireToolbar() {
  for (const b of document.querySelectorAll('#toolGroup [data-tool]')) {
    b.addEventListener('click', () => services.setTool(b.dataset.tool));
  }
  const penW = $('penW');
  penW.addEventListener('input', () => {
    state.penW = Number(penW.value);
    $('penWv').textContent = String(state.penW);
  });
  onClick('bSign', () => services.openSignature());
  onClick('bStamp', () => services.openStamp());
  onClick('vCont', () => services.setView('cont'));
  onClick('vSingle', () => services.setView('single'));
  const zMode = $('zMode');
  zMode.addEventListener('change', () => {
    services.setFit(zMode.value);
    zMode.blur();
  });
}

export function wireFloatingBar() {
  onClick('zLbl', () => services.setFit('actual'));
  onClick('zIn', () => services.zoomBy(ZOOM_STEP));
  onClick('zOut', () => services.zoomBy(-ZOOM_STEP));
  onClick('zFit', () => services.setFit('width'));
  onClick('pPrev', () => services.goto(state.current - 1));
  onClick('pNext', () => services.goto(state.current + 1));
}

export function wireFileInputs() {
  onClick('bOpen', () => $('fileOpen').click());
  onClick('bMerge', () => $('fileMerge').click());
  onFilesPicked('fileOpen', (files) => services.openFiles(files));
  onFilesPicked('fileMerge', (files) => services.mergeFiles(files));
  onFilesPicked('fileInsert', (files) => services.insertFiles(files, state.current + 1));
  onFilesPicked('fileCompare', (files) => services.compareWith(files[0]));
}

export function wireCommandButtons() {
  onClick('diffPrev', () => services.stepDiff(-1));
  onClick('diffNext', () => services.stepDiff(1));
  onClick('diffRep', () => services.openDiffReport());
  onClick('diffClose', () => services.clearDiff());
  onClick('sbOpen', () => services.openSigPanel());
  onClick('tabPages', () => services.setRailTab('pages'));
  onClick('tabOutline', () => services.setRailTab('outline'));
  onClick('tabComments', () => services.setRailTab('comments'));
  onClick('bRotate', () => services.rotate(90));
  onClick('bDelete', () => services.del());
  onClick('bUp', () => services.move(-1));
  onClick('bDown', () => services.move(1));
  onClick('bExtract', () => services.extract());
  onClick('bRange', () => services.openRange());
  onClick('bWater', () => services.openWatermark());
  onClick('bNums', () => services.openNumbers());
  onClick('bExport', () => services.openExport());
  onClick('bText', () => services.extractText());
  onClick('bUndo', () => services.undo());
  onClick('bInfo', () => services.openInfo());
  onClick('bTheme', () => toggleTheme());
  onClick('bCertify', () => services.openCertify());
  onClick('bSave', () => services.saveDoc(false));
  onClick('selAll', (e) => {
    e.preventDefault();
    selectAllPages();
  });
}

/** A press on the stage with the Select tool, outside comments and the stage's bars, deselects
 *  the comment and starts marking an area. */
export function onStagePress(e) {
  if (state.tool !== 'select' || e.button !== 0) return;
  const t = e.target;
  if (t.closest && t.closest('.anno, .floatdock, #findBar, #diffBar, #sigBanner')) return;
  services.selectAnno(null);
  services.startMarquee(e);
}

export function wireControls() {
  wireToolbar();
  wireFloatingBar();
  wireFileInputs();
  wireCommandButtons();
}
