// Fonts of SVG pages to PDF: the installed family that has every glyph, Korean names found by
// their English ones, collections, the embedding licence, the editor's web fonts standing in
// (present or not), symbols, outlines, the missing count and the sentence that reports it all.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { localFontsRequester, svgFontNote, svgPagesPdf, webFontLoader } from '../../web/src/pdf/svg/index.js';
import { hollowFont } from '../../web/src/pdf/font-hollow.js';
import { qpdfCheck } from './document-context.mjs';
import { scratchDir } from '../scratch.mjs';
import { root } from './page-context.mjs';
import {
  DEBIAN_WEB_FONTS, DEJAVU, NANUM, fileFontHost, font, fontDescriptors, makeCollection, pageContents,
  pdfFonts, pdfText, withFsType,
} from './svg-support.mjs';

const require = createRequire(import.meta.url);
const fontkit = require('@pdf-lib/fontkit');
const MONO = font(DEJAVU, 'DejaVuSansMono.ttf');
const MONO_BOLD = font(DEJAVU, 'DejaVuSansMono-Bold.ttf');
const GOTHIC = font(NANUM, 'NanumGothic.ttf');
const MYEONGJO = font(NANUM, 'NanumMyeongjo.ttf');
const NIMBUS_CFF = '/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf';
const D2CODING_TTC = '/usr/share/fonts/truetype/naver-d2coding/D2Coding-Ver1.3.2-20180524-all.ttc';

const page = (texts) => `<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">${texts.map(
  ([family, text, extra = ''], k) => `<text x="10" y="${30 + 30 * k}" font-family="${family}" ${extra}>${text}</text>`,
).join('')}</svg>`;

/** Converts one page of texts; answers the PDF's fonts (names without the suffix), text, content and report. */
async function convert(texts, host, opt = {}) {
  const bytes = await svgPagesPdf(1, () => page(texts), null, { host, ...opt });
  qpdfCheck(bytes);
  const fonts = pdfFonts(bytes);
  for (const f of fonts) assert.ok(f.embedded, `${f.name} is embedded`);
  return {
    bytes,
    fonts: fonts.map((f) => f.name.replace(/-\d+$/, '')),
    text: pdfText(bytes),
    content: (await pageContents(bytes))[0],
    report: svgPagesPdf.last,
  };
}

/** A descriptor of an installed face whose bytes come from `bytes`. */
const installed = (family, bytes, { style = 'Regular', postscriptName = family.replace(/\s/g, '') } = {}) => ({
  family, fullName: style === 'Regular' ? family : `${family} ${style}`, postscriptName, style,
  blob: async () => new Blob([bytes]),
});

test('the first installed family of the list that has every glyph is embedded, else the stand-in', async () => {
  const hcrBatang = installed('HCR Batang', fs.readFileSync(MYEONGJO));
  const cases = [
    // [installed, font-family, text, fonts in the PDF, embedded, substituted]
    [[MONO, GOTHIC], 'Missing, DejaVu Sans Mono, NanumGothic', 'Abc', ['DejaVuSansMono'], ['DejaVu Sans Mono'], []],
    [[MONO, GOTHIC], 'Missing, DejaVu Sans Mono, NanumGothic', '한글', ['NanumGothic'], ['NanumGothic'], []],
    [[GOTHIC], '나눔고딕', '가', ['NanumGothic'], ['나눔고딕'], []], // the font's own Korean family name
    [[hcrBatang], '함초롬바탕', '바탕', ['NanumMyeongjo'], ['함초롬바탕'], []], // found by its English name
    [[], '함초롬바탕', '바탕', ['NanumMyeongjo'], [], ['함초롬바탕 → 나눔명조']],
    [[], "'Times New Roman', serif", 'Serif', ['NanumMyeongjo'], [], ['Times New Roman → 나눔명조']],
    [[], 'Noto Sans Serif', 'x', ['NanumGothic'], [], ['Noto Sans Serif → 나눔고딕']], // "sans" is never serif
    [[MONO], 'monospace', 'code', ['NanumGothic'], [], ['monospace → 나눔고딕']], // generic names are not looked up
    [[], '', 'plain', ['NanumGothic'], [], []],
  ];
  for (const [local, family, text, fonts, embedded, substituted] of cases) {
    const r = await convert([[family, text]], fileFontHost({ local }));
    assert.deepEqual(r.fonts, fonts, `${family}: ${text}`);
    assert.deepEqual([r.report.embedded, r.report.substituted], [embedded, substituted], `${family}: ${text}`);
    assert.match(r.text, new RegExp(text));
  }
});

