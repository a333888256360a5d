// One picture made smaller: decoded as stored (a JPEG without its EXIF turn and without colour
// conversion, so its samples still mean what the PDF says they mean), scaled down, encoded as
// JPEG, and put in place of the old stream when that saves at least a tenth.
import { canvasBytes, jpegOrientation, makeCanvas, withUprightTag } from '../formats/index.js';
import { flateSamples, replacementPicture, rgbaOfSamples, scaledSize, shrinkablePicture, worthReplacing } from '../pdf/compress/index.js';
import { releaseCanvas } from '../stage/index.js';

// How a stored JPEG is decoded: no EXIF turn, no colour conversion.
const AS_STORED = { imageOrientation: 'none', colorSpaceConversion: 'none' };

/** A stored JPEG decoded as stored, or null when the engine can't (the picture is then kept). */
async function decodeJpegAsStored(bytes) {
  const orientation = jpegOrientation(bytes);
  const blob = new Blob([orientation ? withUprightTag(bytes, orientation) : bytes], { type: 'image/jpeg' });
  try {
    return await createImageBitmap(blob, AS_STORED);
  } catch (err) {
    if (!(err instanceof TypeError)) return null;
  }
  // An engine that knows another spelling of the options: the upright tag already stops the turn.
  try {
    return await createImageBitmap(blob, { colorSpaceConversion: 'none' });
  } catch {
    return null;
  }
}

/** A Flate picture's samples on a canvas of its own size, or null when the data is short. */
function flateCanvas(stream, info) {
  const samples = flateSamples(stream, info);
  if (!samples) return null;
  const canvas = makeCanvas(info.width, info.height);
  const pixels = new ImageData(rgbaOfSamples(samples, info.width, info.height, info.components), info.width, info.height);
  canvas.getContext('2d').putImageData(pixels, 0, 0);
  return canvas;
}

/** The picture as something drawable of its stored size, or null when it can't be read as it
 *  is stored. */
async function drawableOf(stream, info) {
  if (info.filter === 'FlateDecode') return flateCanvas(stream, info);
  const bitmap = await decodeJpegAsStored(stream.getContents());
  if (bitmap && (bitmap.width !== info.width || bitmap.height !== info.height)) {
    bitmap.close();
    return null;
  }
  return bitmap;
}

function release(drawn) {
  if (typeof drawn.close === 'function') drawn.close();
  else releaseCanvas(drawn);
}

/**
 * Re-encodes one picture stream (`ref` in `context`) with its longest side at most `side` and
 * JPEG `quality`; `masks` are the streams other pictures use as masks, never touched. Answers
 * the bytes saved, 0 when the picture was left as it was.
 */
export async function shrinkImage(context, ref, stream, side, quality, masks) {
  const info = shrinkablePicture(context, ref, stream, masks);
  if (!info) return 0;
  const drawn = await drawableOf(stream, info);
  if (!drawn) return 0;
  const { w, h } = scaledSize(info.width, info.height, side);
  const canvas = makeCanvas(w, h);
  let jpeg;
  try {
    const ctx = canvas.getContext('2d');
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(drawn, 0, 0, w, h);
    jpeg = await canvasBytes(canvas, 'image/jpeg', quality);
  } finally {
    release(drawn);
    releaseCanvas(canvas);
  }
  const oldLength = stream.getContents().length;
  if (!worthReplacing(jpeg.length, oldLength)) return 0;
  context.assign(ref, replacementPicture(context, stream, jpeg, w, h));
  return oldLength - jpeg.length;
}
