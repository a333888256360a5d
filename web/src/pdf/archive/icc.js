// The output profile of archive copies: a small ICC version 2.1 display profile built here, with
// sRGB primaries and white point and a plain 2.2 gamma curve (close to sRGB, not the exact sRGB
// IEC61966-2.1 curve, which is why it carries a name of its own). No DOM here.

// The profile's own description, also the name the output intent gives it.
export const ICC_DESCRIPTION = 'sRGB (Tarvo, gamma 2.2)';
const ICC_COPYRIGHT = 'No copyright, use freely';
const HEADER_SIZE = 128;
const TAG_ENTRY_SIZE = 12;
// The D50 white of the profile connection space.
const D50 = [0.9642, 1, 0.8249];
// The sRGB primaries adapted to D50.
const RED = [0.4361, 0.2225, 0.0139];
const GREEN = [0.3851, 0.7169, 0.0971];
const BLUE = [0.1431, 0.0606, 0.7141];
// Gamma 2.2 as u8Fixed8.
const GAMMA_22 = 0x0233;
// The Unicode and ScriptCode parts of a textDescriptionType, left empty.
const EMPTY_DESCRIPTION_TAIL = 79;

const ascii = (text) => [...text].map((ch) => ch.charCodeAt(0));
const u16 = (v) => [(v >>> 8) & 0xff, v & 0xff];
const u32 = (v) => [(v >>> 24) & 0xff, (v >>> 16) & 0xff, (v >>> 8) & 0xff, v & 0xff];
const s15Fixed16 = (v) => u32(Math.round(v * 65536) >>> 0);
const zeros = (n) => new Array(n).fill(0);

function xyzBlock(xyz) {
  return [...ascii('XYZ '), ...zeros(4), ...xyz.flatMap(s15Fixed16)];
}

function descBlock(text) {
  return [...ascii('desc'), ...zeros(4), ...u32(text.length + 1), ...ascii(text), 0, ...zeros(EMPTY_DESCRIPTION_TAIL)];
}

function textBlock(text) {
  return [...ascii('text'), ...zeros(4), ...ascii(text), 0];
}

function curveBlock(gamma) {
  return [...ascii('curv'), ...zeros(4), ...u32(1), ...u16(gamma)];
}

/** The profile's header for a profile of `size` bytes made at `date`. */
function header(size, date) {
  const h = new Uint8Array(HEADER_SIZE);
  h.set(u32(size), 0);
  h.set(ascii('appl'), 4);
  h.set(u32(0x02100000), 8);
  h.set(ascii('mntr'), 12);
  h.set(ascii('RGB '), 16);
  h.set(ascii('XYZ '), 20);
  const stamp = [date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate(), date.getUTCHours(), date.getUTCMinutes(), date.getUTCSeconds()];
  h.set(stamp.flatMap(u16), 24);
  h.set(ascii('acsp'), 36);
  h.set(D50.flatMap(s15Fixed16), 68);
  return h;
}

/** The ICC profile bytes, dated `date` (now by default). */
export function srgbIcc(date = new Date()) {
  const curve = curveBlock(GAMMA_22);
  const tags = [
    ['desc', descBlock(ICC_DESCRIPTION)], ['cprt', textBlock(ICC_COPYRIGHT)], ['wtpt', xyzBlock(D50)],
    ['rXYZ', xyzBlock(RED)], ['gXYZ', xyzBlock(GREEN)], ['bXYZ', xyzBlock(BLUE)],
    ['rTRC', curve], ['gTRC', curve], ['bTRC', curve],
  ];
  const tableEnd = HEADER_SIZE + 4 + TAG_ENTRY_SIZE * tags.length;
  const blocks = []; // [block, offset], each distinct block once
  const entries = [];
  let end = tableEnd;
  for (const [signature, block] of tags) {
    let placed = blocks.find(([b]) => b === block);
    if (!placed) {
      const offset = Math.ceil(end / 4) * 4;
      placed = [block, offset];
      blocks.push(placed);
      end = offset + block.length;
    }
    entries.push([signature, placed[1], block.length]);
  }
  const size = Math.ceil(end / 4) * 4;
  const out = new Uint8Array(size);
  out.set(header(size, date), 0);
  out.set(u32(tags.length), HEADER_SIZE);
  entries.forEach(([signature, offset, length], k) => {
    out.set([...ascii(signature), ...u32(offset), ...u32(length)], HEADER_SIZE + 4 + TAG_ENTRY_SIZE * k);
  });
  for (const [block, offset] of blocks) out.set(block, offset);
  return out;
}
