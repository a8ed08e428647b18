# shellcheck shell=bash
# Shared by tests/e2e/run.sh and bench/startup_wine.sh: one Xvfb, one Wine prefix with the
# stand-in control registered machine-wide, one wineserver kept for the whole run.
# Expects: E2E_BUILD (the Windows build tree), E2E_WORK (a scratch folder), E2E_DISPLAY.
# The build tree's bitness (E2E_BITS, from its driver) decides the loader its programs run with
# (`wine`, below) and the registry view the stand-in is registered in; the prefix is a 64-bit one,
# with Wine's 32-bit half when Wine has it, and Wine's own tools run as 64-bit programs (`wine64`).

E2E_TOOLS="$E2E_BUILD/tests/e2e"
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-loaders.sh"
E2E_BITS=$(pe_bits "$E2E_TOOLS/e2e_driver.exe" 2>/dev/null || echo 64)
E2E_LOADER=$(wine_loader "$E2E_BITS") || E2E_LOADER=""
export WINEPREFIX="$E2E_WORK/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;iexplore.exe=n"
export WINEARCH=win64
# A program that starts one of the other bitness finds that loader beside this one.
export WINELOADER=${E2E_LOADER:-$WINE64}
export DISPLAY="$E2E_DISPLAY"
C="$WINEPREFIX/drive_c"
E2E_XVFB_PID=""

e2e_log() { echo "[$(date +%H:%M:%S)] $*" >&2; }

# Programs of the build tree run with "$E2E_LOADER", Wine's own tools with "$WINE64".
# The registry view of the build tree's bitness, for reg.exe.
E2E_REG_VIEW="/reg:$E2E_BITS"
# Where the regsvr32 of that bitness lives.
if [ "$E2E_BITS" = 32 ]; then E2E_SYSTEM='C:\windows\syswow64'; else E2E_SYSTEM='C:\windows\system32'; fi

e2e_start_display() {
    local n=${E2E_DISPLAY#:}
    if [ -e "/tmp/.X11-unix/X$n" ] && xdpyinfo -display "$E2E_DISPLAY" >/dev/null 2>&1; then
        e2e_log "display $E2E_DISPLAY already running; using it"
        return
    fi
    rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
    Xvfb "$E2E_DISPLAY" -screen 0 1280x1024x24 -noreset -nolisten tcp >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    for _ in $(seq 100); do
        xdpyinfo -display "$E2E_DISPLAY" >/dev/null 2>&1 && return
        sleep 0.05
    done
    e2e_log "Xvfb did not come up"
    return 1
}

# Windows path of a file under drive_c.
winpath() {
    local p
    case "$1" in
    "$C"/*) p=${1#"$C"/}; echo "C:\\${p//\//\\}" ;;
    *) echo "Z:${1//\//\\}" ;;
    esac
}

e2e_make_prefix() {
    [ -n "$E2E_LOADER" ] || { e2e_log "cannot run $E2E_BITS-bit programs"; return 1; }
    # A server left on an earlier prefix of this path would outlive the folder.
    [ -d "$WINEPREFIX" ] && timeout 10 wineserver -k 2>/dev/null
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    timeout 120 "$WINE64" wineboot -i >"$E2E_WORK/wineboot.log" 2>&1 || { e2e_log "wineboot failed"; return 1; }
    timeout 30 wineserver -w || true
    # From here on one persistent server for everything the run does.
    e2e_start_server
    cp /usr/share/wine/fonts/tahoma*.ttf /usr/share/wine/fonts/marlett.ttf "$C/windows/Fonts/" 2>/dev/null || true
    local user
    for user in "$C"/users/*/; do
        [ -L "${user}Desktop" ] || [ -d "${user}Desktop" ] || continue
        for f in Desktop Documents Downloads Music Pictures Videos Templates; do
            if [ -L "$user$f" ]; then rm -f "$user$f"; mkdir -p "$user$f"; fi
        done
    done
    mkdir -p "$C/e2e/bin"
    cp "$E2E_TOOLS"/standin_flash.dll "$E2E_TOOLS"/e2e_*.exe "$C/e2e/bin/"
    # The browser the player starts for the download page: a recorder wherever the shell may look.
    local ie
    for ie in "$C/e2e/bin/iexplore.exe" "$C/windows/system32/iexplore.exe" \
        "$C/Program Files/Internet Explorer/iexplore.exe"; do
        cp "$E2E_TOOLS/e2e_recorder.exe" "$ie"
    done
    cat >"$E2E_WORK/tweaks.reg" <<EOF
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Managed"="N"
"Decorated"="Y"

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\iexplore.exe]
@="C:\\\\e2e\\\\bin\\\\iexplore.exe"
EOF
    timeout 30 "$WINE64" regedit /S "$(winpath "$E2E_WORK/tweaks.reg")" >/dev/null 2>&1
    e2e_register
}

e2e_start_server() { wineserver -p 2>/dev/null || true; }
e2e_stop_server() { wineserver -k 2>/dev/null || true; }

# The stand-in, built for the tree's bitness, registered in that bitness's view by its regsvr32.
e2e_register() { timeout 30 "$E2E_LOADER" "$E2E_SYSTEM\\regsvr32.exe" /s 'C:\e2e\bin\standin_flash.dll' >/dev/null 2>&1; }
e2e_unregister() { timeout 30 "$E2E_LOADER" "$E2E_SYSTEM\\regsvr32.exe" /s /u 'C:\e2e\bin\standin_flash.dll' >/dev/null 2>&1; }

# driver ARGS...: runs the driver in the prefix; its output on stdout (CR stripped).
driver() { timeout 40 "$E2E_LOADER" 'C:\e2e\bin\e2e_driver.exe' "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

e2e_cleanup() {
    e2e_stop_server
    if [ -n "$E2E_XVFB_PID" ]; then kill "$E2E_XVFB_PID" 2>/dev/null || true; fi
}
