// Hover tips. The tips are Korean in every interface language.
import { $, clamp } from './page.js';

export const TIP_DELAY_MS = 220;
export const TIPS = {
  bOpen: '열기',
  bMerge: 'PDF·그림 이어 붙이기',
  bUp: '쪽을 위로',
  bDown: '쪽을 아래로',
  bRotate: '시계 방향으로 돌리기',
  bRange: '쪽 범위 선택',
  bExtract: '선택한 쪽 따로 저장',
  bDelete: '선택한 쪽 지우기',
  bWater: '워터마크',
  bNums: '쪽 번호',
  bText: '글자 추출(.txt)',
  bUndo: '되돌리기',
  bInfo: '문서 정보',
  bTheme: '어두운 / 밝은 화면',
  bCertify: '인증서로 디지털 서명',
  bExport: 'Word / Excel / PowerPoint로 내보내기',
  bSave: '저장',
  bSign: '서명 그리기',
  bStamp: '도장',
  vCont: '이어서 보기',
  vSingle: '한 쪽씩',
  zMode: '확대 — 페이지 맞춤 / 너비 맞춤 / 실제 크기(100%) / 배율',
  zFit: '너비 맞춤',
  zLbl: '실제 크기(100%)로',
};
export const TOOL_TIPS = {
  select: '선택',
  pen: '펜',
  text: '글상자',
  highlight: '형광펜',
  underline: '글자 밑줄',
  strike: '글자 취소선',
  marker: '마커',
  note: '메모',
  rect: '사각형',
  ellipse: '타원',
  line: '선',
  arrow: '화살표',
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
