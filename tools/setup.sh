#!/usr/bin/env bash
# Installs the Debian packages that the given purpose needs, if missing.
# Usage: tools/setup.sh play|package|windows|web|web-test|test
set -euo pipefail

packages=(cmake make g++ pkg-config liballegro4-dev zlib1g-dev)
if [[ "${1:-play}" == test ]]; then
  packages+=(libgtest-dev libbenchmark-dev libxtst-dev xvfb xdotool imagemagick x11-utils
             clang libclang-rt-14-dev clang-tidy cppcheck
             lintian autopkgtest mmdebstrap uidmap desktop-file-utils appstream man-db openbox wmctrl ltrace
             weston xwayland)
fi

# The Windows build: the cross compiler, and zip for the players' archive;
# the tests run it under Wine.
if [[ "${1:-play}" == test || "${1:-play}" == windows ]]; then
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 zip unzip)
fi
if [[ "${1:-play}" == test ]]; then
  # xmllint reads the exe's manifest.
  packages+=(wine wine64 libwine fonts-wine libxml2-utils)
fi

# The browser build: Debian's emscripten, and zip for the site's archive. Its
# tests drive Debian's Chromium and Firefox with puppeteer-core from npm and
# WebKitGTK's MiniBrowser through its WebDriver on an Xvfb, and paint a pack
# with ImageMagick.
if [[ "${1:-play}" =~ ^(test|web|web-test)$ ]]; then
  packages+=(emscripten zip patch)
fi
if [[ "${1:-play}" =~ ^(test|web-test)$ ]]; then
  packages+=(chromium firefox-esr webkit2gtk-driver xvfb imagemagick unzip)
  command -v npm >/dev/null || packages+=(npm)
fi

if [[ "${1:-play}" == test || "${1:-play}" == package ]]; then
  packages+=(debhelper dpkg-dev fakeroot)
fi

missing=()
for p in "${packages[@]}"; do
  if [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != *'ok installed'* ]]; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if ((EUID != 0)); then
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
