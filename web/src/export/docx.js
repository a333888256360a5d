// The Word document (.docx) of the export: "image" puts one picture per page; "text" rebuilds
// paragraphs from the page lines (larger type becoming headings, hyphenated line ends joined,
// tabbed lines becoming tables) with the page figures as pictures where they sit. Pure: page
// material in, package bytes out.
import { EMU, NS, XML_DECL, relsXml, typesXml, xe, zipPackage } from './ooxml.js';
import { cellNumber } from './xlsx.js';

export const DOCX_MAIN = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml';
// Twips per point.
const TWIPS = 20;
// Page margins: an inch for rebuilt text, a quarter inch around page pictures.
export const TEXT_MARGIN = 1440;
export const IMAGE_MARGIN = 360;
// Page size when the first page's is unknown (US Letter).
export const DEFAULT_PAGE = [612, 792];
// Body text is written no larger than this (points); headings keep their size.
export const BODY_MAX = 14;
export const MIN_TEXT_WIDTH = 720;
export const EMPTY_NOTE = '(No text or figures found in this PDF — try the “Exact look” layout.)';

// ---- Runs, paragraphs, tables, pictures ---------------------------------------------------

/** A run of `text` at `size` points (tabs kept as tab elements), optionally bold. */
export function docxRun(text, size, bold = false) {
  const half = Math.max(8, Math.min(144, Math.round(size * 2)));
  const pieces = String(text).split('\t');
  const body = pieces.map((piece) => (piece ? '<w:t xml:space="preserve">' + xe(piece) + '</w:t>' : '')).join('<w:tab/>');
  return '<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:eastAsia="Malgun Gothic" w:cs="Arial"/>'
    + (bold ? '<w:b/>' : '') + '<w:sz w:val="' + half + '"/><w:szCs w:val="' + half + '"/></w:rPr>' + body + '</w:r>';
}

/** A paragraph with properties `pPr` (inner XML) and content. */
function paragraph(pPr, content = '') {
  return '<w:p>' + (pPr ? '<w:pPr>' + pPr + '</w:pPr>' : '') + content + '</w:p>';
}

function spacing(before, after) {
  return '<w:spacing w:before="' + before + '" w:after="' + after + '"/>';
}

/** A paragraph holding a picture of cx × cy EMU from relationship `rid`; `pPr` its
 *  properties. */
export function docxPicture(rid, id, cx, cy, pPr = '') {
  const ext = 'cx="' + cx + '" cy="' + cy + '"';
  return paragraph(pPr, '<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
    + '<wp:extent ' + ext + '/><wp:docPr id="' + id + '" name="Picture ' + id + '"/>'
    + '<a:graphic><a:graphicData uri="' + NS.pic + '"><pic:pic>'
    + '<pic:nvPicPr><pic:cNvPr id="' + id + '" name="picture' + id + '.png"/><pic:cNvPicPr/></pic:nvPicPr>'
    + '<pic:blipFill><a:blip r:embed="' + xe(rid) + '"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
    + '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext ' + ext + '/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>'
    + '</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>');
}

const BORDER = 'w:val="single" w:sz="4" w:space="0" w:color="A0A4AE"';

/** A table of rows {text, size} whose cells are the tab-separated pieces, over `width` twips. */
export function docxTable(rows, width) {
  const split = rows.map((row) => String(row.text).split('\t'));
  const cols = Math.max(1, ...split.map((pieces) => pieces.length));
  const colW = Math.floor(width / cols);
  const grid = '<w:tblGrid>' + ('<w:gridCol w:w="' + colW + '"/>').repeat(cols) + '</w:tblGrid>';
  const props = '<w:tblPr><w:tblW w:w="' + colW * cols + '" w:type="dxa"/><w:tblBorders>'
    + ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'].map((side) => '<w:' + side + ' ' + BORDER + '/>').join('')
    + '</w:tblBorders><w:tblLayout w:type="fixed"/>'
    + '<w:tblCellMar><w:left w:w="80" w:type="dxa"/><w:right w:w="80" w:type="dxa"/></w:tblCellMar></w:tblPr>';
  const body = rows.map((row, r) => '<w:tr>' + Array.from({ length: cols }, (_, c) => {
    const text = split[r][c] || '';
    const align = text && cellNumber(text) !== null ? '<w:jc w:val="right"/>' : '';
    return '<w:tc><w:tcPr><w:tcW w:w="' + colW + '" w:type="dxa"/></w:tcPr>'
      + paragraph(spacing(20, 20) + align, text ? docxRun(text, Math.min(row.size, BODY_MAX)) : '') + '</w:tc>';
  }).join('') + '</w:tr>').join('');
  return '<w:tbl>' + props + grid + body + '</w:tbl>';
}

