#!/usr/bin/env bash
# Draws the player's icon (a rounded play badge on a quiz card) and writes resources/malvesta.ico
# with 16, 24, 32, 48 and 256 pixel images. Needs ImageMagick; the .ico is committed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none \
    -fill '#2E6FB7' -draw 'roundrectangle 16,16 240,240 40,40' \
    -fill '#FFFFFF' -draw 'roundrectangle 52,44 204,212 16,16' \
    -fill '#F2A93B' -draw 'polygon 100,84 100,172 176,128' \
    -fill '#2E6FB7' -draw 'rectangle 76,190 180,198' \
    "$tmp/icon.png"
convert "$tmp/icon.png" -depth 8 -define icon:auto-resize=256,48,32,24,16 "$here/malvesta.ico"
