// The Excel workbook (.xlsx) of the export: rows from the page lines, columns from where table
// cells overlap, numbers as numeric cells, figures as pictures anchored at their row; one sheet
// per page or all pages in one. Pure: page material in, package bytes out.
import { EMU, NS, XML_DECL, relsXml, typesXml, xe, zipPackage } from './ooxml.js';

export const XLSX_TYPES = {
  workbook: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml',
  styles: 'application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml',
  sheet: 'application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml',
  drawing: 'application/vnd.openxmlformats-officedocument.drawing+xml',
};
// The default row height in points: a picture keeps this many points of rows free per row.
export const ROW_HEIGHT = 15;
// Table cells whose x-ranges leave at most this gap (points) share a column.
export const COLUMN_SLACK = 2;
// A spreadsheet keeps 15 significant digits; a longer digit string is an identifier.
export const MAX_DIGITS = 15;
const CURRENCY = /[$€£¥₩]/g;

// ---- Numbers and column names -------------------------------------------------------------

/**
 * The number a cell text reads as, or null when it stays text: at most 18 characters, no leading
 * zero before a digit (codes and telephone numbers), currency signs dropped, parentheses for a
 * negative amount, a sign, digits grouped by three when commas or spaces group them, an
 * optional fraction, and no more than MAX_DIGITS significant digits so that no digit is lost.
 */
export function cellNumber(text) {
  const raw = String(text);
  if (raw.length > 18 || /^0\d/.test(raw)) return null;
  let t = raw.replace(CURRENCY, ' ').trim();
  let negative = false;
  const paren = /^\(\s*(.*?)\s*\)$/.exec(t);
  if (paren) {
    negative = true;
    t = paren[1];
  }
  // Spaces that stand between two digits group them; any other space goes.
  t = t.replace(/(\d)\s+(?=\d)/g, '$1,').replace(/\s+/g, '');
  const m = /^([+-]?)(\d{1,3}(?:,\d{3})+|\d+)(?:\.(\d+))?$/.exec(t);
  if (!m) return null;
  const digits = (m[2].replace(/,/g, '') + (m[3] || '')).replace(/^0+/, '');
  if (digits.length > MAX_DIGITS) return null;
  const value = Number(m[1] + m[2].replace(/,/g, '') + (m[3] ? '.' + m[3] : ''));
  if (!Number.isFinite(value)) return null;
  return negative ? -value : value;
}

/** A zero-based column index as spreadsheet letters: A … Z, AA, AB … */
export function colName(index) {
  let name = '';
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  return name;
}

// ---- Rows and columns ---------------------------------------------------------------------

/** The last column whose start is at most x + COLUMN_SLACK (0 when none). */
function columnFrom(cols, x) {
  let at = 0;
  cols.forEach(([start], k) => {
    if (start <= x + COLUMN_SLACK) at = k;
  });
  return at;
}

/** The column a table cell overlaps most (by the distance of the centres when it overlaps
 *  none); the first on a tie. */
function columnOverlapping(cols, cell) {
  let best = 0;
  let score = -Infinity;
  cols.forEach(([start, end], k) => {
    const overlap = Math.min(end, cell.x1) - Math.max(start, cell.x0);
    const s = overlap > 0 ? overlap : -Math.abs((start + end) / 2 - (cell.x0 + cell.x1) / 2);
    if (s > score) {
      score = s;
      best = k;
    }
  });
  return best;
}

/** Rows {top, size, vals} of a page layout, vals by column; the layout's columns are kept on it
 *  as `cols` ([start, end] x-ranges). */