// ---- Paragraphs from lines ------------------------------------------------------------------

/** The heading level of text at `size` against the body size: 1, 2 or 0 (body text). */
export function headingLevel(size, body) {
  if (size >= 1.6 * body) return 1;
  if (size >= 1.25 * body) return 2;
  return 0;
}

/** Whether a line continues the paragraph before it: neither tabbed, about the same size, right
 *  below it and starting near the same place. */
function continues(par, line) {
  if (par.tab || line.text.includes('\t')) return false;
  if (Math.abs(line.size - par.size) >= 0.15 * par.size) return false;
  if (line.top - par.bottom >= 0.75 * line.size) return false;
  if (line.top <= par.bottom - 0.6 * line.size) return false;
  return Math.abs(line.x0 - par.x0) < 4 * line.size;
}

/** Paragraph texts joined across a line break: a word hyphenated at the end of a Latin line is
 *  mended, anything else gets one space (Korean too). */
export function joinLineText(text, next) {
  if (/[A-Za-z]-$/.test(text) && /^[a-z]/.test(next)) return text.slice(0, -1) + next;
  return text + ' ' + next;
}

/** Paragraphs {text, size, x0, top, bottom, tab, level} of a page layout's lines. */
export function docxParagraphs(layout, body) {
  const out = [];
  for (const line of layout.lines) {
    const last = out[out.length - 1];
    if (last && continues(last, line)) {
      last.text = joinLineText(last.text, line.text);
      last.bottom = line.base + 0.3 * line.size;
      continue;
    }
    out.push({
      text: line.text, size: line.size, x0: line.x0, top: line.top, bottom: line.base + 0.3 * line.size,
      tab: line.text.includes('\t'), level: headingLevel(line.size, body),
    });
  }
  return out;
}

/** A page's paragraphs with its figures ({fig}) placed before the first paragraph whose top is
 *  at or below the figure's top (after all of them when none is). */
export function withFigures(paragraphs, figures) {
  const out = [...paragraphs];
  for (const fig of [...figures].sort((a, b) => a.y - b.y)) {
    const at = out.findIndex((p) => !p.fig && p.top >= fig.y);
    if (at < 0) out.push({ fig });
    else out.splice(at, 0, { fig });
  }
  return out;
}

// ---- The package ----------------------------------------------------------------------------

/** document.xml around a body: a section of W × H points with `margin` twips all round. */
export function documentXml(body, W, H, margin) {
  const w = Math.round(W * TWIPS);
  const h = Math.round(H * TWIPS);
  return XML_DECL + '<w:document xmlns:w="' + NS.w + '" xmlns:r="' + NS.r + '" xmlns:wp="' + NS.wp + '" xmlns:a="' + NS.a + '" xmlns:pic="' + NS.pic + '">'
    + '<w:body>' + body + '<w:sectPr><w:pgSz w:w="' + w + '" w:h="' + h + '"' + (W > H ? ' w:orient="landscape"' : '') + '/>'
    + '<w:pgMar w:top="' + margin + '" w:right="' + margin + '" w:bottom="' + margin + '" w:left="' + margin + '" w:header="360" w:footer="360" w:gutter="0"/>'
    + '</w:sectPr></w:body></w:document>';
}

