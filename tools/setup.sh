#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, then the page's npm packages.
# Safe to run again: packages already present are skipped, and npm runs only when the lock changed.
# With --bench it also installs what only the benchmarks use (`make bench`): Evince, the viewer
# the start-up is measured beside, and xwd, which reads the screen for it.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config git curl
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libbrotli-dev brotli
  nlohmann-json3-dev libfontconfig-dev libfreetype-dev libsecret-1-dev libglib2.0-dev
  libgtest-dev googletest
  fonts-nanum fonts-dejavu-core fonts-naver-d2coding fonts-noto-cjk woff2
  xvfb xauth openbox dbus dbus-x11 webkit2gtk-driver xdotool wmctrl x11-utils x11-apps
  qpdf poppler-utils python3-dbusmock ghostscript openssl libnss3-tools liblcms2-utils
  libheif-examples
  librsvg2-bin
  python3-docx python3-openpyxl python3-pil libxml2-utils unzip file img2pdf wdiff
)

# Only for the benchmarks.
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(evince x11-apps tesseract-ocr tesseract-ocr-eng tesseract-ocr-kor)
fi

missing=()
# The machine may carry its own Node.js; Debian's is taken only when there is none.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages: reinstall only when package-lock.json is newer than what node_modules holds.
if [ -f package-lock.json ]; then
  stamp=node_modules/.package-lock.json
  if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
fi
