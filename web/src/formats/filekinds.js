// What kind of file the user handed over, and files that can't be read here at all. What a file's
// first bytes say (`markContentKinds`) is trusted before its name: a PDF named .png opens as a
// PDF. Without that, files from the desktop shell carry no MIME type, so every test also looks
// at the name's extension.
import { state } from '../document/index.js';
import { logCaught } from '../log.js';
import { closeModal, escHtml, modalBox, showModal, uiLang } from '../ui/index.js';
import { startsWith } from './pictures.js';

export const PICTURE_EXT = /\.(png|jpe?g|gif|webp|bmp|heic|heif|avif|svg)$/i;
export const OFFICE_EXT = ['docx', 'docm', 'dotx', 'xlsx', 'xlsm', 'xltx', 'xltm', 'pptx', 'pptm', 'ppsx', 'potx',
  'doc', 'dot', 'xls', 'xlt', 'ppt', 'pps', 'pot'];
// The first eleven are Office Open XML (zip packages).
export const NEW_OFFICE_EXT = OFFICE_EXT.slice(0, 11);

export function extOf(file) {
  const m = /\.([^.]+)$/.exec(String((file && file.name) || ''));
  return m ? m[1].toLowerCase() : '';
}

export function mimeOf(file) {
  return String((file && file.type) || '').toLowerCase();
}

// Kinds told by content (`contentKind`) that are pictures.
export const PICTURE_KINDS = new Set(['png', 'jpeg', 'gif', 'bmp', 'webp', 'heif', 'avif', 'svg']);

/** The kind the file's content showed, or '' when it was not looked at or said nothing known. */
function knownKind(file) {
  return (file && file._kind) || '';
}

export function isPdfFile(file) {
  if (knownKind(file)) return knownKind(file) === 'pdf';
  return mimeOf(file).endsWith('pdf') || extOf(file) === 'pdf';
}

export function isImageFile(file) {
  if (knownKind(file)) return PICTURE_KINDS.has(knownKind(file));
  return mimeOf(file).startsWith('image/') || PICTURE_EXT.test(String(file.name || ''));
}

export function isSvgFile(file) {
  if (knownKind(file)) return knownKind(file) === 'svg';
  return mimeOf(file).includes('svg') || extOf(file) === 'svg';
}

export function isHeifFile(file) {
  if (knownKind(file)) return knownKind(file) === 'heif';
  return /heic|heif/.test(mimeOf(file)) || ['heic', 'heif'].includes(extOf(file));
}

export function isHwpFile(file) {
  return !knownKind(file) && ['hwp', 'hwpx'].includes(extOf(file));
}

export function isOfficeFile(file) {
  return !knownKind(file) && OFFICE_EXT.includes(extOf(file));
}

export function isNewOffice(file) {
  return NEW_OFFICE_EXT.includes(extOf(file));
}

export function isMipName(file) {
  return ['ppdf', 'pfile'].includes(extOf(file));
}

// ---- kinds by content ---------------------------------------------------------------------

// A PDF's header may stand anywhere in its first 1024 bytes; an SVG's root element is looked for
// as far.
export const HEAD_BYTES = 1024;
// HEIF brands of the "ftyp" box (AVIF has its own).
const HEIF_BRANDS = ['heic', 'heix', 'hevc', 'hevx', 'heim', 'heis', 'hevm', 'hevs', 'mif1', 'msf1'];

const ascii = (b, from, to) => String.fromCharCode(...b.subarray(from, to));

