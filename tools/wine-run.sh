#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in a quiet prefix of the build tree's own
# (made on first use), so tests never touch the user's ~/.wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${MALVESTA_WINEPREFIX:-$here/build/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    flock "$WINEPREFIX" -c 'test -f "$WINEPREFIX/system.reg" || wineboot -i >/dev/null 2>&1' || true
fi
exec wine "$@"
