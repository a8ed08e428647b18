#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in a quiet prefix of the build tree's own
# (made on first use), so tests never touch the user's ~/.wine. The loader follows the
# program's bitness; 32-bit programs get a prefix with Wine's 32-bit half (syswow64).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/wine-loaders.sh"
bits=$(pe_bits "$1" 2>/dev/null || echo 64)
loader=$(wine_loader "$bits")
export WINEPREFIX="${MALVESTA_WINEPREFIX:-$here/build/wine-prefix-$bits}"
export WINEARCH=win64
export WINELOADER=$loader
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ] || { [ "$bits" = 32 ] && [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; }; then
    mkdir -p "$WINEPREFIX"
    export MALVESTA_BITS=$bits
    flock "$WINEPREFIX" -c '
        if [ ! -f "$WINEPREFIX/system.reg" ] || { [ "$MALVESTA_BITS" = 32 ] && [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; }; then
            # A prefix made before Wine had its 32-bit half cannot run 32-bit programs: made anew.
            wineserver -k 2>/dev/null || true
            find "$WINEPREFIX" -mindepth 1 -delete
            WINELOADER=/usr/lib/wine/wine64 /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
        fi'
fi
exec "$loader" "$@"
