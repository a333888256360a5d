// The text of every page as one UTF-8 text file, page by page, line by line as the renderer
// reads it.
import { baseName, download, errText, queueOperation, state } from '../document/index.js';
import { services } from '../services.js';
import { toast } from '../ui/index.js';

// Items whose baselines differ by more than this (PDF units) are on different lines.
export const LINE_STEP = 3;

/** The lines of a page's text items in content order: a new line where the baseline moves,
 *  items joined by a space unless the renderer ends a line there, lines trimmed, a blank last
 *  line dropped. */
export function pageTextLines(items) {
  const lines = [];
  let line = null;
  let lastY = null;
  for (const item of items) {
    if (typeof item.str !== 'string') continue;
    const y = item.transform ? item.transform[5] : lastY;
    if (line === null) line = '';
    else if (lastY !== null && y !== null && Math.abs(y - lastY) > LINE_STEP) {
      lines.push(line);
      line = '';
    }
    line += item.str + (item.hasEOL ? '' : ' ');
    lastY = y;
  }
  if (line !== null) lines.push(line);
  const out = lines.map((l) => l.trim());
  if (out.length && !out[out.length - 1]) out.pop();
  return out;
}

/** The text file of a renderer document: "=== Page n ===", the page's lines, a blank line. */
export async function documentText(doc) {
  let out = '';
  for (let n = 1; n <= doc.numPages; n++) {
    const page = await doc.getPage(n);
    const content = await page.getTextContent();
    out += '=== Page ' + n + ' ===\n' + pageTextLines(content.items).join('\n') + '\n\n';
  }
  return out;
}

/** File ▸ Extract text (.txt), once the document operations asked for before it are done. */
export function extractText() {
  if (!state.bytes || state.hwp || !services.allowed('copy')) return Promise.resolve(false);
  return queueOperation(extractTextNow);
}

async function extractTextNow() {
  try {
    const text = await documentText(state.doc);
    const written = await download(new TextEncoder().encode(text), baseName() + '.txt', 'text/plain');
    if (written) toast('Text extracted');
    return written;
  } catch (err) {
    toast('Text extraction failed: ' + errText(err), true);
    return false;
  }
}
