// SVG pages to vector PDF, read back: page sizes, the drawing operators the page contract
// promises, text placed and fitted where the SVG puts it, pictures shared across pages, the
// progress of a run, and hostile pages refused or drawn without their hostile parts.
import test from 'node:test';
import assert from 'node:assert/strict';
import { PDFDocument, PDFName, PDFDict } from 'pdf-lib';
import { svgPagesPdf } from '../../web/src/pdf/svg/index.js';
import { qpdfCheck, pdfInfo } from './document-context.mjs';
import {
  DEJAVU, dataUrl, fileFontHost, font, makePng, pageContents, pdfFonts, pdfText, pdfWords,
} from './svg-support.mjs';

const svg = (body, attrs = 'width="200" height="100"') => `<svg xmlns="http://www.w3.org/2000/svg" ${attrs}>${body}</svg>`;
const MONO = font(DEJAVU, 'DejaVuSansMono.ttf');
const monoHost = () => fileFontHost({ local: [MONO] });

async function onePage(body, opt = {}, attrs) {
  const bytes = await svgPagesPdf(1, () => svg(body, attrs), null, opt);
  return { bytes, content: (await pageContents(bytes))[0] };
}

test('page size is the SVG size in CSS pixels at 0.75 point each; the root viewBox moves nothing', async () => {
  const cases = [
    ['width="800" height="600"', [600, 450]],
    ['width="210mm" height="297mm"', [157.5, 222.75]], // units are not interpreted
    ['viewBox="0 0 400 300"', [300, 225]],
    ['width="400" viewBox="0 0 100 1000"', [300, 750]],
    ['', [446.25, 631.5]],
    ['width="0" height="-5"', [446.25, 631.5]],
  ];
  for (const [attrs, size] of cases) {
    const bytes = await svgPagesPdf(1, () => svg('', attrs), null, {});
    assert.deepEqual(pdfInfo(bytes).boxes[0].size, size, attrs);
  }
  const { content } = await onePage('<rect width="10" height="10"/>', {}, 'width="200" height="100" viewBox="50 50 100 50"');
  assert.match(content, /^0\.75 0 0 -0\.75 0 75 cm\n/);
  assert.match(content, /\n0 0 10 10 re\nf\n/);
  assert.equal(content.match(/ cm\n/g).length, 1, 'no transform besides the pixel space');
});

test('shapes become the PDF operators the contract names, numbers rounded to 3 decimals', async () => {
  const cases = [
    // A missing ry equals rx; the outline starts at (x + rx, y) and runs clockwise.
    ['<rect x="10" y="20" width="100" height="50" rx="10"/>', /q\n0 0 0 rg\n20 20 m\n100 20 l\n105\.523 20 110 24\.477 110 30 c\n110 60 l\n/],
    // rx past half the width is limited to it; ry keeps its own limit.
    ['<rect x="10" y="20" width="100" height="50" rx="80"/>', /\n60 20 m\n60 20 l\n[\d. ]+ 110 45 c\n/],
    ['<rect x="1.23456" y="-0.0001" width="1e-7" height="10" fill="#08f"/>', /\n0 0.533 1 rg\n1.235 0 0 10 re\nf\n/],
    ['<rect width="0" height="10" stroke="red"/><circle r="0" stroke="red"/>', /^[^]*cm\n$/],
    ['<line x1="1" y1="2" x2="3" y2="4" stroke="#f00" stroke-width="2" stroke-dasharray="4 -1 2" stroke-linecap="round" stroke-linejoin="bevel"/>',
      /\nq\n1 0 0 RG\n2 w\n\[4 2\] 0 d\n1 J\n2 j\n1 2 m\n3 4 l\nS\nQ/],
    ['<polygon points="0,0 10,0 5,8" fill="red" stroke="blue" fill-rule="evenodd"/>', /\n0 0 m\n10 0 l\n5 8 l\nh\nB\*\nQ/],
    ['<polyline points="0 0 10 0 5" fill="none" stroke="black" stroke-dasharray="0 0"/>', /\n\[\] 0 d\n[^]*\n0 0 m\n10 0 l\nS\n/],
    ['<path d="M0 0 Q10 0 10 10 T20 20 Z" fill="green"/>', /\n0 0.5 0 rg\n0 0 m\n6.667 0 10 3.333 10 10 c\n10 16.667 13.333 20 20 20 c\nh\nf\n/],
    ['<defs><linearGradient id="g"><stop stop-color="red"/><stop style="stop-color: blue"/></linearGradient></defs><rect width="5" height="5" fill="url(#g)"/>', /\n0\.5 0 0\.5 rg\n/],
    ['<linearGradient id="e"/><rect width="5" height="5" fill="url(#e)" stroke="black"/>', /\nq\n0 0 0 RG\n[^]*re\nS\n/],
    ['<rect width="5" height="5" fill="purple"/><rect width="5" height="5" fill="url(#nowhere) teal"/>', /0\.502 0 0\.502 rg[^]*0 0\.502 0\.502 rg/],
    ['<g fill="none"><rect width="5" height="5"/></g><rect width="5" height="5" fill="none" stroke="red" stroke-width="0"/>', /^[^]*cm\n$/],
    // Numbers no reader accepts are brought into range; transforms that are not finite draw nothing.
    ['<rect x="1e308" y="-1e308" width="1e308" height="1e308"/><rect width="1" height="1e999"/><path d="M0 0 L1e400 5"/><g transform="scale(1e999)"><rect width="1" height="1"/></g>',
      /\n1000000000 -1000000000 1000000000 1000000000 re\nf\nQ\nq\n0 0 0 rg\n0 0 m\n0 5 l\nf\nQ\n$/],
  ];
  for (const [body, want] of cases) {
    const { content } = await onePage(body);
    assert.match(content, want, body);
    assert.doesNotMatch(content, /-0[ \n]|NaN|Infinity/, body);
  }
});