test('a bold face is chosen when installed; a regular one is drawn bold by stroking', async () => {
  // The font list calls ExtraLight "Regular" too: the plain face of the family is the one drawn.
  const extraLight = installed('DejaVu Sans', fs.readFileSync(MONO), { postscriptName: 'DejaVuSans-ExtraLight' });
  const plain = installed('DejaVu Sans', fs.readFileSync(font(DEJAVU, 'DejaVuSans.ttf')), { postscriptName: 'DejaVuSans' });
  const light = await convert([['DejaVu Sans', 'Plain']], fileFontHost({ local: [extraLight, plain] }));
  assert.deepEqual(light.fonts, ['DejaVuSans']);
  const both = await convert([['DejaVu Sans Mono', 'Bold', 'font-weight="bold"']], fileFontHost({ local: [MONO, MONO_BOLD] }));
  assert.deepEqual(both.fonts, ['DejaVuSansMono-Bold']);
  assert.match(both.content, /\n0 Tr\n/);
  const regular = await convert([['DejaVu Sans Mono', 'Bold', 'font-weight="600" font-size="20"']], fileFontHost({ local: [MONO] }));
  assert.deepEqual(regular.fonts, ['DejaVuSansMono']);
  assert.match(regular.content, /\n0 0 0 RG\n0\.6 w\nBT\n[^]*\n2 Tr\n/);
  // The stand-in web font has its own bold file: never synthetic.
  const standIn = await convert([['Arial', '굵게', 'font-weight="bold"']], fileFontHost());
  assert.deepEqual(standIn.fonts, ['NanumGothicBold']);
  assert.match(standIn.content, /\n0 Tr\n/);
});

test('faces whose licence forbids embedding, and CFF faces, are passed over', async () => {
  const gothic = fs.readFileSync(GOTHIC);
  for (const [fsType, allowed] of [[0x0002, false], [0x0202, false], [0x0200, false], [0x0004, true], [0x0008, true], [0, true]]) {
    const r = await convert([['Licensed Face', '가']], fileFontHost({ local: [installed('Licensed Face', withFsType(gothic, fsType))] }));
    assert.deepEqual(r.report.embedded, allowed ? ['Licensed Face'] : [], `fsType ${fsType}`);
    assert.deepEqual(r.report.substituted, allowed ? [] : ['Licensed Face → 나눔고딕'], `fsType ${fsType}`);
  }
  if (fs.existsSync(NIMBUS_CFF)) {
    const r = await convert([['Nimbus Sans, DejaVu Sans Mono', 'Next']], fileFontHost({ local: [NIMBUS_CFF, MONO] }));
    assert.deepEqual(r.report.embedded, ['DejaVu Sans Mono']);
  }
});