export function layoutRows(layout) {
  const cells = layout.lines.flatMap((line) => line.cells).sort((a, b) => (a.top - b.top) || (a.x0 - b.x0));
  const rows = [];
  for (const cell of cells) {
    const last = rows[rows.length - 1];
    if (last && Math.abs(cell.top - last.top) < 0.5 * cell.size) last.cells.push(cell);
    else rows.push({ top: cell.top, size: cell.size, cells: [cell] });
  }
  for (const row of rows) row.cells.sort((a, b) => a.x0 - b.x0);
  const ranges = rows.filter((row) => row.cells.length > 1).flatMap((row) => row.cells.map((c) => [c.x0, c.x1]))
    .sort((a, b) => a[0] - b[0]);
  const cols = [];
  for (const [start, end] of ranges) {
    const cur = cols[cols.length - 1];
    if (cur && start <= cur[1] + COLUMN_SLACK) cur[1] = Math.max(cur[1], end);
    else cols.push([start, end]);
  }
  if (!cols.length) cols.push([0, layout.W || 0]);
  layout.cols = cols;
  return rows.map((row) => {
    const vals = [];
    for (const cell of row.cells) {
      const col = row.cells.length === 1 ? columnFrom(cols, cell.x0) : columnOverlapping(cols, cell);
      vals[col] = vals[col] ? vals[col] + ' ' + cell.text : cell.text;
    }
    return { top: row.top, size: row.size, vals };
  });
}

/** A page's rows with its figures ({fig, col}) at their tops, the rows a picture covers kept
 *  empty, and an empty row where the page leaves a visible gap. Empty rows are null. */
export function pageRows(layout, figures = []) {
  const rows = layoutRows(layout);
  const items = [...rows.map((row) => ({ top: row.top, row })), ...figures.map((fig) => ({ top: fig.y, fig }))]
    .sort((a, b) => (a.top - b.top) || ((a.fig ? 1 : 0) - (b.fig ? 1 : 0)));
  const out = [];
  let prevTop = null;
  let prevSize = 0;
  for (const item of items) {
    if (item.fig) {
      out.push({ fig: item.fig, col: columnFrom(layout.cols, item.fig.x) });
      for (let k = Math.ceil(item.fig.h / ROW_HEIGHT); k > 0; k--) out.push(null);
      prevTop = item.fig.y + item.fig.h;
      continue;
    }
    const { row } = item;
    if (prevTop !== null && row.top - prevTop > 2.2 * Math.max(row.size, prevSize)) out.push(null);
    out.push(row);
    prevTop = row.top;
    prevSize = row.size;
  }
  return out;
}

// ---- Parts ----------------------------------------------------------------------------------

/** The worksheet of `rows`: {anchors, xml}; anchors {row, col, fig} are zero-based. */
export function sheetXml(rows) {
  const anchors = [];
  const widths = [];
  const data = [];
  rows.forEach((row, k) => {
    if (!row) return;
    if (row.fig) {
      anchors.push({ row: k, col: row.col, fig: row.fig });
      return;
    }
    const cells = [];
    row.vals.forEach((text, col) => {
      if (!text) return;
      const ref = colName(col) + (k + 1);
      const value = cellNumber(text);
      if (value !== null) cells.push('<c r="' + ref + '"><v>' + value + '</v></c>');
      else cells.push('<c r="' + ref + '" t="inlineStr"><is><t xml:space="preserve">' + xe(text) + '</t></is></c>');
      widths[col] = Math.max(widths[col] || 0, Math.min(60, [...text].length));
    });
    if (cells.length) data.push('<row r="' + (k + 1) + '">' + cells.join('') + '</row>');
  });
  const cols = widths.map((w, col) => (w === undefined ? '' : '<col min="' + (col + 1) + '" max="' + (col + 1) + '" width="' + Math.max(8, w + 2) + '" customWidth="1"/>')).join('');
  const xml = XML_DECL + '<worksheet xmlns="' + NS.s + '" xmlns:r="' + NS.r + '">'
    + (cols ? '<cols>' + cols + '</cols>' : '') + '<sheetData>' + data.join('') + '</sheetData>'
    + (anchors.length ? '<drawing r:id="rId1"/>' : '') + '</worksheet>';
  return { anchors, xml };
}