test('transforms, clips, nested viewports and opacity go in as cm, W n and shared transparency states', async () => {
  const { bytes, content } = await onePage(`
    <clipPath id="c"><rect x="0" y="0" width="10" height="10" transform="translate(5,0)"/><text>ignored</text></clipPath>
    <g transform="translate(10 20) scale(2)" clip-path="url(#c)" opacity="0.5">
      <rect width="4" height="4" fill="blue" fill-opacity="0.5"/>
      <rect width="4" height="4" fill="red" opacity="0.5" stroke="black" stroke-opacity="0.4"/>
    </g>
    <svg x="100" y="10" width="50" height="20" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>
    <g transform="scale(0)"><rect width="4" height="4" fill="lime"/></g>
    <g clip-path="url(#missing)"><rect width="3" height="3" fill="yellow"/></g>`);
  assert.match(content, /\nq\n2 0 0 2 10 20 cm\n5 0 m\n15 0 l\n15 10 l\n5 10 l\nh\nW\nn\n/, 'the clip lies in the element space, its own transform applied to its points');
  assert.match(content, /\nq\n0 0 1 rg\n\/GS0 gs\n0 0 4 4 re\nf\nQ\n/);
  assert.match(content, /\nq\n1 0 0 rg\n0 0 0 RG\n[^]*\/GS1 gs\n0 0 4 4 re\nB\nQ\n/);
  assert.match(content, /\nq\n100 10 50 20 re\nW\nn\n2 0 0 2 115 10 cm\n/, 'meet, centred: the 10×10 viewBox is scaled by 2 and moved to the middle');
  assert.doesNotMatch(content, /0 1 0 rg/, 'a flattening transform draws nothing');
  assert.match(content, /1 1 0 rg\n0 0 3 3 re/, 'an unresolvable clip clips nothing');
  const doc = await PDFDocument.load(bytes);
  const states = doc.getPages()[0].node.Resources().lookup(PDFName.of('ExtGState'), PDFDict);
  const alphas = (name) => {
    const gs = states.lookup(PDFName.of(name), PDFDict);
    return [gs.get(PDFName.of('ca')).asNumber(), gs.get(PDFName.of('CA')).asNumber()];
  };
  assert.deepEqual(alphas('GS0'), [0.25, 1]);
  assert.deepEqual(alphas('GS1'), [0.25, 0.1]); // 0.4 × 0.5 × 0.5
  qpdfCheck(bytes);
});

