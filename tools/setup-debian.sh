#!/usr/bin/env bash
# Installs what building and testing Malvesta needs on Debian 12. Safe to run again.
set -euo pipefail
packages=(
    cmake ninja-build g++ clang clang-format pkg-config python3 libglib2.0-bin
    libgtest-dev libgmock-dev googletest libbenchmark-dev libpugixml-dev libssl-dev
    libclang-rt-14-dev
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    wine wine64 wine32:i386 fonts-wine xvfb xdotool x11-utils x11-apps imagemagick openbox
    libgtk-3-dev libwebkit2gtk-4.1-dev libfontconfig-dev libfreetype-dev haxe bubblewrap xdg-dbus-proxy
    lintian desktop-file-utils appstream unzip time locales
    python3-gi gir1.2-gtk-3.0
    pulseaudio pulseaudio-utils gstreamer1.0-pulseaudio
    fonts-ipafont-gothic fonts-arabeyes
    chromium firefox-esr
    zlib1g-dev liblzma-dev libz-mingw-w64-dev libzip-dev
)
# The machine image may bring its own Node.js with npm; Debian's is only a fallback.
command -v npm >/dev/null || packages+=(nodejs npm)
# Wine's 32-bit half (for the 32-bit player) comes from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo dpkg --add-architecture i386
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The desktops' languages the tests play in: GTK's own texts come in them.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
for l in fr_FR ru_RU ja_JP; do
    locale -a 2>/dev/null | grep -qix "$l.utf-\?8" || $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
done
# The Linux player's engine (Ruffle's web build) and the browser tests' driver (puppeteer-core,
# which downloads no browser: the tests run Debian's), pinned by package-lock.json.
(cd "$(dirname "$0")/.." && npm ci --no-audit --no-fund)
