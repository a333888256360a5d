#!/usr/bin/env node
// SVG pages to PDF figures, run by hand: `node bench/svg-pdf.mjs`.
//
// 100 A4 pages of dense text (Latin and Korean lines in two installed fonts) and vector drawing
// (a ruled table, shapes, curves, translucent marks) are written as SVG files, then turned into
// one PDF by `svgPagesPdf` (in Node, each run its own process, fonts read from the installed
// files as the shell serves them) and by `rsvg-convert -f pdf` from the same files, in turn.
// Prints the median whole-process time and the output size of each, and the ratios.
// Environment: PAGES (default 100), RUNS (default 5).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { report } from './report.mjs';

const here = fileURLToPath(import.meta.url);
const PAGES = Number(process.env.PAGES || 100);
const RUNS = Number(process.env.RUNS || 5);
const FONTS = ['/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', '/usr/share/fonts/truetype/nanum/NanumGothic.ttf'];
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// ---- one measured run of ours (child process) -----------------------------------------------

async function convert(dir, out) {
  const { svgPagesPdf } = await import('../web/src/pdf/svg/index.js');
  const { fileFontHost } = await import('../tests/web/svg-support.mjs');
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.svg')).sort();
  const bytes = await svgPagesPdf(files.length, (p) => fs.readFileSync(path.join(dir, files[p]), 'utf8'), null,
    { host: fileFontHost({ local: FONTS }) }, { title: 'bench' });
  fs.writeFileSync(out, bytes);
}

// ---- the pages --------------------------------------------------------------------------------

/** A small deterministic generator, so every run converts the same pages. */
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const LATIN = 'the quick brown fox jumps over a lazy dog while seven wizards box quickly and vexing jocks hum'.split(' ');
const HANGUL = '가나다라마바사아자차카타파하 문서 변환 보고서 계획 결과 분석 회의 자료 검토 요청 사항 일정 예산 담당 부서 협조 바랍니다'.split(' ');

function pageSvg(p) {
  const rnd = random(p + 1);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const esc = (t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  const parts = [];
  // Dense text: 42 lines of about 80 characters, every third line Korean.
  for (let line = 0; line < 42; line++) {
    const korean = line % 3 === 2;
    const words = [];
    while (words.join(' ').length < (korean ? 40 : 80)) words.push(pick(korean ? HANGUL : LATIN));
    const family = korean ? 'NanumGothic' : 'DejaVu Sans';
    const weight = line % 7 === 0 ? ' font-weight="bold"' : '';
    parts.push(`<text x="60" y="${80 + line * 17}" font-family="${family}" font-size="12"${weight}>${esc(words.join(' '))}</text>`);
  }
  // A ruled table under the text.
  const top = 820;
  for (let r = 0; r <= 8; r++) parts.push(`<line x1="60" y1="${top + r * 25}" x2="734" y2="${top + r * 25}" stroke="#333" stroke-width="${r ? 0.5 : 1.5}"/>`);
  for (let c = 0; c <= 6; c++) parts.push(`<line x1="${60 + c * 112.33}" y1="${top}" x2="${60 + c * 112.33}" y2="${top + 200}" stroke="#333" stroke-width="0.5"/>`);
  // Shapes and curves, some translucent, some dashed, in groups with transforms.
  for (let k = 0; k < 60; k++) {
    const x = (60 + rnd() * 640).toFixed(2);
    const y = (60 + rnd() * 980).toFixed(2);
    const colour = `#${Math.floor(rnd() * 0xffffff).toString(16).padStart(6, '0')}`;
    const shape = k % 4 === 0 ? `<circle cx="${x}" cy="${y}" r="${(3 + rnd() * 20).toFixed(2)}" fill="${colour}" fill-opacity="0.3"/>`
      : k % 4 === 1 ? `<rect x="${x}" y="${y}" width="${(rnd() * 60).toFixed(2)}" height="${(rnd() * 30).toFixed(2)}" rx="4" fill="none" stroke="${colour}" stroke-dasharray="4 2"/>`
        : k % 4 === 2 ? `<path d="M${x} ${y} c 20 -30 40 30 60 0 s 40 -30 60 0 q 15 20 30 0 a 10 10 0 0 1 20 0" fill="none" stroke="${colour}" stroke-width="1.2"/>`
          : `<polygon points="${x},${y} ${+x + 20},${+y + 5} ${+x + 10},${+y + 25}" fill="${colour}"/>`;
    parts.push(k % 5 === 0 ? `<g transform="rotate(${(rnd() * 30).toFixed(1)} ${x} ${y})">${shape}</g>` : shape);
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" width="794" height="1123">${parts.join('')}</svg>`;
}

// ---- the comparison ---------------------------------------------------------------------------

function timed(cmd, args) {
  const start = process.hrtime.bigint();
  const r = spawnSync(cmd, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  if (r.status !== 0) throw new Error(`${cmd} failed: ${r.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarvo-svg-bench-'));
  try {
    const files = [];
    for (let p = 0; p < PAGES; p++) {
      const file = path.join(dir, `p${String(p).padStart(4, '0')}.svg`);
      fs.writeFileSync(file, pageSvg(p));
      files.push(file);
    }
    const ours = path.join(dir, 'ours.pdf');
    const theirs = path.join(dir, 'rsvg.pdf');
    const times = { ours: [], rsvg: [] };
    for (let run = 0; run < RUNS; run++) {
      times.ours.push(timed(process.execPath, [here, '--convert', dir, ours]));
      times.rsvg.push(timed('rsvg-convert', ['-f', 'pdf', '-o', theirs, ...files]));
    }
    const sizes = { ours: fs.statSync(ours).size, rsvg: fs.statSync(theirs).size };
    execFileSync('qpdf', ['--check', ours]);
    const t = { ours: median(times.ours), rsvg: median(times.rsvg) };
    console.log(`${PAGES} SVG pages of dense text and drawing to PDF (median of ${RUNS} runs, whole process)`);
    console.log(`  svgPagesPdf:      ${t.ours.toFixed(0)} ms, ${(sizes.ours / 1024).toFixed(0)} KiB`);
    console.log(`  rsvg-convert -f pdf: ${t.rsvg.toFixed(0)} ms, ${(sizes.rsvg / 1024).toFixed(0)} KiB`);
    console.log(`  ratio: time ${(t.ours / t.rsvg).toFixed(2)}, size ${(sizes.ours / sizes.rsvg).toFixed(2)}`);
    report({ what: `${PAGES} SVG pages of dense text and drawing to PDF (in Node)`, value: t.ours, unit: 'ms', outside: { tool: 'rsvg-convert -f pdf', value: t.rsvg } });
    report({ what: `${PAGES} SVG pages to PDF: file size`, value: sizes.ours / 1024, unit: 'KiB', outside: { tool: 'rsvg-convert -f pdf', value: sizes.rsvg / 1024 } });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[2] === '--convert') {
  convert(process.argv[3], process.argv[4]).catch((err) => {
    console.error(err);
    process.exit(1);
  });
} else {
  main();
}