test('text is real text: chosen font, size, anchor, slant and textLength fitting', async () => {
  // DejaVu Sans Mono: every character is 1233/2048 em wide, so five at 10 px are 30.1025 px.
  const nat = (5 * 1233 / 2048) * 10;
  const cases = [
    ['x="20" y="30"', /\/HF0 10 Tf\n0 Tr\n100 Tz\n0 Tc\n1 0 0 -1 20 30 Tm\n<[0-9A-F]+> Tj\n/],
    ['x="20 40" y="30" textLength="40"', /\n100 Tz\n2\.474 Tc\n1 0 0 -1 20 30 Tm\n/],
    ['x="20" y="30" textLength="25"', /\n83\.0(49|5) Tz\n0 Tc\n/], // spacing −1.28 is tighter than −0.6
    ['x="20" y="30" textLength="25" lengthAdjust="spacingAndGlyphs"', /\n83\.0(49|5) Tz\n0 Tc\n/],
    [`x="20" y="30" textLength="${(nat + 0.005).toFixed(4)}"`, /\n100 Tz\n0 Tc\n/],
    ['x="100" y="30" text-anchor="end" textLength="40"', /\n1 0 0 -1 60 30 Tm\n/],
    ['x="100" y="30" text-anchor="middle"', new RegExp(`\\n1 0 0 -1 ${Math.round((100 - nat / 2) * 1000) / 1000} 30 Tm\\n`)],
    ['x="20" y="30" font-style="oblique"', /\n1 0 0\.2 -1 20 30 Tm\n/],
    ['x="20" y="30" font-weight="700"', /\nq\n0 0 0 rg\n0 0 0 RG\n0\.3 w\nBT\n\/HF0 10 Tf\n2 Tr\n/], // bold drawn by stroking
    ['x="20" y="30" fill="none" stroke="red" stroke-width="0.5"', /\nq\n1 0 0 RG\n0\.5 w\nBT\n\/HF0 10 Tf\n1 Tr\n/],
    ['x="20" y="30" fill="none"', /\n3 Tr\n/],
    ['x="20" y="30" font-weight="bold" fill-opacity="0.5"', /\n0\.3 w\n\/GS0 gs\nBT\n/],
  ];
  for (const [attrs, want] of cases) {
    const { content } = await onePage(`<text ${attrs} font-family="DejaVu Sans Mono" font-size="10">Hello</text>`, { host: monoHost() });
    assert.match(content, want, attrs);
  }
  // The synthetic bold outline is as translucent as its fill.
  const { bytes } = await onePage('<text x="1" y="9" font-weight="bold" fill-opacity="0.5" font-family="DejaVu Sans Mono">Hi</text>', { host: monoHost() });
  const doc = await PDFDocument.load(bytes);
  const gs0 = doc.getPages()[0].node.Resources().lookup(PDFName.of('ExtGState'), PDFDict).lookup(PDFName.of('GS0'), PDFDict);
  assert.equal(gs0.get(PDFName.of('CA')).asNumber(), 0.5);
});

