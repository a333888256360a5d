'use strict';
// Wiring of the controls that are always on the page. A control whose feature is not on the
// page yet calls a hook that is not defined and does nothing.

function onClick(id, handler) {
  const el = $(id);
  if (el) el.addEventListener('click', handler);
}

/** Hands the picked files on, after emptying the input so that picking the same file again
 *  fires again. An empty pick does nothing. */
function onFilesPicked(id, handler) {
  const input = $(id);
  if (!input) return;
  input.addEventListener('change', () => {
    const files = Array.from(input.files || []);
    input.value = '';
    if (files.length) handler(files);
  });
}

function wireToolbar() {
  for (const b of document.querySelectorAll('#toolGroup [data-tool]')) {
    b.addEventListener('click', () => typeof setTool === 'function' && setTool(b.dataset.tool));
  }
  const penW = $('penW');
  penW.addEventListener('input', () => {
    state.penW = Number(penW.value);
    $('penWv').textContent = String(state.penW);
  });
  onClick('bSign', () => typeof openSignature === 'function' && openSignature());
  onClick('bStamp', () => typeof openStamp === 'function' && openStamp());
  onClick('vCont', () => setView('cont'));
  onClick('vSingle', () => setView('single'));
  const zMode = $('zMode');
  zMode.addEventListener('change', () => {
    setFit(zMode.value);
    zMode.blur();
  });
}

function wireFloatingBar() {
  onClick('zLbl', () => setFit('actual'));
  onClick('zIn', () => zoomBy(ZOOM_STEP));
  onClick('zOut', () => zoomBy(-ZOOM_STEP));
  onClick('zFit', () => fitWidth());
  onClick('pPrev', () => goto(state.current - 1));
  onClick('pNext', () => goto(state.current + 1));
}

function wireFileInputs() {
  onClick('bOpen', () => $('fileOpen').click());
  onClick('bMerge', () => $('fileMerge').click());
  onFilesPicked('fileOpen', (files) => typeof openFiles === 'function' && openFiles(files));
  onFilesPicked('fileMerge', (files) => typeof mergeFiles === 'function' && mergeFiles(files));
  onFilesPicked('fileInsert', (files) => typeof insertFiles === 'function' && insertFiles(files, state.current + 1));
  onFilesPicked('fileCompare', (files) => typeof compareWith === 'function' && compareWith(files[0]));
}

function wireCommandButtons() {
  onClick('diffPrev', () => typeof stepDiff === 'function' && stepDiff(-1));
  onClick('diffNext', () => typeof stepDiff === 'function' && stepDiff(1));
  onClick('diffRep', () => typeof openDiffReport === 'function' && openDiffReport());
  onClick('diffClose', () => typeof clearDiff === 'function' && clearDiff());
  onClick('sbOpen', () => typeof openSigPanel === 'function' && openSigPanel());
  onClick('tabPages', () => typeof setRailTab === 'function' && setRailTab('pages'));
  onClick('tabOutline', () => typeof setRailTab === 'function' && setRailTab('outline'));
  onClick('tabComments', () => typeof setRailTab === 'function' && setRailTab('comments'));
  onClick('bRotate', () => typeof rotate === 'function' && rotate(90));
  onClick('bDelete', () => typeof del === 'function' && del());
  onClick('bUp', () => typeof move === 'function' && move(-1));
  onClick('bDown', () => typeof move === 'function' && move(1));
  onClick('bExtract', () => typeof extract === 'function' && extract());
  onClick('bRange', () => typeof openRange === 'function' && openRange());
  onClick('bWater', () => typeof openWatermark === 'function' && openWatermark());
  onClick('bNums', () => typeof openNumbers === 'function' && openNumbers());
  onClick('bExport', () => typeof openExport === 'function' && openExport());
  onClick('bText', () => typeof extractText === 'function' && extractText());
  onClick('bUndo', () => undo());
  onClick('bInfo', () => typeof openInfo === 'function' && openInfo());
  onClick('bTheme', () => toggleTheme());
  onClick('bCertify', () => typeof openCertify === 'function' && openCertify());
  onClick('bSave', () => typeof saveDoc === 'function' && saveDoc(false));
  onClick('selAll', (e) => {
    e.preventDefault();
    selectAllPages();
  });
}

/** A press on the stage with the Select tool, outside comments and the stage's bars, deselects
 *  the comment and starts marking an area. */
function onStagePress(e) {
  if (state.tool !== 'select' || e.button !== 0) return;
  const t = e.target;
  if (t.closest && t.closest('.anno, .floatdock, #findBar, #diffBar, #sigBanner')) return;
  if (typeof selectAnno === 'function') selectAnno(null);
  if (typeof startMarquee === 'function') startMarquee(e);
}

function wireControls() {
  wireToolbar();
  wireFloatingBar();
  wireFileInputs();
  wireCommandButtons();
}
