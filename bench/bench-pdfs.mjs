// Generated inputs and outside timing shared by the benchmarks that compare with qpdf.
import crypto from 'node:crypto';
import fs from 'node:fs';
import { spawnSync } from 'node:child_process';
import fontkit from '@pdf-lib/fontkit';
import { PDFDocument, PDFName, StandardFonts, concatTransformationMatrix, degrees, drawObject, popGraphicsState, pushGraphicsState, rgb } from 'pdf-lib';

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

// Letter, A4, A5 landscape, a tall receipt and a wide banner, each turned in a cycle of rotations.
const SIZES = [[612, 792], [595.28, 841.89], [595.28, 419.53], [226, 900], [1200, 400]];
const ROTATIONS = [0, 90, 180, 270, 0, 0, 90];

/** A PDF of `count` pages of mixed sizes and rotations, 30 lines of text each. With `mark`, page 1
 *  carries a square of pure magenta that no window of the desktop shows otherwise (the start-up
 *  benchmark looks for it on the screen). */
export async function longPdf(count, { mark = false } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 0; i < count; i++) {
    const [w, h] = i === 0 && mark ? SIZES[1] : SIZES[i % SIZES.length];
    const page = doc.addPage([w, h]);
    if (!(i === 0 && mark)) page.setRotation(degrees(ROTATIONS[i % ROTATIONS.length]));
    page.drawRectangle({ x: 20, y: 20, width: w - 40, height: h - 40, borderColor: rgb(0.2, 0.3, 0.8), borderWidth: 2 });
    if (i === 0 && mark) page.drawRectangle({ x: 120, y: 300, width: 360, height: 360, color: rgb(1, 0, 1) });
    for (let line = 0; line < 30 && h - 60 - line * 14 > 30; line++) {
      page.drawText(`Page ${i + 1}, line ${line + 1}: the quick brown fox jumps over the lazy dog`, {
        x: 30, y: h - 60 - line * 14, size: 10, font, color: rgb(0.1, 0.1, 0.1),
      });
    }
  }
  return doc.save();
}

const DEJAVU = '/usr/share/fonts/truetype/dejavu/';
const WORDS = ('the of and a to in is was that for it with as his on be at by had not are but from or have an they which one you '
  + 'were her all she there would their we him been has when who will more no if out so said what up its about into than them can '
  + 'only other new some could time these two may then do first any my now such like our over man me even most made after also did '
  + 'many before must through back years where much your way well down should because each just those people how too little state '
  + 'good very make world still own see men work long get here between both life being under never day same another know while last '
  + 'might us great old year off come since against go came right used take three').split(' ');

/** A book of `count` A5 pages set in two embedded fonts (a serif body, a sans heading per chapter
 *  of 12 pages), 36 lines each, as a book typeset elsewhere comes. */
export async function bookPdf(count) {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const body = await doc.embedFont(fs.readFileSync(DEJAVU + 'DejaVuSerif.ttf'), { subset: true });
  const head = await doc.embedFont(fs.readFileSync(DEJAVU + 'DejaVuSans-Bold.ttf'), { subset: true });
  let seed = 7;
  const word = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return WORDS[seed % WORDS.length];
  };
  for (let i = 0; i < count; i++) {
    const page = doc.addPage([419.53, 595.28]);
    let y = 550;
    if (i % 12 === 0) {
      page.drawText(`Chapter ${i / 12 + 1}`, { x: 48, y, size: 20, font: head });
      y -= 40;
    }
    for (; y > 50; y -= 13.5) {
      let line = '';
      while (line.length < 62) line += word() + ' ';
      page.drawText(line.trim(), { x: 48, y, size: 9.5, font: body });
    }
    page.drawText(String(i + 1), { x: 205, y: 28, size: 8, font: body });
  }
  return doc.save();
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