test('text lands where the SVG puts it, is searchable, and its fonts are embedded and hollow', async () => {
  const host = fileFontHost({ local: [MONO, font('/usr/share/fonts/truetype/nanum', 'NanumGothic.ttf')] });
  const pages = [
    svg('<text x="40" y="60" font-size="20" font-family="DejaVu Sans Mono">Left</text>'
      + '<text x="360" y="60" font-size="20" text-anchor="end" font-family="DejaVu Sans Mono">Right</text>'
      + '<text x="200" y="150" font-size="30" text-anchor="middle" font-family="NanumGothic">  가운데   정렬 </text>', 'width="400" height="200"'),
    svg('<g font-family="나눔고딕" font-size="16"><text x="10" y="50">둘째 <tspan x="300">쪽</tspan></text></g>', 'width="400" height="200"'),
  ];
  const bytes = await svgPagesPdf(2, (p) => pages[p], null, { host });
  qpdfCheck(bytes);
  const words = pdfWords(bytes, 1);
  const at = (w) => words.find((x) => x.word === w);
  assert.ok(Math.abs(at('Left').xMin - 30) < 0.5, 'starts at x × 0.75');
  assert.ok(Math.abs(at('Right').xMax - 270) < 0.5, 'an end anchor ends at x');
  const middle = (at('가운데').xMin + at('정렬').xMax) / 2;
  assert.ok(Math.abs(middle - 150) < 4, `a middle anchor centres the run (${middle})`);
  for (const [w, baseline, size] of [['Left', 45, 15], ['가운데', 112.5, 22.5]]) {
    assert.ok(at(w).yMax > baseline - 0.1 && at(w).yMax < baseline + size * 0.35, `${w} sits on its baseline`);
    assert.ok(at(w).yMin < baseline - size * 0.6, `${w} rises above its baseline`);
  }
  assert.match(pdfText(bytes), /둘째 쪽/, 'tspan text joins its text element');

  const fonts = pdfFonts(bytes);
  assert.equal(fonts.length, 2);
  for (const f of fonts) assert.ok(f.embedded && f.unicode, `${f.name} embedded with a map back to Unicode`);
  assert.ok(bytes.length < 200000, `fonts grow the file by the glyphs used (${bytes.length} bytes)`);
  // Widths and the map back to Unicode list the glyphs written, not the fonts' thousands.
  const doc = await PDFDocument.load(bytes);
  const widths = doc.context.enumerateIndirectObjects()
    .filter(([, o]) => o instanceof PDFDict && o.get(PDFName.of('Subtype'))?.toString() === '/CIDFontType2')
    .map(([, o]) => o.lookup(PDFName.of('W')).asArray().filter((e) => e.asArray).reduce((n, run) => n + run.size(), 0));
  assert.deepEqual(widths.sort((a, b) => a - b), [9, 10], 'glyph 0 and the distinct characters of each font');
  assert.deepEqual(svgPagesPdf.last, { embedded: ['DejaVu Sans Mono', 'NanumGothic', '나눔고딕'], substituted: [], missing: 0, localFonts: true });
});

test('a picture used on ten pages is embedded once and shared; only data URLs are drawn', async () => {
  const png = dataUrl('image/png', makePng(3, 2, () => [0, 128, 255, 255]));
  const page = svg(`<image x="10" y="10" width="30" height="20" href="${png}"/>`
    + '<image x="0" y="0" width="10" height="10" href="/etc/hosts"/>'
    + '<image x="0" y="0" width="10" height="10" href="https://example.com/a.png"/>'
    + `<image x="0" y="0" width="0" height="10" href="${png}"/>`);
  const fetched = [];
  const realFetch = globalThis.fetch;
  globalThis.fetch = async (url) => { fetched.push(url); throw new Error('no fetching'); };
  try {
    const bytes = await svgPagesPdf(10, () => page, null, {});
    const doc = await PDFDocument.load(bytes);
    const images = doc.context.enumerateIndirectObjects()
      .filter(([, obj]) => obj.dict?.get(PDFName.of('Subtype'))?.toString() === '/Image');
    assert.equal(images.length, 1);
    const contents = await pageContents(bytes);
    for (const [k, p] of doc.getPages().entries()) {
      const xobjects = p.node.Resources().lookup(PDFName.of('XObject'), PDFDict);
      assert.ok(xobjects.get(PDFName.of('HIm0')), `page ${k + 1} has the picture`);
      assert.equal(contents[k].match(/ Do\n/g).length, 1, 'paths and web addresses are not drawn');
      assert.match(contents[k], /\nq\n30 0 0 -20 10 30 cm\n\/HIm0 Do\nQ/);
    }
    qpdfCheck(bytes);
  } finally {
    globalThis.fetch = realFetch;
  }
  assert.deepEqual(fetched, []);
});

test('pages are read one after another, with progress told before each', async () => {
  const events = [];
  let reading = 0;
  const getSvg = async (p) => {
    reading++;
    events.push(`read ${p} (${reading} at once)`);
    await new Promise((r) => setTimeout(r, 5));
    reading--;
    return svg(`<text x="1" y="10">${p}</text>`);
  };
  const host = { toast: (t) => events.push(t) };
  await svgPagesPdf(2, getSvg, (p, n) => events.push(`page ${p}/${n}`), { host });
  await svgPagesPdf(1, getSvg, null, { host, printing: true });
  assert.deepEqual(events, [
    'Making the PDF — page 1 of 2…', 'page 0/2', 'read 0 (1 at once)',
    'Making the PDF — page 2 of 2…', 'page 1/2', 'read 1 (1 at once)',
    'Preparing to print — page 1 of 1…', 'read 0 (1 at once)',
  ]);
});

