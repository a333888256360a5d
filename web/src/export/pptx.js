// The PowerPoint deck (.pptx) of the export: one slide per page, every slide the size of the
// first page. "edit": the page without its text (figure areas blanked) as the background, each
// figure as its own picture and a text box per text cell; "image": the page picture alone.
// Pure: page material in, package bytes out.
import { EMU, NS, XML_DECL, relsXml, typesXml, xe, zipPackage } from './ooxml.js';

export const PPTX_TYPES = {
  presentation: 'application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml',
  master: 'application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml',
  layout: 'application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml',
  slide: 'application/vnd.openxmlformats-officedocument.presentationml.slide+xml',
  theme: 'application/vnd.openxmlformats-officedocument.theme+xml',
};
// Slide sides are kept between 1 and 56 inches, the limits PowerPoint accepts.
export const SLIDE_MIN = 914400;
export const SLIDE_MAX = 51206400;

// The namespace declarations of every slide-side part.
export const PPT_NS = 'xmlns:a="' + NS.a + '" xmlns:r="' + NS.r + '" xmlns:p="' + NS.p + '"';
// The properties of a shape tree's root group.
export const PPT_GRP = '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>'
  + '<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>';

function xfrm(x, y, cx, cy) {
  return '<a:xfrm><a:off x="' + x + '" y="' + y + '"/><a:ext cx="' + cx + '" cy="' + cy + '"/></a:xfrm>';
}

/** A picture shape from relationship `rid` at (x, y) of cx × cy EMU. */
export function pptPic(id, rid, x, y, cx, cy) {
  return '<p:pic><p:nvPicPr><p:cNvPr id="' + id + '" name="Page"/><p:cNvPicPr><a:picLocks noChangeAspect="1"/></p:cNvPicPr><p:nvPr/></p:nvPicPr>'
    + '<p:blipFill><a:blip r:embed="' + xe(rid) + '"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>'
    + '<p:spPr>' + xfrm(x, y, cx, cy) + '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>';
}

/** A text box of one run, `size` in hundredths of a point, at (x, y) of cx × cy EMU. */
export function pptText(id, x, y, cx, cy, text, size) {
  return '<p:sp><p:nvSpPr><p:cNvPr id="' + id + '" name="Text ' + id + '"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>'
    + '<p:spPr>' + xfrm(x, y, cx, cy) + '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>'
    + '<p:txBody><a:bodyPr wrap="none" lIns="0" tIns="0" rIns="0" bIns="0" anchor="t"><a:noAutofit/></a:bodyPr><a:lstStyle/>'
    + '<a:p><a:r><a:rPr lang="en-US" sz="' + size + '"><a:solidFill><a:srgbClr val="000000"/></a:solidFill>'
    + '<a:latin typeface="Arial"/><a:ea typeface="Malgun Gothic"/></a:rPr><a:t>' + xe(text) + '</a:t></a:r></a:p></p:txBody></p:sp>';
}

const THEME_COLOURS = [['dk2', '1F2937'], ['lt2', 'E5E7EB'], ['accent1', '2B50E0'], ['accent2', 'C5362B'], ['accent3', '1B8A5A'],
  ['accent4', 'D69E2E'], ['accent5', '6B46C1'], ['accent6', '0E7490'], ['hlink', '2B50E0'], ['folHlink', '6B46C1']];

/** The theme part, "Tarvo". */
export function pptTheme() {
  const solid = '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>';
  const fonts = '<a:latin typeface="Arial"/><a:ea typeface=""/><a:cs typeface=""/>';
  return XML_DECL + '<a:theme xmlns:a="' + NS.a + '" name="Tarvo"><a:themeElements><a:clrScheme name="Tarvo">'
    + '<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>'
    + THEME_COLOURS.map(([slot, hex]) => '<a:' + slot + '><a:srgbClr val="' + hex + '"/></a:' + slot + '>').join('')
    + '</a:clrScheme><a:fontScheme name="Tarvo"><a:majorFont>' + fonts + '</a:majorFont><a:minorFont>' + fonts + '</a:minorFont></a:fontScheme>'
    + '<a:fmtScheme name="Tarvo"><a:fillStyleLst>' + solid.repeat(3) + '</a:fillStyleLst>'
    + '<a:lnStyleLst>' + ('<a:ln w="9525">' + solid + '</a:ln>').repeat(3) + '</a:lnStyleLst>'
    + '<a:effectStyleLst>' + '<a:effectStyle><a:effectLst/></a:effectStyle>'.repeat(3) + '</a:effectStyleLst>'
    + '<a:bgFillStyleLst>' + solid.repeat(3) + '</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>';
}

/** The slide size in EMU from the first page's size in points, each side kept in range. */
export function slideSize(W, H) {
  const clamp = (v) => Math.max(SLIDE_MIN, Math.min(SLIDE_MAX, Math.round(v * EMU)));
  return [clamp(W), clamp(H)];
}

/** Where a W × H page sits on a slide of cx × cy EMU: the scale s (EMU per page EMU) and the
 *  offsets that centre it. */
export function slideFit(cx, cy, W, H) {
  const s = Math.min(cx / (W * EMU), cy / (H * EMU));
  return { s, ox: Math.round((cx - W * EMU * s) / 2), oy: Math.round((cy - H * EMU * s) / 2) };
}

