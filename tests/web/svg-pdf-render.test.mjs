// What a user sees: each row of the SVG page contract converted to PDF and rendered by pdftoppm,
// beside rsvg-convert's PDF of the same page rendered the same way, within a pixel tolerance.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { svgPagesPdf } from '../../web/src/pdf/svg/index.js';
import { qpdfCheck } from './document-context.mjs';
import { scratchDir } from '../scratch.mjs';
import { BANDS_PNG, contractPages } from './svg-contract-pages.mjs';
import {
  fileFontHost, hasRsvg, inkShare, makeJpeg, pixelDifference, renderPdf, renderPdfBytes,
} from './svg-support.mjs';

// Share of pixels allowed to differ: anti-aliasing of edges for vectors; renderers smooth
// enlarged pictures and hint glyphs each in their own way.
const TOLERANCE = { vector: 0.005, picture: 0.05, text: 0.02 };

const kindOf = (row) => (row.fonts ? 'text' : /picture/i.test(row.name) ? 'picture' : 'vector');

test('every contract row looks as rsvg-convert draws it', { skip: !hasRsvg() && 'rsvg-convert is not installed' }, async () => {
  const dir = scratchDir('tarvo-svg-render-');
  const rows = contractPages({ jpeg: await makeJpeg(BANDS_PNG, 40, 20) });
  for (const [k, row] of rows.entries()) {
    const bytes = await svgPagesPdf(1, () => row.svg, null, { host: fileFontHost({ local: row.fonts || [] }) });
    qpdfCheck(bytes);
    const ours = renderPdfBytes(bytes);
    const svgFile = path.join(dir, `${k}.svg`);
    fs.writeFileSync(svgFile, row.reference || row.svg);
    execFileSync('rsvg-convert', ['-f', 'pdf', '-o', path.join(dir, `${k}.pdf`), svgFile]);
    const theirs = renderPdf(path.join(dir, `${k}.pdf`));
    assert.ok(inkShare(ours) > 0.02, `${row.name}: something is drawn`);
    const diff = pixelDifference(ours, theirs);
    assert.ok(diff <= TOLERANCE[kindOf(row)], `${row.name}: ${(diff * 100).toFixed(2)}% of pixels differ`);
  }
});