test('a face is cut out of a TrueType collection by its PostScript name', async () => {
  const dir = scratchDir('tarvo-ttc-');
  const file = path.join(dir, 'pair.ttc');
  fs.writeFileSync(file, makeCollection([fs.readFileSync(MONO), fs.readFileSync(GOTHIC)]));
  const host = fileFontHost({ local: [file], web: {} });
  const r = await convert([['NanumGothic', '모음'], ['DejaVu Sans Mono', 'pair']], host);
  assert.deepEqual(r.fonts.sort(), ['DejaVuSansMono', 'NanumGothic']);
  assert.deepEqual(r.report.embedded, ['NanumGothic', 'DejaVu Sans Mono']);
  assert.ok(r.bytes.length < 400000, `only the chosen face goes in, hollow (${r.bytes.length} bytes)`);
  if (fs.existsSync(D2CODING_TTC)) {
    const d2 = await convert([['D2Coding', '코드', 'font-weight="bold"']], fileFontHost({ local: [D2CODING_TTC] }));
    assert.deepEqual(d2.fonts, ['D2CodingBold']);
  }
});

test('symbols the stand-ins lack come from the symbol fonts, loaded only when needed', async () => {
  const host = fileFontHost();
  const korean = await convert([['Arial', '가나다']], host);
  assert.deepEqual(korean.fonts, ['NanumGothic']);
  assert.deepEqual(host.calls, ['NanumGothic-Regular']);

  // 😀: not in Nanum Gothic, but in the first symbol font (here DejaVu Sans stands in for Pretendard).
  const symbols = fileFontHost();
  const r = await convert([['Arial', 'smile 😀'], ['Arial', 'tight 😀', 'font-weight="bold"']], symbols);
  assert.deepEqual(r.fonts, ['DejaVuSans', 'DejaVuSans-Bold']);
  assert.deepEqual(r.report.substituted, [], 'symbol fonts stand in silently');
  assert.deepEqual(symbols.calls, ['NanumGothic-Regular', 'Pretendard-Regular', 'NanumGothic-Bold', 'Pretendard-Bold']);
  assert.match(r.text, /smile 😀/);

  // Half-width brackets no font has are drawn as their ordinary forms.
  const nfkc = await convert([['Arial', '｢가｣']], fileFontHost());
  assert.match(nfkc.text, /「가」/);
});

test('text no font has is drawn as Noto outlines; what Noto lacks is counted missing', async () => {
  const web = { ...DEBIAN_WEB_FONTS, 'Pretendard-Regular': null, 'D2Coding-Regular': null, 'NotoSansKR-Regular': font(DEJAVU, 'DejaVuSans.ttf') };
  const r = await convert([['Arial', '😀😀', 'fill="#c00" font-size="40"'], ['Arial', '\ue000', 'font-size="40"']], fileFontHost({ web }));
  assert.deepEqual(r.fonts, [], 'outlines need no font');
  assert.doesNotMatch(r.content, / Tj\n/);
  assert.match(r.content, /\nq\n0\.8 0 0 rg\n[\d. -]+ m\n[^]*\nf\n[^]*Q\n/);
  assert.equal(r.report.missing, 1, 'U+E000 has no glyph even in Noto');

  const noFill = await convert([['Arial', '😀', 'fill="none" stroke="black"']], fileFontHost({ web }));
  assert.equal(noFill.report.missing, 1);
  const noNoto = await convert([['Arial', '😀😀']], fileFontHost({ web: { ...web, 'NotoSansKR-Regular': null } }));
  assert.equal(noNoto.report.missing, 2);
});

test('without the editor web fonts and this computer\'s fonts, every character is counted missing and the PDF is still made', async () => {
  const host = fileFontHost({ web: {} });
  const r = await convert([['Arial', 'Hello 안녕']], host);
  assert.deepEqual(r.fonts, []);
  assert.deepEqual(r.report, { embedded: [], substituted: [], missing: 7, localFonts: false });
  assert.equal(svgFontNote(r.report, 'en'), "this computer's fonts weren't available, Nanum fonts used · characters no font has: 7");
  // Each stand-in is tried once per run, not once per text.
  await convert([['Arial', 'a'], ['Arial', 'b']], host);
  assert.equal(host.calls.filter((f) => f === 'NanumGothic-Regular').length, 2, 'once in each of the two runs');
});

