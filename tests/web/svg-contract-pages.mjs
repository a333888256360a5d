// One small SVG page per row of the SVG page contract, each compared with rsvg-convert's
// drawing of the same page. Where the contract draws something on purpose differently from a
// full SVG renderer (gradients as the average of their stops), `reference` is the page as the
// contract means it, which rsvg-convert draws for the comparison.
import { dataUrl, makePng } from './svg-support.mjs';

const W = 240;
const H = 160;
const page = (body, extra = '') => `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="${W}" height="${H}"${extra}>${body}</svg>`;

// A 40×20 picture of four colour bands, so a flipped or stretched placement shows; bands wide
// enough that the renderers' smoothing of enlarged pictures only touches their edges.
export const BANDS_PNG = makePng(40, 20, (x) => [[255, 0, 0], [0, 160, 0], [0, 0, 255], [240, 200, 0]][x >> 3 & 3].concat(255));

export function contractPages({ jpeg }) {
  const png = dataUrl('image/png', BANDS_PNG);
  const innerBody = '<rect x="10" y="10" width="60" height="40" fill="#0a0"/><circle cx="70" cy="50" r="20" fill="navy"/>';
  const inner = `<svg xmlns="http://www.w3.org/2000/svg" width="200" height="140" viewBox="0 0 100 70">${innerBody}</svg>`;
  return [
    { name: 'rect, fill and stroke', svg: page('<rect x="20" y="20" width="120" height="80" fill="#f80" stroke="navy" stroke-width="6"/>') },
    { name: 'rect with rx only, and rx past half the width', svg: page('<rect x="10" y="10" width="100" height="60" rx="20" fill="blue"/><rect x="130" y="20" width="40" height="120" rx="30" fill="red"/>') },
    { name: 'circle and ellipse', svg: page('<circle cx="60" cy="80" r="50" fill="green" stroke="black" stroke-width="3"/><ellipse cx="180" cy="80" rx="50" ry="25" fill="#39c"/>') },
    { name: 'line, caps and dashes', svg: page('<line x1="20" y1="30" x2="220" y2="30" stroke="black" stroke-width="10" stroke-linecap="round"/><line x1="20" y1="70" x2="220" y2="70" stroke="red" stroke-width="8" stroke-dasharray="20,10"/><line x1="20" y1="110" x2="220" y2="110" stroke="blue" stroke-width="12" stroke-linecap="square" stroke-dasharray="none"/>') },
    { name: 'polyline, polygon and the even-odd rule', svg: page('<polyline points="10,150 50,20 90,150" fill="none" stroke="purple" stroke-width="6" stroke-linejoin="round"/><polygon points="130,150 170,10 210,150 110,60 230,60" fill="#c00" fill-rule="evenodd"/>') },
    { name: 'path commands, absolute and relative', svg: page('<path d="M10 80 L40 20 H70 V60 h20 v-30 C100 10 130 10 140 40 S180 70 190 40 Q200 10 220 30 T230 80 Z" fill="#fc0" stroke="black" stroke-width="2"/><path d="m20 120 l30 0 c10 -20 30 -20 40 0 s30 20 40 0 q10 -20 20 0 t20 0" fill="none" stroke="blue" stroke-width="3"/>') },
    { name: 'arcs: large, sweep, rotated and too small radii', svg: page('<path d="M30 80 A40 40 0 1 1 110 80 Z" fill="teal"/><path d="M130 60 a30 15 30 0 0 80 40" fill="none" stroke="red" stroke-width="4"/><path d="M130 140 A5 5 0 0 1 220 140" fill="none" stroke="black" stroke-width="3"/>') },
    { name: 'transforms', svg: page('<g transform="translate(60,30)"><rect width="40" height="30" fill="red" transform="rotate(30, 20, 15)"/></g><rect x="100" y="20" width="30" height="30" fill="green" transform="scale(1.5) skewX(20)"/><rect width="40" height="20" fill="blue" transform="matrix(1 0.3 -0.2 1 30 110)"/>') },
    { name: 'clip paths with their own transforms', svg: page('<defs><clipPath id="c"><circle cx="60" cy="80" r="50"/><rect x="150" y="20" width="40" height="40" transform="rotate(20 170 40)"/></clipPath></defs><g clip-path="url(#c)"><rect x="0" y="0" width="240" height="160" fill="#36f"/></g>') },
    { name: 'opacity, fill-opacity and stroke-opacity', svg: page('<rect x="10" y="10" width="150" height="100" fill="red"/><g opacity="0.5"><rect x="60" y="40" width="150" height="100" fill="blue" stroke="black" stroke-width="10" stroke-opacity="0.5"/></g><circle cx="60" cy="120" r="30" fill="green" fill-opacity="0.3"/>') },
    { name: 'inherited paint, none and hidden elements', svg: page('<g fill="#909" stroke="#0c0" stroke-width="4"><rect x="10" y="10" width="60" height="60"/><rect x="90" y="10" width="60" height="60" fill="none"/><rect x="170" y="10" width="60" height="60" display="none"/><g visibility="hidden"><rect x="10" y="90" width="60" height="60"/></g><rect x="90" y="90" width="60" height="60" stroke="inherit"/></g>') },
    {
      name: 'gradient paint as the average of its stops',
      svg: page('<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" style="stop-color:#0000ff"/></linearGradient></defs><rect x="20" y="20" width="200" height="120" fill="url(#g)"/>'),
      reference: page('<rect x="20" y="20" width="200" height="120" fill="#800080"/>'),
    },
    { name: 'nested svg: viewBox, meet, slice and none', svg: page(`<svg x="5" y="5" width="70" height="70" viewBox="0 0 100 70">${innerBody}</svg><svg x="85" y="5" width="70" height="150" viewBox="0 0 100 70" preserveAspectRatio="xMinYMax slice">${innerBody}</svg><svg x="165" y="5" width="70" height="150" viewBox="0 0 100 70" preserveAspectRatio="none">${innerBody}</svg>`) },
    { name: 'PNG picture: stretched, meet and slice', svg: page(`<image x="5" y="5" width="70" height="150" preserveAspectRatio="none" href="${png}"/><image x="85" y="5" width="70" height="150" xlink:href="${png}"/><image x="165" y="5" width="70" height="150" preserveAspectRatio="xMaxYMin slice" href="${png}"/>`) },
    { name: 'JPEG picture with opacity', svg: page(`<rect x="0" y="60" width="240" height="40" fill="black"/><image x="20" y="20" width="200" height="100" preserveAspectRatio="none" opacity="0.6" href="${dataUrl('image/jpeg', jpeg)}"/>`) },
    { name: 'SVG picture drawn as vectors', svg: page(`<image x="20" y="10" width="200" height="140" href="${dataUrl('image/svg+xml', Buffer.from(inner))}"/><image x="0" y="0" width="60" height="60" href="data:image/svg+xml,${encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60"><circle cx="30" cy="30" r="25" fill="orange"/></svg>')}"/>`) },
    {
      name: 'text: anchors, weight, fill and stroke',
      fonts: ['/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf', '/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf'],
      svg: page('<g font-family="DejaVu Sans Mono" font-size="22"><text x="10" y="35">Hello, PDF</text><text x="230" y="80" text-anchor="end" fill="blue" font-weight="bold">end</text><text x="120" y="140" text-anchor="middle" fill="none" stroke="red" font-size="40">mid</text></g>'),
    },
  ];
}
