// The levels of size reduction and how sizes are shown.

/** The levels: label, longest side in pixels, JPEG quality. */
export const COMPRESS_LEVELS = [
  { key: 'high', label: 'High quality', side: 2400, quality: 0.85 },
  { key: 'medium', label: 'Medium', side: 1600, quality: 0.75 },
  { key: 'low', label: 'Small file', side: 1000, quality: 0.6 },
];
export const COMPRESS_DEFAULT = 'medium';
const MB = 1048576;

/** A size for people: "1.5 MB" from 1,048,576 bytes on, else "12 KB" (at least 1). */
export function fmtSize(bytes) {
  if (bytes >= MB) return (bytes / MB).toFixed(1) + ' MB';
  return Math.max(1, Math.round(bytes / 1024)) + ' KB';
}
