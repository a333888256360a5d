// The signature dialog: a pad to draw on with a chosen pen, or a picture of a signature imported
// (its paper-white background made transparent). The signature is placed on the current page and
// locks once it loses the selection (comments/overlay.js).
import { closeModal, escHtml, modalBox, settingGet, settingSet, showModal, toast } from '../ui/index.js';
import { pictureAsPng, useDrawnSignature, useSignatureImage } from './place.js';
import { SIG_PAD_H, SIG_PAD_W, SIG_PEN_COLORS, SIG_PEN_DEFAULT, isPaperWhite } from './stamp-rules.js';

export const SIG_PEN_KEY = 'tarvo-sigpen';

/** The stored pen {col, w}, or the default one. */
export function sigPen() {
  try {
    const stored = JSON.parse(settingGet(SIG_PEN_KEY) || 'null');
    if (stored && /^#[0-9a-f]{6}$/i.test(stored.col) && Number(stored.w) > 0) return { col: stored.col, w: Number(stored.w) };
  } catch {
    // an unreadable setting counts as none
  }
  return { ...SIG_PEN_DEFAULT };
}

export function storeSigPen(pen) {
  settingSet(SIG_PEN_KEY, JSON.stringify(pen));
}

/** A picture with its paper-white pixels made transparent, as a PNG data address. */
export async function whiteToTransparent(url) {
  return (await pictureAsPng(url, isPaperWhite)).url;
}

/** A file read as a data address. */
export function readAsDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error || new Error("couldn't read the file"));
    reader.readAsDataURL(file);
  });
}

export function signatureDialogHtml(pen) {
  const swatches = SIG_PEN_COLORS.map(([col, name]) => '<button type="button" class="sigsw" data-col="' + col + '" title="' + escHtml(name)
    + '" style="background:' + col + '"></button>').join('');
  return '<h3>Signature</h3>'
    + '<p class="lead">Draw a signature below, or import an image of one. It drops onto the current page to drag &amp; resize.</p>'
    + '<div class="sigpen"><span>Pen</span>' + swatches
    + '<input type="color" id="sigCol" title="Other colour" value="' + escHtml(pen.col) + '">'
    + '<label for="sigW">Width</label><input type="range" id="sigW" min="1" max="10" step="0.5" value="' + pen.w + '">'
    + '<span class="notr" id="sigWv"></span></div>'
    + '<canvas id="sigPad" class="sigpad" width="' + SIG_PAD_W + '" height="' + SIG_PAD_H + '"></canvas>'
    + '<label class="fld" for="sigFile">Import a signature image (PNG / JPG)</label>'
    + '<input type="file" id="sigFile" accept="image/png,image/jpeg">'
    + '<label class="check"><input type="checkbox" id="sigWhite" checked> <span>Remove white background (for scanned / photographed signatures)</span></label>'
    + '<div class="acts"><button type="button" data-act="clear" style="margin-right:auto">Clear</button>'
    + '<button type="button" data-act="cancel">Cancel</button>'
    + '<button type="button" class="primary" data-act="use">Use drawing</button></div>';
}

/** The pen row: the current colour's swatch marked, every change stored at once. */
function wirePen(dlg, pen) {
  const mark = () => {
    for (const b of dlg.querySelectorAll('.sigsw')) b.classList.toggle('on', b.dataset.col.toLowerCase() === pen.col.toLowerCase());
    dlg.querySelector('#sigWv').textContent = /* notr */ pen.w + ' px';
  };
  const change = (col, w) => {
    pen.col = col;
    pen.w = w;
    storeSigPen(pen);
    mark();
  };
  for (const b of dlg.querySelectorAll('.sigsw')) {
    b.onclick = () => {
      dlg.querySelector('#sigCol').value = b.dataset.col;
      change(b.dataset.col, pen.w);
    };
  }
  dlg.querySelector('#sigCol').addEventListener('input', (e) => change(e.target.value, pen.w));
  dlg.querySelector('#sigW').addEventListener('input', (e) => change(pen.col, Number(e.target.value)));
  mark();
}

/** The drawing pad: pointer positions scaled to canvas pixels, a segment per move while the
 *  pointer is down, round caps and joins, twice the pen width. The pad shows white but its
 *  pixels stay transparent, so the placed signature does not hide what lies under it. */
function wirePad(pad, pen, pad$) {
  const g = pad.getContext('2d');
  const clear = () => {
    g.clearRect(0, 0, pad.width, pad.height);
    pad$.touched = false;
  };
  const at = (e) => {
    const r = pad.getBoundingClientRect();
    return { x: ((e.clientX - r.left) * pad.width) / (r.width || pad.width), y: ((e.clientY - r.top) * pad.height) / (r.height || pad.height) };
  };
  let last = null;
  pad.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    try {
      pad.setPointerCapture(e.pointerId);
    } catch {
      // the pad still follows moves over it
    }
    last = at(e);
  });
  pad.addEventListener('pointermove', (e) => {
    if (!last) return;
    const p = at(e);
    g.strokeStyle = pen.col;
    g.lineWidth = pen.w * 2;
    g.lineCap = 'round';
    g.lineJoin = 'round';
    g.beginPath();
    g.moveTo(last.x, last.y);
    g.lineTo(p.x, p.y);
    g.stroke();
    last = p;
    pad$.touched = true;
  });
  const end = () => { last = null; };
  pad.addEventListener('pointerup', end);
  pad.addEventListener('pointercancel', end);
  clear();
  return clear;
}

/** Reads an imported signature and places it; any failure is told in one sentence. */
export async function importSignature(file, clearWhite) {
  try {
    const url = await readAsDataUrl(file);
    const png = clearWhite ? await whiteToTransparent(url) : (await pictureAsPng(url)).url;
    await useSignatureImage(png);
  } catch {
    toast("Couldn't load that image.", true);
  }
}

/** Draw signature… (menu `sign`, the toolbar's Sign button). */
export function openSignature() {
  const pen = sigPen();
  const dlg = modalBox(signatureDialogHtml(pen), 'sigdlg');
  const pad$ = { touched: false };
  const pad = dlg.querySelector('#sigPad');
  const clear = wirePad(pad, pen, pad$);
  wirePen(dlg, pen);
  dlg.querySelector('[data-act="clear"]').onclick = clear;
  dlg.querySelector('[data-act="cancel"]').onclick = () => closeModal();
  dlg.querySelector('[data-act="use"]').onclick = () => {
    if (!pad$.touched) {
      toast('Draw a signature or import an image.', true);
      return;
    }
    const url = pad.toDataURL('image/png');
    closeModal();
    useDrawnSignature(url);
  };
  dlg.querySelector('#sigFile').addEventListener('change', (e) => {
    const file = e.target.files && e.target.files[0];
    if (!file) return;
    const clearWhite = dlg.querySelector('#sigWhite').checked;
    closeModal();
    importSignature(file, clearWhite);
  });
  showModal(dlg);
  return dlg;
}