test('document information: title and producer from the caller, creator Tarvo', async () => {
  const bytes = await svgPagesPdf(1, () => svg(''), null, {}, { title: '보고서', producer: 'Tarvo (rhwp)' });
  const doc = await PDFDocument.load(bytes, { updateMetadata: false });
  assert.deepEqual([doc.getTitle(), doc.getProducer(), doc.getCreator()], ['보고서', 'Tarvo (rhwp)', 'Tarvo']);
});

test('a page that is no SVG picture fails the run; a hostile page is refused with its page number', async () => {
  const run = (pages) => svgPagesPdf(pages.length, (p) => pages[p], null, {});
  for (const bad of ['<html><body/></html>', '<svg><g></svg>', '', 'not xml at all']) {
    await assert.rejects(run([svg(''), bad]), { message: 'the editor returned no page picture' }, bad);
  }
  const deep = `<svg>${'<g>'.repeat(1e6)}${'</g>'.repeat(1e6)}</svg>`;
  await assert.rejects(run([svg(''), deep]), { message: 'page 2: the page picture nests elements more than 256 deep' });
  const bomb = '<!DOCTYPE svg [<!ENTITY a "x"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><svg><text>&b;</text></svg>';
  await assert.rejects(run([bomb]), /^Error: page 1: the page picture declares entities built from other entities/);
});

test('hostile parts of a page are drawn without: use cycles, scripts, foreign content, deep picture nesting', async () => {
  let picture = svg('<rect width="10" height="10" fill="#369"/>', 'width="10" height="10"');
  for (let k = 0; k < 11; k++) {
    picture = svg(`<rect width="10" height="10" fill="#369"/><image width="10" height="10" href="${dataUrl('image/svg+xml', Buffer.from(picture))}"/>`, 'width="10" height="10"');
  }
  const { bytes, content } = await onePage(`
    <script>fetch('/steal')</script>
    <g id="loop"><use href="#loop"/><use xlink:href="#loop"/></g>
    <foreignObject width="50" height="50"><div xmlns="http://www.w3.org/1999/xhtml">html</div></foreignObject>
    <rect width="5" height="5" fill="red" onload="alert(1)"/>
    <image width="10" height="10" href="${dataUrl('image/svg+xml', Buffer.from(picture))}"/>
    <image width="10" height="10" href="data:image/svg+xml;base64,!!!"/>
    <image width="10" height="10" href="data:image/svg+xml,%3Csvg%3E%3Cg%3E"/>`);
  assert.equal(content.match(/1 0 0 rg/g).length, 1);
  assert.equal(content.match(/0\.2 0\.4 0\.6 rg/g).length, 8, 'SVG pictures are drawn eight deep, no deeper');
  assert.doesNotMatch(pdfText(bytes), /html|steal/);
  qpdfCheck(bytes);

  // Pictures multiply elements; past the budget the page is refused rather than drawn for minutes.
  const flood = dataUrl('image/svg+xml', Buffer.from(svg('<g/>'.repeat(499990))));
  const images = Array.from({ length: 5 }, (_, k) => `<image width="10" height="10" x="${k}" href="${flood}"/>`).join('');
  await assert.rejects(svgPagesPdf(1, () => svg(images), null, {}), { message: 'page 1: its picture has more than 2000000 elements to draw' });
});

test('picture types PDF cannot carry are re-encoded as PNG by the page, or left out without it', async () => {
  const gif = dataUrl('image/gif', Buffer.from('GIF89a-not-really'));
  const body = `<image x="0" y="0" width="20" height="10" href="${gif}"/><image x="0" y="20" width="20" height="10" href="${gif}"/>`;
  const asked = [];
  const toPng = async (bytes, mime) => {
    asked.push([Buffer.from(bytes).toString('latin1'), mime]);
    return makePng(2, 1, () => [255, 0, 0, 255]);
  };
  const { content } = await onePage(body, { host: { toPng } });
  assert.deepEqual(asked, [['GIF89a-not-really', 'image/gif']], 'once per distinct picture');
  assert.equal(content.match(/\/HIm0 Do/g).length, 2);
  assert.doesNotMatch((await onePage(body)).content, / Do\n/);
  const failing = await onePage(body, { host: { toPng: async () => { throw new Error('undecodable'); } } });
  assert.doesNotMatch(failing.content, / Do\n/, 'a picture that fails to embed is not drawn');
});