test('font loads are shared in a run, failures are not retried in it, and useLocal false keeps local fonts out', async () => {
  let reads = 0;
  let failures = 0;
  const counted = installed('Counted', fs.readFileSync(MONO));
  const blob = counted.blob;
  counted.blob = () => { reads++; return blob(); };
  const broken = installed('Broken', null);
  broken.blob = async () => { failures++; throw new Error('gone'); };
  const host = fileFontHost({ local: [counted, broken] });
  const r = await convert([['Broken, Counted', 'one'], ['Counted', 'two'], ['Broken', 'three', 'font-weight="bold"']], host);
  assert.equal(reads, 1);
  assert.equal(failures, 1);
  assert.deepEqual(r.report.embedded, ['Counted']);
  assert.deepEqual(r.report.substituted, ['Broken → 나눔고딕']);

  let asked = 0;
  const keptOut = await convert([['Counted', 'x']], { ...host, localFonts: async () => { asked++; return null; } }, { useLocal: false });
  assert.equal(asked, 0, 'the font list is not even asked for');
  assert.equal(keptOut.report.localFonts, false);
  assert.deepEqual(keptOut.report.substituted, ['Counted → 나눔고딕']);
});

test('the font note tells in one sentence what happened, in English and Korean', () => {
  const cases = [
    [{ embedded: ['함초롬바탕', 'Arial'], substituted: [], missing: 0, localFonts: true },
      'fonts from this computer: 함초롬바탕, Arial', '이 컴퓨터의 글꼴을 넣음: 함초롬바탕, Arial'],
    [{ embedded: [], substituted: ['함초롬바탕 → 나눔명조', 'Arial → 나눔고딕'], missing: 3, localFonts: true },
      'substituted: 함초롬바탕 → 나눔명조, Arial → 나눔고딕 · characters no font has: 3',
      '대체: 함초롬바탕 → 나눔명조, Arial → 나눔고딕 · 글꼴에 없는 글자 3'],
    [{ embedded: [], substituted: ['A → 나눔고딕'], missing: 0, localFonts: false },
      "substituted: A → 나눔고딕 · this computer's fonts weren't available, Nanum fonts used",
      '대체: A → 나눔고딕 · 이 컴퓨터의 글꼴을 읽지 못해 나눔 글꼴로 대체'],
    [{ embedded: [], substituted: [], missing: 0, localFonts: true }, '', ''],
    [null, '', ''],
  ];
  for (const [report, en, ko] of cases) {
    assert.equal(svgFontNote(report, 'en'), en);
    assert.equal(svgFontNote(report, 'ko'), ko);
  }
});

test('installed-font descriptors are filed under family, full and PostScript names', async () => {
  const names = fontDescriptors(GOTHIC).map((d) => d.family);
  assert.deepEqual(names, ['NanumGothic', '나눔고딕'], 'one record per family name, as the shell sends them');
  const host = fileFontHost({ local: [GOTHIC, MONO_BOLD] });
  const map = await host.localFonts();
  for (const key of ['nanumgothic', '나눔고딕', 'dejavusansmono', 'dejavusansmonobold']) assert.ok(map.get(key), key);
  assert.equal(map.get('nanumgothic').length, 2, 'both records of the face share the PostScript name');
  assert.equal(await fileFontHost({ local: [] }).localFonts(), null, 'an empty list is no list');
});

test('the local font list is asked for once, within a limit, and asked again after a failure', async () => {
  assert.equal(await localFontsRequester(undefined)(), null, 'no query function: no list');
  let asked = 0;
  const answers = [() => Promise.reject(new Error('denied')), () => new Promise(() => {}), () => fontDescriptors(MONO), () => []];
  const request = localFontsRequester(() => answers[asked++](), 50);
  assert.equal(await request(), null, 'a refusal gives no list');
  assert.equal(await request(), null, 'no answer within the limit gives no list');
  const map = await request();
  assert.ok(map.get('dejavusansmono'));
  assert.equal(await request(), map, 'an answer is kept');
  assert.equal(asked, 3);
  assert.equal(await localFontsRequester(() => [], 50)(), null, 'an empty list is no list');
});

