// The About box's HTML: the version, what the program needs, and the open-source components it
// ships, from the list the build writes. Node tests build it from a given list.
import { TARVO_VERSION, escHtml } from '../ui/index.js';

const TEXT = {
  title: { en: 'About Tarvo', ko: '타르보 정보' },
  name: { en: 'Tarvo — PDF and HWP workbench', ko: '타르보 — PDF·한글 문서 작업대' },
  desktop: { en: 'desktop app', ko: '데스크톱 앱' },
  web: { en: 'web app', ko: '웹 앱' },
  version: { en: 'Version', ko: '버전' },
  privacy: {
    en: 'Files are processed on this device only and never uploaded.',
    ko: '파일은 이 기기 안에서만 처리되고 서버로 올라가지 않습니다.',
  },
  requirements: { en: 'Requirements', ko: '요구 사항' },
  needsDesktop: {
    en: 'Linux on x86-64 with GTK 3 and WebKitGTK 4.1.',
    ko: 'GTK 3과 WebKitGTK 4.1이 있는 x86-64 리눅스.',
  },
  needsWeb: {
    en: 'A current browser with WebAssembly.',
    ko: 'WebAssembly를 지원하는 최신 브라우저.',
  },
  components: { en: 'Open-source components', ko: '오픈 소스 구성 요소' },
  componentsLead: {
    en: 'Tarvo is built with these components, each under its own licence; their licence texts come with the program.',
    ko: '타르보는 아래 구성 요소로 만들었으며, 구성 요소마다 자체 라이선스를 따릅니다. 라이선스 전문은 프로그램과 함께 들어 있습니다.',
  },
  head: { en: ['Component', 'Version', 'Licence'], ko: ['구성 요소', '버전', '라이선스'] },
  framework: { en: 'Desktop framework', ko: '데스크톱 프레임워크' },
  font: { en: 'Font', ko: '글꼴' },
  unavailable: { en: 'The component list could not be read.', ko: '구성 요소 목록을 읽지 못했습니다.' },
  close: { en: 'Close', ko: '닫기' },
};


/** One row of the component table; the name links to the project when it has an address. */
function componentRow(c, lang) {
  const kind = c.kind === 'framework' ? TEXT.framework[lang] : c.kind === 'font' ? TEXT.font[lang] : '';
  const name = c.url && /^https?:\/\//.test(c.url)
    ? `<a href="${escHtml(c.url)}" target="_blank" rel="noopener noreferrer">${escHtml(c.name)}</a>` : escHtml(c.name);
  const about = [kind, c.description].filter(Boolean).map((t) => escHtml(t)).join(' · ');
  return `<tr><td>${name}${about ? `<div class="muted">${about}</div>` : ''}</td><td>${escHtml(c.version)}</td><td>${escHtml(c.license)}</td></tr>`;
}

/**
 * The About box's inner HTML in `lang`. `info`: the shell's application information (or null
 * in a browser); `components`: the build's list, or null when it could not be read. The desktop
 * framework's rows show only in the desktop app.
 */
export function aboutHtml(lang, { info = null, components = null } = {}) {
  const desktop = !!info;
  const version = (info && info.version) || TARVO_VERSION;
  const rows = (components || []).filter((c) => desktop || c.kind !== 'framework').map((c) => componentRow(c, lang)).join('');
  const table = components
    ? `<table class="components"><thead><tr>${TEXT.head[lang].map((h) => `<th>${escHtml(h)}</th>`).join('')}</tr></thead><tbody>${rows}</tbody></table>`
    : `<p class="muted">${escHtml(TEXT.unavailable[lang])}</p>`;
  return `<h3>${escHtml(TEXT.title[lang])}</h3>`
    + `<p class="lead"><b>${escHtml(TEXT.name[lang])}</b><br>${escHtml(TEXT.version[lang])} ${escHtml(version)} · ${escHtml((desktop ? TEXT.desktop : TEXT.web)[lang])}</p>`
    + `<p>${escHtml(TEXT.privacy[lang])}</p>`
    + `<h4>${escHtml(TEXT.requirements[lang])}</h4><p>${escHtml((desktop ? TEXT.needsDesktop : TEXT.needsWeb)[lang])}</p>`
    + `<h4>${escHtml(TEXT.components[lang])}</h4><p>${escHtml(TEXT.componentsLead[lang])}</p>${table}`
    + `<div class="acts"><button type="button" class="primary" data-act="close">${escHtml(TEXT.close[lang])}</button></div>`;
}
