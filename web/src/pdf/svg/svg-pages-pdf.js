// `svgPagesPdf`: a run of standalone SVG pages (CSS pixels) as one vector PDF: shapes as PDF
// paths, text as real text in embedded fonts, pictures embedded once and shared. It is the one
// road by which HWP documents and office files become PDF.
import fontkit from '@pdf-lib/fontkit';
import { PDFContentStream, PDFDocument, PDFName } from 'pdf-lib';
import { hollowFont } from '../font-hollow.js';
import { writePdf } from '../pdf-io.js';
import { pdfNum } from './content.js';
import { createFontSet } from './font-set.js';
import { convertPage, svgPictureCache } from './page.js';
import { pictureCache } from './pictures.js';
import { textItemOps } from './text.js';
import { SvgRefused } from './xml.js';

const PX_TO_PT = 0.75;

/** Transparency states of a run by (fill alpha, stroke alpha), named GS0, GS1 … in order of first use. */
function alphaStates(context) {
  const byKey = new Map();
  const clamp = (v) => Math.min(1, Math.max(0, v));
  return {
    name(fillAlpha, strokeAlpha) {
      const fa = pdfNum(clamp(fillAlpha));
      const sa = pdfNum(clamp(strokeAlpha));
      const key = `${fa},${sa}`;
      if (!byKey.has(key)) {
        const ref = context.register(context.obj({ Type: 'ExtGState', ca: fa, CA: sa }));
        byKey.set(key, { name: `GS${byKey.size}`, ref });
      }
      return byKey.get(key).name;
    },
    all: () => [...byKey.values()],
  };
}

/** Each used font embedded once, hollowed to the glyphs drawn: font → {name, pdfFont, written}. */
async function embedUsedFonts(doc, fonts) {
  const out = new Map();
  for (const font of fonts.used()) {
    try {
      const pdfFont = await doc.embedFont(hollowFont(font.bytes, font.glyphs), { subset: false });
      out.set(font, { name: `HF${out.size}`, pdfFont, written: new Set(font.glyphs) });
    } catch {
      /* its texts are counted as missing below */
    }
  }
  return out;
}

/**
 * pdf-lib's whole-font embedding lists a width and a Unicode mapping for every glyph of the
 * font's character map: tens of thousands for a Korean font, most of the file's size and time.
 * Only the glyphs written matter, so the lists are limited to them, as pdf-lib's own subsetting
 * embedder does, while the font program stays whole (hollow).
 */
function limitGlyphLists({ pdfFont, written }, font) {
  const { embedder } = pdfFont;
  if (!embedder?.glyphCache || !embedder.font) return;
  embedder.glyphCache.populate = () => [...written].sort((a, b) => a - b)
    .map((id) => embedder.font.getGlyph(id, font.unicode.has(id) ? [font.unicode.get(id)] : []));
}

/** Glyph ids of the two-byte codes pdf-lib wrote for a text. */
function writtenGlyphs(codes, into) {
  const hex = codes.asString();
  for (let i = 0; i + 4 <= hex.length; i += 4) into.add(parseInt(hex.slice(i, i + 4), 16));
}

const drawnLength = (text) => [...text].filter((c) => c.codePointAt(0) > 32).length;

function pageOperators(parts, embedded, run) {
  const ops = [];
  for (const part of parts) {
    if (!part.textItem) { ops.push(part); continue; }
    const font = embedded.get(part.font);
    if (!font) { run.missing += drawnLength(part.text); continue; }
    const codes = font.pdfFont.encodeText(part.text);
    writtenGlyphs(codes, font.written);
    ops.push(...textItemOps(part, font.name, codes));
  }
  return ops;
}

function progressText(p, n, printing) {
  return `${printing ? 'Preparing to print — page ' : 'Making the PDF — page '}${p + 1} of ${n}…`;
}

/**
 * The PDF of n SVG pages. `getSvg(p)` gives (or resolves to) page p's SVG text; `onPage(p, n)`
 * is told before each page is read. Options: `useLocal` false keeps this computer's fonts out;
 * `printing` changes the progress text; `host` holds the page's services, all optional:
 * `fontParser()` (makes the font parser ready), `localFonts()` (the local font map or null),
 * `webFont(file)` (TrueType bytes of a stand-in web font), `toPng(bytes, mime)` (PNG bytes of
 * a picture type PDF cannot carry) and `toast(text)`.
 * `meta.title` and `meta.producer` go into the document information.
 * The report of the run is left in `svgPagesPdf.last`.
 */
export async function svgPagesPdf(n, getSvg, onPage, opt = {}, meta = {}) {
  const host = opt.host || {};
  const doc = await PDFDocument.create();
  if (host.fontParser) await host.fontParser(); // the page loads the font parser's script on first use
  doc.registerFontkit(fontkit);
  const useLocal = opt.useLocal !== false;
  const localFonts = useLocal && host.localFonts ? await host.localFonts() : null;
  const fonts = createFontSet({ localFonts, allowLocal: useLocal, webFont: host.webFont || null });
  const states = alphaStates(doc.context);
  const run = {
    fonts,
    pictures: pictureCache(doc, host.toPng || null),
    alphaState: states.name,
    svgPicture: svgPictureCache(),
    missing: 0,
  };

  const pages = [];
  for (let p = 0; p < n; p++) {
    if (host.toast) host.toast(progressText(p, n, opt.printing));
    if (onPage) onPage(p, n);
    const svg = await getSvg(p);
    try {
      pages.push(await convertPage(svg, run));
    } catch (err) {
      if (err instanceof SvgRefused) throw new SvgRefused(`page ${p + 1}: ${err.message}`);
      throw err;
    }
  }

  const embedded = await embedUsedFonts(doc, fonts);
  for (const page of pages) {
    const pdfPage = doc.addPage([page.w * PX_TO_PT, page.h * PX_TO_PT]);
    const stream = PDFContentStream.of(doc.context.obj({}), pageOperators(page.parts, embedded, run), true);
    pdfPage.node.set(PDFName.of('Contents'), doc.context.register(stream));
    // Every page gets the run's full set of resources.
    for (const { name, pdfFont } of embedded.values()) pdfPage.node.setFontDictionary(PDFName.of(name), pdfFont.ref);
    for (const { name, ref } of states.all()) pdfPage.node.setExtGState(PDFName.of(name), ref);
    for (const { name, ref } of run.pictures.all()) pdfPage.node.setXObject(PDFName.of(name), ref);
  }

  for (const [font, entry] of embedded) limitGlyphLists(entry, font);
  if (meta.title) doc.setTitle(String(meta.title));
  doc.setProducer(String(meta.producer || 'Tarvo'));
  doc.setCreator('Tarvo');
  svgPagesPdf.last = { ...fonts.report(), missing: run.missing, localFonts: !!localFonts };
  return writePdf(doc);
}
svgPagesPdf.last = null;