/** A fetch serving `files` (path → bytes) and 404 for anything else, recording what was asked. */
function fontFetch(files) {
  const asked = [];
  const fetch = async (url) => {
    asked.push(url);
    const bytes = files[url];
    if (!bytes) return { ok: false, status: 404 };
    return { ok: true, status: 200, arrayBuffer: async () => Uint8Array.from(bytes).buffer };
  };
  return { fetch, asked };
}

test('editor web fonts are fetched as WOFF2, decoded once for the page, and fetched again after a failure', async () => {
  const source = hollowFont(fs.readFileSync(MONO), [...'WOFF2 ok'].map((c) => fontkit.create(fs.readFileSync(MONO)).glyphForCodePoint(c.codePointAt(0)).id));
  const woff2 = await require('wawoff2/compress')(source);
  const broken = Buffer.concat([Buffer.from('wOF2'), Buffer.alloc(60)]);
  const net = fontFetch({ '/rhwp/fonts/NanumGothic-Regular.woff2': woff2, '/rhwp/fonts/NanumMyeongjo-Regular.woff2': broken, '/rhwp/fonts/D2Coding-Regular.woff2': Buffer.from('<!DOCTYPE html>') });
  const webFont = webFontLoader({ fetch: net.fetch });
  const r = await convert([['Arial', 'WOFF2 ok']], { webFont });
  assert.deepEqual(r.fonts, ['DejaVuSansMono']);
  assert.match(r.text, /WOFF2 ok/);
  await convert([['Arial', 'WOFF2 ok']], { webFont });
  assert.deepEqual(net.asked, ['/rhwp/fonts/NanumGothic-Regular.woff2'], 'decoded once for the page');

  await assert.rejects(webFont('NanumMyeongjo-Regular'), { message: "couldn't read font NanumMyeongjo-Regular" });
  await assert.rejects(webFont('D2Coding-Regular'), { message: "couldn't read font D2Coding-Regular" }, 'a page, not a font');
  await assert.rejects(webFont('Pretendard-Regular'), { message: 'font Pretendard-Regular (HTTP 404)' });
  await assert.rejects(webFont('Pretendard-Regular'), { message: 'font Pretendard-Regular (HTTP 404)' });
  assert.equal(net.asked.filter((u) => u.includes('Pretendard')).length, 2, 'a failed font is not kept');
});

// The editor's own web fonts, once the HWP editor's build provides them.
const EDITOR_FONTS = path.join(root, 'desktop/app/rhwp/fonts'); // made by the build

test('with the editor\'s web fonts, Korean text stands in as Nanum and symbols as Pretendard and D2Coding', { skip: !fs.existsSync(EDITOR_FONTS) && 'the editor fonts are not in this tree' }, async () => {
  const files = Object.fromEntries(fs.readdirSync(EDITOR_FONTS).filter((f) => f.endsWith('.woff2'))
    .map((f) => [`/rhwp/fonts/${f}`, fs.readFileSync(path.join(EDITOR_FONTS, f))]));
  const webFont = webFontLoader({ fetch: fontFetch(files).fetch });
  // ✓ is not in Nanum Gothic but in Pretendard, ⌂ only in D2Coding, ก in none of them.
  const r = await convert([['함초롬바탕', '바탕체 본문'], ['맑은 고딕', '체크 ✓'], ['Arial', '⌂'], ['Arial', 'ก']], { webFont });
  assert.deepEqual(r.report.substituted, ['함초롬바탕 → 나눔명조'], 'symbol fonts stand in silently');
  assert.deepEqual(r.fonts.sort(), ['D2Coding', 'NanumMyeongjo', 'Pretendard-Regular'].sort(), r.fonts.join());
  assert.equal(r.report.missing, 1);
  assert.match(r.text, /바탕체 본문/);
  assert.match(r.text, /체크 ✓/);
});