function docxFiles(body, W, H, margin, media) {
  const files = {
    '[Content_Types].xml': typesXml([['/word/document.xml', DOCX_MAIN]]),
    '_rels/.rels': relsXml([['rId1', 'officeDocument', 'word/document.xml']]),
    'word/document.xml': documentXml(body, W, H, margin),
    'word/_rels/document.xml.rels': relsXml(media.map(([rid, name]) => [rid, 'image', 'media/' + name])),
  };
  for (const [, name, png] of media) files['word/media/' + name] = png;
  return files;
}

/** The "image" layout: pages [{W, H, png}] (the PNG a render at scale 2), each picture fitted
 *  into the first page less its margins, one per page. */
export function docxImagePackage(pages) {
  const [W, H] = pages[0] && pages[0].W > 0 && pages[0].H > 0 ? [pages[0].W, pages[0].H] : DEFAULT_PAGE;
  const media = [];
  const body = pages.map((page, n) => {
    const rid = 'rIdImg' + (n + 1);
    media.push([rid, 'page' + (n + 1) + '.png', page.png]);
    const fit = Math.min((W - 36) / page.W, (H - 36) / page.H);
    const pPr = (n ? '<w:pageBreakBefore/>' : '') + spacing(0, 0) + '<w:jc w:val="center"/>';
    return docxPicture(rid, n + 1, Math.round(page.W * fit * EMU), Math.round(page.H * fit * EMU), pPr);
  }).join('');
  return zipPackage(docxFiles(body, W, H, IMAGE_MARGIN, media));
}

/** The body XML of the "text" layout from pages [{lay, figs}] and the body size; pictures it
 *  refers to are added to `media` as [relationship id, file name, bytes]. */
export function docxTextBody(pages, body, textWidth, media) {
  const parts = [];
  let found = false;
  let k = 0;
  pages.forEach((page, n) => {
    if (n) parts.push('<w:p><w:r><w:br w:type="page"/></w:r></w:p>');
    const items = withFigures(docxParagraphs(page.lay, body), page.figs || []);
    for (let j = 0; j < items.length; j++) {
      const item = items[j];
      found = true;
      if (item.fig) {
        k += 1;
        const rid = 'rIdFig' + k;
        media.push([rid, 'figure' + k + '.png', item.fig.png]);
        const scale = Math.min(1, textWidth / TWIPS / item.fig.w);
        parts.push(docxPicture(rid, 1000 + k, Math.round(item.fig.w * scale * EMU), Math.round(item.fig.h * scale * EMU),
          spacing(120, 120) + '<w:jc w:val="center"/>'));
      } else if (item.tab) {
        const rows = [];
        while (j < items.length && items[j].tab && !items[j].fig) rows.push(items[j++]);
        j -= 1;
        parts.push(docxTable(rows, textWidth), paragraph(spacing(0, 120)));
      } else if (item.level) {
        parts.push(paragraph('<w:keepNext/>' + spacing(240, 120) + '<w:outlineLvl w:val="' + (item.level - 1) + '"/>',
          docxRun(item.text, item.size, true)));
      } else {
        parts.push(paragraph(spacing(0, 120), docxRun(item.text, Math.min(item.size, BODY_MAX))));
      }
    }
  });
  if (!found) return paragraph('', docxRun(EMPTY_NOTE, 11));
  return parts.join('');
}

/** The "text" layout: pages [{lay, figs}] (page content with the figures' PNGs); the section
 *  takes the first page's size. */
export function docxTextPackage(pages, body) {
  const first = pages[0] && pages[0].lay;
  const [W, H] = first && first.W > 0 && first.H > 0 ? [first.W, first.H] : DEFAULT_PAGE;
  // Pages narrower than their two margins still get a text column (half an inch) rather than a
  // negative width, which Word refuses.
  const textWidth = Math.max(MIN_TEXT_WIDTH, Math.round(W * TWIPS) - 2 * TEXT_MARGIN);
  const media = [];
  const xml = docxTextBody(pages, body, textWidth, media);
  return zipPackage(docxFiles(xml, W, H, TEXT_MARGIN, media));
}
