// Which pictures of a file size reduction may re-encode, and how the replacement is written. Only
// plain 8-bit RGB or grey pictures qualify; masks (soft or stencil) never do, since their samples
// are alpha, not colour, and a JPEG of them would be read as an RGB picture. No DOM here.
import { PDFArray, PDFName, PDFNumber, PDFRawStream, PDFRef, PDFStream, decodePDFRawStream } from 'pdf-lib';

const N = (name) => PDFName.of(name);

// A new picture must be at most this share of the old stream's length to replace it.
export const KEEP_UNLESS_BELOW = 0.9;

/** The references of every stream that some picture uses as its soft mask or stencil mask. */
export function maskRefs(context) {
  const masks = new Set();
  for (const [, object] of context.enumerateIndirectObjects()) {
    if (!(object instanceof PDFStream) || object.dict.lookup(N('Subtype')) !== N('Image')) continue;
    for (const key of ['SMask', 'Mask']) {
      const value = object.dict.get(N(key));
      if (value instanceof PDFRef) masks.add(value);
    }
  }
  return masks;
}

/** The number of colour components of a colour space that is kept as it is (ICC-based with N
 *  1 or 3, DeviceRGB, DeviceGray), or 0 for any other. */
function componentsOf(context, space) {
  const value = context.lookup(space);
  if (value === N('DeviceRGB')) return 3;
  if (value === N('DeviceGray')) return 1;
  if (value instanceof PDFArray && value.size() === 2 && value.lookup(0) === N('ICCBased')) {
    const profile = value.lookup(1);
    const n = profile instanceof PDFStream ? profile.dict.lookup(N('N')) : undefined;
    const count = n instanceof PDFNumber ? n.asNumber() : 0;
    return count === 1 || count === 3 ? count : 0;
  }
  return 0;
}

/** A positive whole number entry of a dictionary, or 0. */
function whole(dict, key) {
  const value = dict.lookup(N(key));
  const n = value instanceof PDFNumber ? value.asNumber() : 0;
  return Number.isInteger(n) && n > 0 ? n : 0;
}

/**
 * What a picture stream is, when size reduction may re-encode it: {filter ("DCTDecode" or
 * "FlateDecode"), components (1 or 3), width, height}; null for anything else (not a picture, a
 * mask of another picture, a stencil mask, a Decode array, 16-bit or CMYK or indexed samples,
 * Flate with a predictor, a chain of filters, a colour-key mask, a soft mask with a matte colour
 * that must keep the picture's size).
 */
export function shrinkablePicture(context, ref, stream, masks) {
  if (!(stream instanceof PDFRawStream) || masks.has(ref)) return null;
  const { dict } = stream;
  if (dict.lookup(N('Subtype')) !== N('Image')) return null;
  const stencil = dict.lookup(N('ImageMask'));
  if ((stencil && stencil.asBoolean && stencil.asBoolean()) || dict.has(N('Decode'))) return null;
  if (dict.lookup(N('Mask')) instanceof PDFArray) return null;
  const smask = dict.lookup(N('SMask'));
  if (smask instanceof PDFStream && smask.dict.has(N('Matte'))) return null;
  let filter = dict.lookup(N('Filter'));
  if (filter instanceof PDFArray) filter = filter.size() === 1 ? filter.lookup(0) : undefined;
  if (filter !== N('DCTDecode') && filter !== N('FlateDecode')) return null;
  if (filter === N('FlateDecode') && dict.has(N('DecodeParms'))) return null;
  const components = componentsOf(context, dict.get(N('ColorSpace')));
  const width = whole(dict, 'Width');
  const height = whole(dict, 'Height');
  const bits = dict.lookup(N('BitsPerComponent'));
  if (!components || !width || !height || !(bits instanceof PDFNumber) || bits.asNumber() !== 8) return null;
  return { filter: filter.decodeText(), components, width, height };
}

/** The inflated samples of a Flate picture, or null when the data is short or broken. */
export function flateSamples(stream, info) {
  let samples;
  try {
    samples = decodePDFRawStream(stream).decode();
  } catch {
    return null;
  }
  return samples.length >= info.width * info.height * info.components ? samples : null;
}

/** 8-bit grey or RGB samples as RGBA pixels (grey repeated into the colour channels). */
export function rgbaOfSamples(samples, width, height, components) {
  const count = width * height;
  const out = new Uint8ClampedArray(count * 4);
  for (let p = 0, s = 0, o = 0; p < count; p++, s += components, o += 4) {
    const r = samples[s];
    out[o] = r;
    out[o + 1] = components === 3 ? samples[s + 1] : r;
    out[o + 2] = components === 3 ? samples[s + 2] : r;
    out[o + 3] = 255;
  }
  return out;
}

/** The size a picture is scaled to: its longest side at most `side`, proportions kept. */
export function scaledSize(width, height, side) {
  const k = Math.min(1, side / Math.max(width, height));
  return { w: Math.max(1, Math.round(width * k)), h: Math.max(1, Math.round(height * k)) };
}

/** Whether a new encoding of `length` bytes is worth replacing a stream of `oldLength`. */
export function worthReplacing(length, oldLength) {
  return length <= KEEP_UNLESS_BELOW * oldLength;
}

/**
 * The picture's replacement: a copy of its dictionary with the new size, DCTDecode, 8 bits and no
 * DecodeParms, holding `jpeg`. The colour space becomes DeviceRGB (the JPEG has three
 * components) unless it is an ICC-based space of three components, which describes the same
 * samples and stays.
 */
export function replacementPicture(context, stream, jpeg, w, h) {
  const dict = stream.dict.clone(context);
  dict.set(N('Width'), PDFNumber.of(w));
  dict.set(N('Height'), PDFNumber.of(h));
  dict.set(N('Filter'), N('DCTDecode'));
  dict.set(N('BitsPerComponent'), PDFNumber.of(8));
  dict.delete(N('DecodeParms'));
  if (componentsOf(context, stream.dict.get(N('ColorSpace'))) !== 3) dict.set(N('ColorSpace'), N('DeviceRGB'));
  return PDFRawStream.of(dict, jpeg);
}
