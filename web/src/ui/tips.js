// Hover tips, written in English; the translation layer turns the shown tip Korean.
import { $, clamp } from './page.js';

export const TIP_DELAY_MS = 220;
export const TIPS = {
  bOpen: 'Open',
  bMerge: 'Append PDFs / pictures',
  bUp: 'Move page up',
  bDown: 'Move page down',
  bRotate: 'Rotate clockwise',
  bRange: 'Select page range',
  bExtract: 'Extract selected pages',
  bDelete: 'Delete selected pages',
  bWater: 'Watermark',
  bNums: 'Page numbers',
  bText: 'Extract text (.txt)',
  bUndo: 'Undo',
  bInfo: 'Document info',
  bTheme: 'Dark / light theme',
  bCertify: 'Digitally sign with certificate',
  bExport: 'Export to Word / Excel / PowerPoint',
  bSave: 'Save',
  bSign: 'Draw signature',
  bStamp: 'Stamp',
  vCont: 'Continuous scroll',
  vSingle: 'Single page',
  zMode: 'Zoom — fit page / fit width / actual size (100%) / scale',
  zFit: 'Fit width',
  zLbl: 'Back to actual size (100%)',
};
export const TOOL_TIPS = {
  select: 'Select',
  pen: 'Pen',
  text: 'Text box',
  highlight: 'Highlight',
  underline: 'Underline text',
  strike: 'Strike out text',
  marker: 'Marker',
  note: 'Sticky note',
  rect: 'Rectangle',
  ellipse: 'Ellipse',
  line: 'Line',
  arrow: 'Arrow',
};

export const tipState = { el: null, target: null, timer: null };

export function setTip(el, text) {
  if (!el) return;
  el.removeAttribute('title');
  el.dataset.tip = text;
}

export function hideTip() {
  clearTimeout(tipState.timer);
  tipState.target = null;
  if (tipState.el) tipState.el.hidden = true;
}

export function showTip(target) {
  if (!tipState.el) {
    tipState.el = document.createElement('div');
    tipState.el.className = 'tip';
    document.body.appendChild(tipState.el);
  }
  const tip = tipState.el;
  tip.textContent = target.dataset.tip;
  tip.hidden = false;
  const r = target.getBoundingClientRect();
  const margin = 8;
  const left = clamp(r.left, margin, Math.max(margin, window.innerWidth - tip.offsetWidth - margin));
  const top = clamp(r.bottom + 6, margin, Math.max(margin, window.innerHeight - tip.offsetHeight - margin));
  tip.style.left = left + 'px';
  tip.style.top = top + 'px';
}

export function wireTips() {
  for (const [id, text] of Object.entries(TIPS)) setTip($(id), text);
  for (const b of document.querySelectorAll('#toolGroup [data-tool]')) setTip(b, TOOL_TIPS[b.dataset.tool]);
  document.addEventListener('pointerover', (e) => {
    const target = e.target.closest ? e.target.closest('[data-tip]') : null;
    if (target === tipState.target) return;
    hideTip();
    if (!target) return;
    tipState.target = target;
    tipState.timer = setTimeout(() => showTip(target), TIP_DELAY_MS);
  });
  document.addEventListener('pointerout', (e) => {
    if (tipState.target && !tipState.target.contains(e.relatedTarget)) hideTip();
  });
  document.addEventListener('mousedown', hideTip, true);
  document.addEventListener('scroll', hideTip, true);
}
