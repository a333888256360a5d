// Outside checks of Office packages the exports write: `unzip -t` on the package, `xmllint` on
// every XML part, and Debian's python-docx and openpyxl reading them as Word and Excel would.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { scratchDir } from '../scratch.mjs';

// Debian's Python, where python3-docx and python3-openpyxl are installed (a python3 earlier on
// the PATH may be another one).
export const PYTHON = '/usr/bin/python3';

/** Writes `bytes` as `name` in a fresh scratch folder, tests the zip and lints every XML part;
 *  answers {file, dir (the unpacked parts), parts (their names), cleanup (removes them now
 *  rather than when the tests end)}. */
export function checkPackage(bytes, name) {
  const dir = scratchDir('tarvo-ooxml-');
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  const tested = spawnSync('unzip', ['-t', file], { encoding: 'utf8' });
  if (tested.status !== 0) throw new Error('unzip -t: ' + tested.stdout + tested.stderr);
  const unpacked = path.join(dir, 'parts');
  execFileSync('unzip', ['-q', file, '-d', unpacked]);
  const parts = execFileSync('find', [unpacked, '-type', 'f'], { encoding: 'utf8' }).split('\n').filter(Boolean)
    .map((p) => path.relative(unpacked, p)).sort();
  for (const part of parts.filter((p) => /\.(xml|rels)$/.test(p))) {
    const lint = spawnSync('xmllint', ['--noout', path.join(unpacked, part)], { encoding: 'utf8' });
    if (lint.status !== 0) throw new Error('xmllint ' + part + ': ' + lint.stderr);
  }
  return { file, dir: unpacked, parts, cleanup: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

/** Runs a Python program with `file` as its argument and answers what it printed as JSON. */
export function python(program, file) {
  const out = execFileSync(PYTHON, ['-c', program, file], { encoding: 'utf8' });
  return JSON.parse(out);
}

// What python-docx reads of a Word file: paragraphs (text, bold runs, sizes, alignment,
// outline level), tables (cell texts and alignment), inline pictures (pixel sizes read from the
// image parts), the section.
export const READ_DOCX = `
import sys, json, docx
from docx.shared import Pt
d = docx.Document(sys.argv[1])
def para(p):
    ppr = p._p.pPr
    lvl = None
    if ppr is not None:
        o = ppr.find('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}outlineLvl')
        if o is not None: lvl = int(o.get('{http://schemas.openxmlformats.org/wordprocessingml/2006/main}val'))
    return {'text': p.text, 'bold': [bool(r.bold) for r in p.runs], 'sizes': [r.font.size.pt if r.font.size else None for r in p.runs],
            'align': str(p.alignment) if p.alignment is not None else None, 'outline': lvl,
            'keep': bool(p.paragraph_format.keep_with_next), 'pictures': len(p._p.xpath('.//pic:pic'))}
s = d.sections[0]
out = {'paragraphs': [para(p) for p in d.paragraphs],
       'tables': [[[{'text': c.text, 'align': str(c.paragraphs[0].alignment) if c.paragraphs[0].alignment is not None else None} for c in r.cells] for r in t.rows] for t in d.tables],
       'pictures': [{'cx': i.width, 'cy': i.height} for i in d.inline_shapes],
       'section': {'w': s.page_width, 'h': s.page_height, 'orient': str(s.orientation), 'margins': [s.top_margin, s.left_margin]}}
print(json.dumps(out))
`;

// What openpyxl reads of a workbook: per sheet, the cells with their values and types, the
// column widths and the picture anchors.
export const READ_XLSX = `
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None: cells[c.coordinate] = [c.value, c.data_type]
    images = []
    for img in ws._images:
        a = img.anchor
        images.append({'row': a._from.row, 'col': a._from.col, 'w': img.width, 'h': img.height})
    widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
    out.append({'name': ws.title, 'cells': cells, 'images': images, 'widths': widths})
print(json.dumps(out))
`;

/** Width and height of a PNG or JPEG as \`file\` reports them. */
export function pictureSize(file) {
  const said = execFileSync('file', ['-b', file], { encoding: 'utf8' });
  // The last "W x H" (a JPEG's density comes first).
  const m = [...said.matchAll(/(\d+)\s*x\s*(\d+)/g)].pop();
  return m ? [Number(m[1]), Number(m[2])] : null;
}