/** The drawing part of a sheet's anchors: one picture per anchor, at its cell, at its size. */
export function drawingXml(anchors) {
  return XML_DECL + '<xdr:wsDr xmlns:xdr="' + NS.xdr + '" xmlns:a="' + NS.a + '" xmlns:r="' + NS.r + '">'
    + anchors.map((anchor, k) => {
      const ext = 'cx="' + Math.round(anchor.fig.w * EMU) + '" cy="' + Math.round(anchor.fig.h * EMU) + '"';
      return '<xdr:oneCellAnchor><xdr:from><xdr:col>' + anchor.col + '</xdr:col><xdr:colOff>0</xdr:colOff>'
        + '<xdr:row>' + anchor.row + '</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext ' + ext + '/>'
        + '<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="' + (k + 2) + '" name="Picture ' + (k + 1) + '"/>'
        + '<xdr:cNvPicPr><a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr>'
        + '<xdr:blipFill><a:blip r:embed="rId' + (k + 1) + '"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
        + '<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext ' + ext + '/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr>'
        + '</xdr:pic><xdr:clientData/></xdr:oneCellAnchor>';
    }).join('') + '</xdr:wsDr>';
}

export const STYLES_XML = XML_DECL + '<styleSheet xmlns="' + NS.s + '">'
  + '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
  + '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
  + '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
  + '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
  + '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>'
  + '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
  + '</styleSheet>';

/** The sheets [{name, rows}] of pages [{lay, figs, number}] in the chosen layout. */
export function xlsxSheets(pages, layout) {
  if (layout === 'one') {
    const rows = [];
    pages.forEach((page, n) => {
      if (n) rows.push(null, null);
      rows.push(...pageRows(page.lay, page.figs));
    });
    return [{ name: 'All pages', rows }];
  }
  return pages.map((page) => ({ name: 'Page ' + page.number, rows: pageRows(page.lay, page.figs) }));
}

/** The workbook package of pages [{lay, figs, number}] ("sheets" or "one"). */
export function xlsxPackage(pages, layout) {
  const sheets = xlsxSheets(pages, layout);
  const files = {};
  const overrides = [['/xl/workbook.xml', XLSX_TYPES.workbook], ['/xl/styles.xml', XLSX_TYPES.styles]];
  let image = 0;
  sheets.forEach((sheet, n) => {
    const k = n + 1;
    const { anchors, xml } = sheetXml(sheet.rows);
    files['xl/worksheets/sheet' + k + '.xml'] = xml;
    overrides.push(['/xl/worksheets/sheet' + k + '.xml', XLSX_TYPES.sheet]);
    if (!anchors.length) return;
    files['xl/worksheets/_rels/sheet' + k + '.xml.rels'] = relsXml([['rId1', 'drawing', '../drawings/drawing' + k + '.xml']]);
    files['xl/drawings/drawing' + k + '.xml'] = drawingXml(anchors);
    files['xl/drawings/_rels/drawing' + k + '.xml.rels'] = relsXml(anchors.map((anchor, j) => {
      image += 1;
      files['xl/media/image' + image + '.png'] = anchor.fig.png;
      return ['rId' + (j + 1), 'image', '../media/image' + image + '.png'];
    }));
    overrides.push(['/xl/drawings/drawing' + k + '.xml', XLSX_TYPES.drawing]);
  });
  files['xl/workbook.xml'] = XML_DECL + '<workbook xmlns="' + NS.s + '" xmlns:r="' + NS.r + '"><sheets>'
    + sheets.map((sheet, n) => '<sheet name="' + xe(sheet.name) + '" sheetId="' + (n + 1) + '" r:id="rId' + (n + 1) + '"/>').join('')
    + '</sheets></workbook>';
  files['xl/styles.xml'] = STYLES_XML;
  files['xl/_rels/workbook.xml.rels'] = relsXml([
    ...sheets.map((_, n) => ['rId' + (n + 1), 'worksheet', 'worksheets/sheet' + (n + 1) + '.xml']),
    ['rId' + (sheets.length + 1), 'styles', 'styles.xml'],
  ]);
  files['_rels/.rels'] = relsXml([['rId1', 'officeDocument', 'xl/workbook.xml']]);
  files['[Content_Types].xml'] = typesXml(overrides);
  return zipPackage(files);
}