/** The kind a file's first bytes show: 'pdf', a picture kind of PICTURE_KINDS, or ''. */
export function contentKind(head) {
  if (startsWith(head, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'png';
  if (startsWith(head, [0xff, 0xd8, 0xff])) return 'jpeg';
  if (ascii(head, 0, 6) === 'GIF87a' || ascii(head, 0, 6) === 'GIF89a') return 'gif';
  if (ascii(head, 0, 2) === 'BM' && head.length >= 26) return 'bmp';
  if (ascii(head, 0, 4) === 'RIFF' && ascii(head, 8, 12) === 'WEBP') return 'webp';
  if (ascii(head, 4, 8) === 'ftyp') {
    const brand = ascii(head, 8, 12);
    if (brand === 'avif' || brand === 'avis') return 'avif';
    if (HEIF_BRANDS.includes(brand)) return 'heif';
  }
  const text = ascii(head, 0, Math.min(head.length, HEAD_BYTES));
  if (/^(\ufeff|\xef\xbb\xbf)?\s*</.test(text) && /<svg[\s>]/.test(text)) return 'svg';
  if (text.includes('%PDF-')) return 'pdf';
  return '';
}

/** Reads each file's first bytes and records the kind they show as `file._kind`. */
export async function markContentKinds(files) {
  for (const file of files) {
    try {
      file._kind = contentKind(new Uint8Array(await file.slice(0, HEAD_BYTES).arrayBuffer()));
    } catch (err) {
      logCaught('reading the start of ' + String(file && file.name), err); // the name decides
      file._kind = '';
    }
  }
}

// ---- locks --------------------------------------------------------------------------------

export const CFB_SIGNATURE = [0xd0, 0xcf, 0x11, 0xe0];

/** The lock kind of a file's first bytes, or '' (marks `file._oldHwp` for Hangul 2.x/3.x). */
export function headLock(head, file) {
  const text = String.fromCharCode(...head.subarray(0, 32));
  if (text.startsWith('SCDSA')) return 'drm';
  const hwp = /^HWP Document File V/.exec(text);
  if (hwp) {
    const version = text.slice(hwp[0].length);
    if (/^[23]\./.test(version)) file._oldHwp = true;
    else if (/^1\./.test(version)) return 'oldhwp:' + version.slice(0, 4);
  }
  const [b0, b1, b2] = head;
  if (b1 === 0xa5 && (b0 === 0x9b || ((b0 === 0xdb || b0 === 0xdc) && b2 < 101))) return 'oldword';
  if ((b0 === 0x31 && b1 === 0xbe && b2 === 0x00) || (b0 === 0xfe && b1 === 0x37 && b2 === 0x00)) return 'oldword';
  return '';
}

/** UTF-16LE stream and data-space names of a compound file as text: a pair whose second byte
 *  is 0 and whose first is printable ASCII gives that character, any other pair a line break. */
export function utf16Names(bytes) {
  const chars = [];
  for (let p = 0; p + 1 < bytes.length; p += 2) {
    const c = bytes[p];
    chars.push(bytes[p + 1] === 0 && c >= 32 && c <= 126 ? String.fromCharCode(c) : '\n');
  }
  return chars.join('');
}

export function officeLock(bytes) {
  const text = utf16Names(bytes);
  if (/DRM(Encrypted|Transform)/.test(text)) return 'aip';
  if (/EncryptedPackage|StrongEncryption|EncryptionInfo/.test(text)) return 'password';
  return '';
}

/** The lock kind of a file ("drm", "oldhwp:V", "oldword", "aip", "password") or ''. */
export async function fileLock(file) {
  try {
    const head = new Uint8Array(await file.slice(0, 32).arrayBuffer());
    const kind = headLock(head, file);
    if (kind) return kind;
    if (!startsWith(head, CFB_SIGNATURE) || !isNewOffice(file)) return '';
    return officeLock(new Uint8Array(await file.arrayBuffer()));
  } catch (err) {
    logCaught('looking for a lock on ' + String(file && file.name), err); // an unreadable file opens, or fails, as it is
    return '';
  }
}

// ---- notices ------------------------------------------------------------------------------

/** The notice's title and two paragraphs for a lock kind, in the page's language; NAME stands
 *  for the file name, set in bold by lockedFileNotice. */
export function lockTexts(kind, name, ko) {
  if (kind.startsWith('oldhwp:')) {
    const v = kind.slice(7);
    return ko
      ? ['옛 한글 파일 (한글 ' + v + ')', 'NAME은(는) 1990년대 한글 ' + v + ' 형식입니다. Tarvo은 한글 97 이후 형식(.hwp, .hwpx)만 열 수 있습니다.',
        '한글(한컴오피스)에서 열어 HWP나 HWPX로 다시 저장한 뒤 열어 주세요.']
      : ['Old Hangul file (Hangul ' + v + ')', 'NAME is a 1990s Hangul ' + v + ' file. Tarvo opens Hangul 97 and later files (.hwp, .hwpx).',
        'Open it in Hangul (Hancom Office) and save it again as HWP or HWPX, then open that.'];
  }
  if (kind === 'oldword') {
    const odd = !/\.(doc|dot)$/i.test(name);
    return ko
      ? ['옛 Word 파일 (Word 2.0 이전)', 'NAME은(는) ' + (odd ? '이름은 다르지만 실제로는 ' : '') + '1990년대 초 Word(Word for Windows 2.0 이전) 문서입니다. Tarvo은 Word 6.0 이후 형식만 열 수 있습니다.',
        'Word에서 열어 .docx로 다시 저장한 뒤 열어 주세요' + (odd ? ' (파일 이름을 .doc로 바꾸면 Word에서 열립니다)' : '') + '.']
      : ['Old Word file (Word 2.0 or older)', 'NAME is ' + (odd ? '— despite its name — ' : '') + 'an early-1990s Word document (Word for Windows 2.0 or older). Tarvo opens Word 6.0 and later files.',
        'Open it in Word and save it as .docx, then open that' + (odd ? ' (rename it to .doc so Word opens it)' : '') + '.'];
  }
  if (kind === 'drm') {
    return ko
      ? ['회사 문서보안(DRM)이 걸린 파일', 'NAME은(는) 회사 문서보안 프로그램(SoftCamp Document Security)으로 암호화되어 있어 Tarvo에서 열 수 없습니다.',
        '회사 PC의 문서보안 프로그램으로 보안을 해제한 뒤(또는 해제된 사본을 받아) 다시 열어 주세요.']
      : ['Locked by company document security', "NAME is encrypted by your company's document security (SoftCamp Document Security), so Tarvo can't open it.",
        "Remove the protection with the company's DRM program (or get an unprotected copy) and open it again."];
  }
  return ko
    ? ['암호가 걸린 Office 파일', 'NAME은(는) 열기 암호가 걸린 Office 파일입니다. Tarvo은 암호가 걸린 Word·Excel·PowerPoint 파일을 아직 열 수 없습니다.',
      'Office에서 암호를 넣어 연 뒤, 파일 ▸ 정보 ▸ 문서 보호 ▸ 암호 설정에서 암호를 지우고 저장하거나, PDF로 저장해서 열어 주세요.']
    : ['Password-protected Office file', "NAME is an Office file with an open password. Tarvo can't open password-protected Word, Excel or PowerPoint files yet.",
      'Open it in Office with the password, then remove the password (File ▸ Info ▸ Protect ▸ Encrypt with Password) or save it as PDF, and open that.'];
}

/** A notice built in the page's language (never translated again): title, paragraphs, "OK".
 *  Closing it marks the open as cancelled by the user. */
export function lockNotice(title, bodyHtml) {
  const ko = uiLang() === 'ko';
  const dlg = modalBox('<h3></h3>' + bodyHtml + '<div class="acts"><button type="button" class="primary" data-act="ok"></button></div>', 'notr');
  dlg.querySelector('h3').textContent = title;
  const ok = dlg.querySelector('[data-act="ok"]');
  ok.textContent = ko ? '확인' : 'OK';
  ok.onclick = () => closeModal();
  dlg._onclose = () => {
    state._userCancel = true;
  };
  showModal(dlg);
  ok.focus();
  return dlg;
}

export function lockedFileNotice(file, kind) {
  const name = String(file.name || '');
  const [title, ...paras] = lockTexts(kind, name, uiLang() === 'ko');
  const bold = '<b>' + escHtml(name) + '</b>';
  // The name is put in after escaping, so its text never reaches the HTML as markup.
  const body = paras.map((p) => '<p class="lead">' + escHtml(p).replace('NAME', () => bold) + '</p>').join('');
  return lockNotice(title, body);
}