/** The run size of a text cell of `size` points on a page drawn at scale s, in hundredths of a
 *  point (between 1 and 4000 points). */
export function slideFontSize(size, s) {
  return Math.max(100, Math.min(400000, Math.round(size * s * 100)));
}

/**
 * One slide: its XML and its pictures [[relationship id, file name, bytes]] from a page
 * {W, H, bg, figs, lay} (figures and layout only in "edit").
 */
export function slideOf(page, n, cx, cy) {
  const { s, ox, oy } = slideFit(cx, cy, page.W, page.H);
  const k = EMU * s;
  const media = [['rId2', 'page' + n + '.png', page.bg]];
  const shapes = [pptPic(2, 'rId2', ox, oy, Math.round(page.W * k), Math.round(page.H * k))];
  let id = 3;
  (page.figs || []).forEach((fig, j) => {
    const rid = 'rId' + (2 + j + 1);
    media.push([rid, 'page' + n + '-fig' + (j + 1) + '.png', fig.png]);
    shapes.push(pptPic(id++, rid, Math.round(ox + fig.x * k), Math.round(oy + fig.y * k), Math.round(fig.w * k), Math.round(fig.h * k)));
  });
  for (const line of page.lay ? page.lay.lines : []) {
    for (const cell of line.cells) {
      shapes.push(pptText(id, Math.round(ox + cell.x0 * k), Math.round(oy + cell.top * k),
        Math.round(Math.max(EMU, (cell.x1 - cell.x0) * k)), Math.round(Math.max(EMU, 1.2 * cell.size * k)),
        cell.text, slideFontSize(cell.size, s)));
      id += 1;
    }
  }
  const xml = XML_DECL + '<p:sld ' + PPT_NS + '><p:cSld><p:spTree>' + PPT_GRP + shapes.join('') + '</p:spTree></p:cSld>'
    + '<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>';
  return { xml, media };
}

const CLR_MAP = 'bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" '
  + 'accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"';

/** The deck package of pages [{W, H, bg, figs, lay}]. */
export function pptxPackage(pages) {
  const first = pages[0] || { W: 612, H: 792 };
  const [cx, cy] = slideSize(first.W, first.H);
  const files = {};
  const overrides = [
    ['/ppt/presentation.xml', PPTX_TYPES.presentation], ['/ppt/slideMasters/slideMaster1.xml', PPTX_TYPES.master],
    ['/ppt/slideLayouts/slideLayout1.xml', PPTX_TYPES.layout], ['/ppt/theme/theme1.xml', PPTX_TYPES.theme],
  ];
  pages.forEach((page, index) => {
    const n = index + 1;
    const { xml, media } = slideOf(page, n, cx, cy);
    files['ppt/slides/slide' + n + '.xml'] = xml;
    files['ppt/slides/_rels/slide' + n + '.xml.rels'] = relsXml([
      ['rId1', 'slideLayout', '../slideLayouts/slideLayout1.xml'],
      ...media.map(([rid, name]) => [rid, 'image', '../media/' + name]),
    ]);
    for (const [, name, bytes] of media) files['ppt/media/' + name] = bytes;
    overrides.push(['/ppt/slides/slide' + n + '.xml', PPTX_TYPES.slide]);
  });
  files['ppt/presentation.xml'] = XML_DECL + '<p:presentation ' + PPT_NS + ' saveSubsetFonts="1">'
    + '<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>'
    + '<p:sldIdLst>' + pages.map((_, index) => '<p:sldId id="' + (256 + index) + '" r:id="rId' + (index + 3) + '"/>').join('') + '</p:sldIdLst>'
    + '<p:sldSz cx="' + cx + '" cy="' + cy + '"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>';
  files['ppt/_rels/presentation.xml.rels'] = relsXml([
    ['rId1', 'slideMaster', 'slideMasters/slideMaster1.xml'], ['rId2', 'theme', 'theme/theme1.xml'],
    ...pages.map((_, index) => ['rId' + (index + 3), 'slide', 'slides/slide' + (index + 1) + '.xml']),
  ]);
  files['ppt/slideMasters/slideMaster1.xml'] = XML_DECL + '<p:sldMaster ' + PPT_NS + '><p:cSld>'
    + '<p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/></p:bgRef></p:bg><p:spTree>' + PPT_GRP + '</p:spTree></p:cSld>'
    + '<p:clrMap ' + CLR_MAP + '/><p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst></p:sldMaster>';
  files['ppt/slideMasters/_rels/slideMaster1.xml.rels'] = relsXml([
    ['rId1', 'slideLayout', '../slideLayouts/slideLayout1.xml'], ['rId2', 'theme', '../theme/theme1.xml'],
  ]);
  files['ppt/slideLayouts/slideLayout1.xml'] = XML_DECL + '<p:sldLayout ' + PPT_NS + ' type="blank" preserve="1">'
    + '<p:cSld name="Blank"><p:spTree>' + PPT_GRP + '</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>';
  files['ppt/slideLayouts/_rels/slideLayout1.xml.rels'] = relsXml([['rId1', 'slideMaster', '../slideMasters/slideMaster1.xml']]);
  files['ppt/theme/theme1.xml'] = pptTheme();
  files['_rels/.rels'] = relsXml([['rId1', 'officeDocument', 'ppt/presentation.xml']]);
  files['[Content_Types].xml'] = typesXml(overrides);
  return zipPackage(files);
}
