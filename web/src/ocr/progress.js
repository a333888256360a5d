// The one progress strip at the bottom of the window for long jobs on the document (OCR,
// comparison, size reduction): a text, a bar and a Cancel button. There is at most one; a job
// that starts while another shows it takes it over.

export const PROGRESS_ID = 'ocrBar';

/**
 * Shows the strip (made when absent) with `text` and its bar filled to round(fraction × 100) %.
 * With `onCancel` the Cancel button runs it; a strip made without one shows no Cancel button
 * until a later call gives one. Answers the strip's element.
 */
export function ocrProgress(text, fraction, onCancel) {
  let bar = document.getElementById(PROGRESS_ID);
  if (!bar) {
    bar = document.createElement('div');
    bar.id = PROGRESS_ID;
    bar.className = 'progressbar';
    bar.setAttribute('role', 'status');
    const label = document.createElement('span');
    label.className = 'pbtext';
    const track = document.createElement('span');
    track.className = 'pbtrack';
    track.appendChild(document.createElement('i'));
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.textContent = 'Cancel';
    cancel.hidden = true;
    bar.append(label, track, cancel);
    document.body.appendChild(bar);
  }
  bar.querySelector('.pbtext').textContent = String(text);
  const share = Math.max(0, Math.min(1, Number(fraction) || 0));
  bar.querySelector('.pbtrack > i').style.width = Math.round(share * 100) + '%';
  if (typeof onCancel === 'function') {
    const cancel = bar.querySelector('button');
    cancel.onclick = onCancel;
    cancel.hidden = false;
  }
  return bar;
}

/** Removes the strip when it shows. */
export function closeOcrProgress() {
  const bar = document.getElementById(PROGRESS_ID);
  if (bar) bar.remove();
}
