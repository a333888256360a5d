// Generated inputs and outside timing shared by the benchmarks that compare with qpdf.
import crypto from 'node:crypto';
import fs from 'node:fs';
import { spawnSync } from 'node:child_process';
import { PDFDocument, PDFName, StandardFonts, concatTransformationMatrix, drawObject, popGraphicsState, pushGraphicsState } from 'pdf-lib';

export const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** A PDF of `count` A4 pages, each with 40 lines of text. */
export async function textPdf(count, file) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let k = 1; k <= count; k++) {
    const page = doc.addPage([595.28, 841.89]);
    for (let line = 0; line < 40; line++) {
      page.drawText(`Page ${k}, line ${line + 1}: the quick brown fox jumps over the lazy dog.`, { x: 50, y: 790 - line * 18, size: 11, font });
    }
  }
  fs.writeFileSync(file, await doc.save());
}

/** Pages each filled with one uncompressed RGB picture of random pixels (nothing shrinks it). */
export async function imagePdf(totalMB, pages, file) {
  const doc = await PDFDocument.create();
  const side = Math.floor(Math.sqrt((totalMB * 1e6) / pages / 3));
  for (let k = 0; k < pages; k++) {
    const pixels = crypto.randomBytes(side * side * 3);
    const ref = doc.context.register(doc.context.stream(pixels, {
      Type: 'XObject', Subtype: 'Image', Width: side, Height: side, ColorSpace: 'DeviceRGB', BitsPerComponent: 8,
    }));
    const page = doc.addPage([side * 0.5, side * 0.5]);
    page.node.setXObject(PDFName.of('Im0'), ref);
    page.pushOperators(pushGraphicsState(), concatTransformationMatrix(side * 0.5, 0, 0, side * 0.5, 0, 0), drawObject('Im0'), popGraphicsState());
  }
  fs.writeFileSync(file, await doc.save({ useObjectStreams: false }));
}

/** Wall time (s), peak resident memory (MB) and output of a command, from /usr/bin/time. */
export function timed(cmd, args) {
  const r = spawnSync('/usr/bin/time', ['-f', '__TIME__ %e %M', cmd, ...args], { encoding: 'utf8', maxBuffer: 1 << 26 });
  const m = /__TIME__ ([\d.]+) (\d+)/.exec(r.stderr || '');
  if (r.status !== 0 || !m) throw new Error(`${cmd} failed: ${r.stderr}`);
  return { seconds: Number(m[1]), peakMB: Number(m[2]) / 1024, stdout: r.stdout };
}

export function row(cells, widths) {
  return cells.map((c, k) => String(c).padStart(widths[k])).join('  ');
}

/**
 * The two roles of a benchmark script: started with `--run FILE OP` it is one measured run in a
 * process of its own and prints its result; otherwise it runs the whole comparison.
 */
export function runBenchmark(measureOnce, main) {
  if (process.argv[2] === '--run') {
    measureOnce(process.argv[3], process.argv[4]).then((r) => {
      process.stdout.write('\n__RESULT__' + JSON.stringify(r) + '\n');
      process.exit(0);
    }, (err) => {
      console.error(err);
      process.exit(1);
    });
  } else {
    main().catch((err) => {
      console.error(err);
      process.exit(1);
    });
  }
}

/** The result a `--run` child printed. */
export function childResult(stdout) {
  return JSON.parse(/__RESULT__(.*)/.exec(stdout)[1]);
}
