#!/usr/bin/env bash
# End-to-end scenarios of the Windows player under Wine: tests/e2e/run.sh BUILD_DIR [SCENARIO...]
# Knobs: E2E_DISPLAY (default :71, a display of this run's own), E2E_BACKTRACE=1 (a crashing
# player prints Wine's backtrace). Scenario names: see ALL at the end.
# Each scenario starts malvesta.exe (copied as Quiz1.exe beside a package of its own) in one
# shared Wine prefix with the stand-in control, drives it like a user through the driver program
# or xdotool, and checks what the user sees, what the control was asked and the files on disk.
# One trace per scenario in BUILD_DIR/e2e/traces. Ends with "N passed, M failed".
set -uo pipefail

BUILD=$(cd "${1:?usage: run.sh BUILD_DIR [SCENARIO...]}" && pwd)
shift
# shellcheck disable=SC2034 # read by lib.sh
E2E_BUILD=$BUILD
E2E_WORK="$BUILD/e2e"
E2E_DISPLAY=${E2E_DISPLAY:-:71}
PLAYER="$BUILD/app/malvesta.exe"
source "$(dirname "$0")/lib.sh"

TRACES="$E2E_WORK/traces"
# E2E_BACKTRACE=1: a crashing player prints Wine's backtrace into its trace instead of just ending.
PLAYER_OVERRIDES=$WINEDLLOVERRIDES
[ "${E2E_BACKTRACE:-0}" = 1 ] && PLAYER_OVERRIDES=${WINEDLLOVERRIDES//;winedbg.exe=d/}
START=$(date +%s)
mkdir -p "$E2E_WORK"
rm -rf "$TRACES"
mkdir -p "$TRACES"

USER=${USER:-$(id -un)}
DOWNLOAD_HOST=$(sed -n 's/^MALVESTA_DOWNLOAD_HOST:STRING=//p' "$BUILD/CMakeCache.txt")
DESKTOP="$C/users/$USER/Desktop"
APPDATA="$C/users/$USER/AppData/Roaming"
TRUST_DIR="$APPDATA/Macromedia/Flash Player/#Security/FlashPlayerTrust"

# ---------------------------------------------------------------------------------------------
# Checks: every failed check fails its scenario and is listed in the summary.

source "$(dirname "$0")/../support/checks.sh"

# check_comctl6 NAME: the running player has the common controls loaded, from the version 6
# assembly the manifest asks for.
check_comctl6() {
    check_re "$1" 'module=[^
]*common-controls[^
]*_6\.[^
]*comctl32\.dll' "$(driver modules --exe "$EXE" --not-class '#32770' | tr 'A-Z' 'a-z' | grep comctl32)"
}

# settle SECS EXPECTED CMD...: runs CMD until it prints EXPECTED or SECS pass; prints the last
# output. Waits on what the user would see instead of sleeping a fixed time.
settle() {
    local secs=$1 want=$2 out end
    shift 2
    end=$(($(date +%s%N) + secs * 1000000000))
    while :; do
        out=$("$@")
        [ "$out" == "$want" ] && break
        [ "$(date +%s%N)" -ge "$end" ] && break
        sleep 0.1
    done
    echo "$out"
}
settle_re() { # SECS REGEX CMD...: likewise, until the output matches REGEX
    local secs=$1 re=$2 out end
    shift 2
    end=$(($(date +%s%N) + secs * 1000000000))
    while :; do
        out=$("$@")
        [[ "$out" =~ $re ]] && break
        [ "$(date +%s%N)" -ge "$end" ] && break
        sleep 0.1
    done
    echo "$out"
}
standin_log() { tr '\n' ' ' <"$PKG/standin.log"; }
recorder_log() { cat "$PKG/recorder.log" 2>/dev/null; }

# Driver output as an associative array K: parse "key=value" lines.
declare -A K
parse() {
    K=()
    local line
    while IFS= read -r line; do
        [[ "$line" == *=* ]] && K["${line%%=*}"]="${line#*=}"
    done <<<"$1"
}
k() { echo "${K[$1]:-}"; }

# ---------------------------------------------------------------------------------------------
# Packages and players

SCEN=""
PKG=""
EXE=""
PID=""

# package [--no-folder] [--no-settings] [--no-movie]: a copy of the player as Quiz1.exe beside
# Quiz1\ with standalone.xml (from $SETTINGS) and Quiz1.swf (from $MOVIE, a stand-in script).
package() {
    PKG="$C/e2e/$SCEN"
    rm -rf "$PKG"
    mkdir -p "$PKG"
    cp "$PLAYER" "$PKG/Quiz1.exe"
    EXE=$(winpath "$PKG/Quiz1.exe")
    local folder=1 settings=1 movie=1 a
    for a in "$@"; do
        case $a in
        --no-folder) folder=0 ;;
        --no-settings) settings=0 ;;
        --no-movie) movie=0 ;;
        esac
    done
    [ $folder = 1 ] || return 0
    mkdir -p "$PKG/Quiz1"
    [ $settings = 0 ] || printf '%s' "${SETTINGS:-}" >"$PKG/Quiz1/standalone.xml"
    [ $movie = 0 ] || printf '%b' "${MOVIE:-#standin\n}" >"$PKG/Quiz1/Quiz1.swf"
    [ -z "${PAGE:-}" ] || printf '%b' "$PAGE" >"$PKG/page.txt"
}

settings_xml() { # CAPTION WIDTH HEIGHT COLOR FULLSCREEN TRUST
    SETTINGS="<?xml version=\"1.0\"?>
<quiz>
  <caption>$1</caption>
  <width>$2</width>
  <height>$3</height>
  <color>$4</color>
  <fullscreen>$5</fullscreen>
  <LocalWithNetworking>$6</LocalWithNetworking>
</quiz>
"
}

# start [CWD]: runs the package's player in the background; PID is the wine process.
start() {
    local cwd=${1:-$PKG}
    : >"$PKG/standin.log"
    (cd "$cwd" && STANDIN_LOG=$(winpath "$PKG/standin.log") RECORDER_LOG=$(winpath "$PKG/recorder.log") \
        STANDIN_FAIL="${FAIL_KNOBS:-}" STANDIN_KEYS="${CONTROL_KEYS:-}" STANDIN_PAGE=$(winpath "$PKG/page.txt") \
        WINEDLLOVERRIDES="$PLAYER_OVERRIDES" \
        exec timeout 90 "$E2E_LOADER" "$EXE" >>"$TRACES/$SCEN.wine.log" 2>&1) &
    PID=$!
}

main_window() { # waits for the player's main window and parses its facts
    local out
    out=$(driver find --exe "$EXE" --not-class '#32770' --timeout "${1:-10000}")
    parse "$out"
    echo "$out" | sed 's/^/    /'
    [ "$(k found)" = 1 ]
}

msgbox() { # waits for a message box of the player
    local out
    out=$(driver msgbox --exe "$EXE" --timeout "${1:-10000}")
    parse "$out"
    echo "$out" | sed 's/^/    /'
    [ "$(k found)" = 1 ]
}

# wait_exit [SECONDS]: waits for the player to end; RC := its exit code, or "running".
RC=""
wait_exit() {
    local t=${1:-10} i
    RC=running
    for ((i = 0; i < t * 20; i++)); do
        if ! kill -0 "$PID" 2>/dev/null; then
            wait "$PID"
            RC=$?
            return
        fi
        sleep 0.05
    done
}

stop_player() { # closes the main window like a user; the player must end cleanly
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
        driver close --exe "$EXE" --not-class '#32770' --timeout 500 >/dev/null
        wait_exit 5
        if [ "$RC" = running ]; then
            fail "player did not end when its window was closed (killed)"
            kill "$PID" 2>/dev/null
            pkill -P "$PID" 2>/dev/null
            wait "$PID" 2>/dev/null
        else
            check "player ends cleanly when its window is closed (exit code)" 0 "$RC"
        fi
    fi
    PID=""
    return 0
}

calls() { grep -E '^(put|call) ' "$PKG/standin.log"; }
# The control calls start-up makes, in order, for a movie colour given as 0xRRGGBB.
startup_calls() {
    echo "put Menu false vt=11
put BackgroundColor $1 vt=3
put Movie \"C:\\\\e2e\\\\$SCEN\\\\Quiz1\\\\Quiz1.swf\" vt=8
call SetVariable \"varw\" \"2.00\"
call Play"
}

# check_label_drawn CAPTION X Y: a label has no window of its own. Its caption must be drawn in
# the form's font (Tahoma 8 pt) with its top-left corner at client (X,Y), on the plain ground of
# the panel above the first button: exactly where the same text drawn by the driver at (X,Y) in
# that font leaves ink.
check_label_drawn() {
    local caption=$1 x=$2 y=$3 own ink i l t r b
    own=$(driver textink --face Tahoma --height -11 --text "$caption" | sed -n 's/^ink=//p')
    IFS=, read -r l t r b <<<"$own"
    local want="$((x + l)),$((y + t)),$((x + r)),$((y + b))"
    for ((i = 0; i < 15; i++)); do
        ink=$(driver ink --exe "$EXE" --not-class '#32770' --rect "$((x - 4)),$((y - 4)),560,78" |
            sed -n 's/^ink=//p')
        [ "$ink" == "$want" ] && break
        sleep 0.2
    done
    check "label drawn at ($x,$y), its caption in the form's font" "$want" "$ink"
}

client_pixel() { # X Y inside the main window's client area (needs K from main_window)
    local ox oy
    IFS=, read -r ox oy <<<"$(k client_origin)"
    screen_pixel $((ox + $1)) $((oy + $2))
}
screen_pixel() {
    xwd -root -silent -display "$DISPLAY" | convert xwd:- -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f'
}

x_net_wm_icon() { # TITLE: the icon property of the X window of that title, as xprop prints it
    local w
    w=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$w" ] && xprop -id "$w" _NET_WM_ICON
}

x_icon() { # TITLE: a digest of the icon the X window of that title shows
    local icon
    icon=$(x_net_wm_icon "$1") && [ -n "$icon" ] && md5sum <<<"$icon" | cut -c1-12
}

x_icon_sizes() { # TITLE: the sizes of the images in the icon the X window of that title shows
    x_net_wm_icon "$1" | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | sort -n | paste -sd ' '
}

centred_at() { # W H: where the outer rectangle of that size goes when centred on the screen
    local x=$(((1280 - $1) / 2)) y=$(((1024 - $2) / 2))
    ((x < 0)) && x=0
    ((y < 0)) && y=0
    echo "$x,$y,$1,$2"
}
check_centred() { # the parsed window is centred on the 1280 x 1024 screen
    local x y w h
    IFS=, read -r x y w h <<<"$(k window)"
    check "window centred" "$(centred_at "$w" "$h")" "$(k window)"
}

press_escape() {
    driver key --exe "$EXE" --not-class '#32770' --vk 27 --mode "${ESC_MODE:-input}" | sed 's/^/    /'
    sleep 0.2
}
await_window() { # KEY VALUE: re-reads the main window until KEY has VALUE (3 s at most)
    local i
    for ((i = 0; i < 15; i++)); do
        main_window 2000 >/dev/null
        [ "$(k "$1")" == "$2" ] && return
        sleep 0.1
    done
}

# ---------------------------------------------------------------------------------------------
# Issue "player on Windows"

scenario_no_control_install_panel() {
    e2e_unregister
    SETTINGS="" package --no-folder
    start
    main_window || { fail "no main window"; return; }
    check "caption" "Malvesta" "$(k title)"
    check "client size" "600x468" "$(k client)"
    check "sizeable caption" "1 1" "$(k caption) $(k sizeable)"
    check_centred
    local kids
    kids=$(driver children --exe "$EXE" --not-class '#32770')
    echo "$kids" | sed 's/^/    /'
    local install restart
    install=$(grep -F 'text="Install Flash"' <<<"$kids")
    restart=$(grep -F 'text="Restart"' <<<"$kids")
    check_label_drawn "Please install Flash Player in order to view this content." 40 32
    check_re "Install Flash at (40,80) 153x25" 'class="Button".*rect=40,80,153,25 visible=1' "$install"
    check_re "Restart at (40,111) 153x25" 'class="Button".*rect=40,111,153,25 visible=1' "$restart"
    local oi or
    oi=$(sed -n 's/.*order=\([0-9]*\).*/\1/p' <<<"$install")
    or=$(sed -n 's/.*order=\([0-9]*\).*/\1/p' <<<"$restart")
    check "Install Flash before Restart in tab order" "yes" "$([ -n "$oi" ] && [ -n "$or" ] && ((oi < or)) && echo yes || echo "no ($oi, $or)")"
    check "no control was created" "" "$(grep -c . "$PKG/standin.log" | grep -v '^0$')"
    local face
    face=$(driver syscolor 15 | sed -n 's/^rgb=//p')
    check "panel colour is the button face" "$face" "$(settle 3 "$face" client_pixel 400 400)"
    check_comctl6 "the panel's controls are common controls version 6 (manifest)"
    stop_player
    e2e_register
}

# Registered, but its server is gone (an uninstall that left its class behind): creating the
# control fails, and the player shows the install panel as it does without any registration.
scenario_control_registration_broken() {
    e2e_unregister
    local key='HKLM\Software\Classes\CLSID\{D27CDB6E-AE6D-11CF-96B8-444553540000}\InprocServer32'
    timeout 30 "$WINE64" reg add "$key" /ve /d 'C:\e2e\gone\Flash.ocx' /f "$E2E_REG_VIEW" >/dev/null 2>&1
    settings_xml "My quiz" 800 600 255 no no
    MOVIE='#standin\n' package
    start
    main_window || { fail "no main window"; return; }
    check "caption stays the form's" "Malvesta" "$(k title)"
    check "client size stays the form's" "600x468" "$(k client)"
    local kids
    kids=$(driver children --exe "$EXE" --not-class '#32770')
    check_re "install panel shown" 'text="Install Flash".*visible=1' "$(grep -F 'text="Install Flash"' <<<"$kids")"
    check "no control was created" "" "$(grep -c . "$PKG/standin.log" | grep -v '^0$')"
    stop_player
    timeout 30 "$WINE64" reg delete 'HKLM\Software\Classes\CLSID\{D27CDB6E-AE6D-11CF-96B8-444553540000}' /f "$E2E_REG_VIEW" >/dev/null 2>&1
    e2e_register
}

# Registered only for the other bitness (a 64-bit Windows with just the 32-bit control, for a
# 64-bit player): this process cannot load that server, so the player shows the install panel.
scenario_control_other_bitness() {
    e2e_unregister
    local other=32
    [ "$E2E_BITS" = 32 ] && other=64
    local key='HKLM\Software\Classes\CLSID\{D27CDB6E-AE6D-11CF-96B8-444553540000}'
    timeout 30 "$WINE64" reg add "$key\InprocServer32" /ve /d 'C:\e2e\bin\standin_flash.dll' /f "/reg:$other" >/dev/null 2>&1
    settings_xml "My quiz" 800 600 255 no no
    MOVIE='#standin\n' package
    start
    main_window || { fail "no main window"; return; }
    check "caption stays the form's" "Malvesta" "$(k title)"
    check_re "install panel shown" 'text="Install Flash".*visible=1' \
        "$(driver children --exe "$EXE" --not-class '#32770' | grep -F 'text="Install Flash"')"
    check "no control was created" "" "$(grep -c . "$PKG/standin.log" | grep -v '^0$')"
    stop_player
    timeout 30 "$WINE64" reg delete "$key" /f "/reg:$other" >/dev/null 2>&1
    e2e_register
}

scenario_complete_package() {
    settings_xml "My quiz" 800 600 255 no no
    MOVIE='#standin\n' package
    touch "$E2E_WORK/before-run"
    sleep 0.1
    start
    main_window || { fail "no main window"; return; }
    check "caption" "My quiz" "$(k title)"
    check "client size" "800x600" "$(k client)"
    check "sizeable caption" "1 1" "$(k caption) $(k sizeable)"
    check_centred
    check "movie background shows the configured red" "ff0000" "$(settle 3 ff0000 client_pixel 400 300)"
    local expected
    expected="$(startup_calls 0xFF0000)"
    check "control asked Menu, BackgroundColor, Movie, SetVariable, Play in order" "$expected" "$(calls)"
    check_re "activated in place after Play" 'call Play.*DoVerb -5' "$(tr '\n' ' ' <"$PKG/standin.log")"
    check_re "control window created in the main window" 'stage 0x[0-9A-F]+ parent=' "$(grep '^stage ' "$PKG/standin.log")"
    check "own taskbar button: unowned, not a tool window" "0x0 0" "$(k owner) $(($(k exstyle) & 0x80))"
    local mine standard
    mine=$(x_icon "My quiz")
    check "the icon's large and small images" "16x16 32x32" "$(x_icon_sizes "My quiz")"
    (cd "$C/e2e/bin" && timeout 20 "$E2E_LOADER" 'C:\e2e\bin\e2e_bare_window.exe' --plain >/dev/null 2>&1) &
    local bare=$!
    driver find --title "Bare Window" --timeout 5000 >/dev/null
    standard=$(x_icon "Bare Window")
    driver close --title "Bare Window" >/dev/null
    wait "$bare"
    check "window shows its own icon, not the system's default" "own" \
        "$([ -n "$mine" ] && [ -n "$standard" ] && [ "$mine" != "$standard" ] && echo own || echo "default ($mine)")"
    stop_player
    check "the player wrote no files of its own (profile, package)" "" \
        "$(find "$C/users" "$PKG" -newer "$E2E_WORK/before-run" -type f ! -name standin.log | sed "s|$C/||")"
}

scenario_oversized_window() {
    settings_xml "Oversized" 1400 1100 16777215 no no
    package
    start
    main_window || { fail "no main window"; return; }
    check "never above or left of the screen's origin" "0,0" "$(k window | cut -d, -f1,2)"
    stop_player
}

scenario_fullscreen() {
    settings_xml "Full" 800 600 16777215 yes no
    package
    start
    main_window || { fail "no main window"; return; }
    check "caption" "Full" "$(k title)"
    check "borderless window at (0,0) 1280x1024" "0,0,1280,1024 caption=0 border=0" \
        "$(k window) caption=$(k caption) border=$(k border)"
    check "client covers the screen" "1280x1024" "$(k client)"
    check "not always on top" "0" "$(k topmost)"
    stop_player
}

scenario_incomplete_package() {
    local variant
    for variant in --no-folder --no-settings --no-movie; do
        echo "  -- $variant"
        settings_xml "Never read" 800 600 255 yes no
        package "$variant"
        start
        main_window || { fail "$variant: no main window"; continue; }
        check "$variant: caption" "Malvesta" "$(k title)"
        check "$variant: client size" "600x468" "$(k client)"
        check "$variant: windowed" "1" "$(k caption)"
        check "$variant: empty white player" "ffffff" "$(settle 3 ffffff client_pixel 300 234)"
        check "$variant: no message box" "0" "$(driver msgbox --exe "$EXE" --timeout 600 | sed -n 's/^found=//p')"
        check "$variant: no movie given to the control" "put Menu false vt=11" "$(calls)"
        stop_player
    done
}

scenario_settings_fail_to_load() {
    local -a inputs=('<quiz><caption>Broken</caption>' '' '<quiz><caption>x</caption></quiz'
        '<quiz><caption>Tom</title></quiz>')
    local -a texts=('Missing close tag in element quiz.' 'Unsupported string encoding.'
        'Missing ">" in close tag of element quiz.' 'Incorrect close tag in element caption.')
    local i
    for i in "${!inputs[@]}"; do
        echo "  -- ${texts[$i]}"
        SETTINGS=${inputs[$i]}
        package
        start
        if ! msgbox; then
            fail "${texts[$i]}: no error report"
            stop_player
            continue
        fi
        check "report caption" "Malvesta" "$(k title)"
        check "report text" "\"${texts[$i]//\"/\\\"}\"" "$(k text)"
        check "report icon" "hand" "$(k icon)"
        check "report button" '"OK"' "$(k button)"
        driver click --exe "$EXE" --class '#32770' --text OK >/dev/null
        main_window || { fail "no main window after the report"; continue; }
        check "window runs with the initial caption and size" "Malvesta 600x468" "$(k title) $(k client)"
        check "no movie given to the control" "put Menu false vt=11" "$(calls)"
        stop_player
    done
}

scenario_settings_stop_early() {
    SETTINGS='<quiz>
  <caption>Early stop</caption>
  <width>700</width>
  <height>500</height>
  <color>red</color>
  <fullscreen>yes</fullscreen>
</quiz>'
    package
    start
    main_window || { fail "no main window"; return; }
    check "caption read before the stop" "Early stop" "$(k title)"
    check "size read before the stop" "700x500" "$(k client)"
    check "full screen after the stop keeps its default" "1 1" "$(k caption) $(k sizeable)"
    check "colour after the stop keeps its default (black)" "000000" "$(settle 3 000000 client_pixel 350 250)"
    check_re "background colour sent as black" 'put BackgroundColor 0x000000' "$(calls)"
    check_re "movie still loaded and played" 'call Play' "$(calls)"
    stop_player
}

scenario_control_refuses_property() {
    settings_xml "Refused" 800 600 255 no no
    package
    FAIL_KNOBS=put:BackgroundColor start
    if msgbox; then
        check "report caption" "Malvesta" "$(k title)"
        check "report text" '"The control refused BackgroundColor."' "$(k text)"
        check "report icon" "hand" "$(k icon)"
        driver click --exe "$EXE" --class '#32770' --text OK >/dev/null
    else
        fail "no error report"
    fi
    main_window || { fail "no main window"; return; }
    check "caption applied before the failure" "Refused" "$(k title)"
    check "size not applied after the failure" "600x468" "$(k client)"
    check "start-up stopped at the refused property" "put Menu false vt=11
put BackgroundColor 0xFF0000 vt=3
put BackgroundColor refused" "$(calls)"
    stop_player
}

scenario_control_fails_activation() {
    settings_xml "Inactive" 800 600 255 no no
    package
    FAIL_KNOBS=activate start
    if msgbox; then
        check "fatal report caption" "Application Error" "$(k title)"
        check_re "fatal report text" '^"Exception [^ ]+ in module [^ ]+ at [0-9A-F]{8}\.\\r\\n.*\\r\\n"$' "$(k text)"
        check "fatal report icon" "hand" "$(k icon)"
        driver click --exe "$EXE" --class '#32770' --text OK >/dev/null
    else
        fail "no fatal report"
    fi
    wait_exit 10
    check "exit code" "1" "$RC"
    check_re "activation was asked for" 'DoVerb refused' "$(cat "$PKG/standin.log")"
    stop_player
}

scenario_mouse_filter() {
    settings_xml "Mouse" 800 600 16777215 no no
    package
    start
    main_window || { fail "no main window"; return; }
    local ox oy
    IFS=, read -r ox oy <<<"$(k client_origin)"
    xdotool mousemove $((ox + 200)) $((oy + 150)) sleep 0.2 click 3 sleep 0.3 click 1 sleep 0.5
    local log
    log=$(grep '^mouse ' "$PKG/standin.log" | grep -v WM_MOUSEMOVE)
    echo "$log" | sed 's/^/    /'
    check "right press withheld, right release, left press and release passed on" \
        "mouse WM_RBUTTONUP 200,150
mouse WM_LBUTTONDOWN 200,150
mouse WM_LBUTTONUP 200,150" "$log"
    check_re "the filter read Menu" 'get Menu -> false' "$(cat "$PKG/standin.log")"
    stop_player
}

scenario_settings_values() {
    rm -rf "$APPDATA/Macromedia"
    SETTINGS='<?xml version="1.0"?>
<quiz><caption>A &amp; B &#233;</caption><width>500</width><height>400</height>
<color>-16777201</color><fullscreen>Yes</fullscreen><LocalWithNetworking>YES</LocalWithNetworking></quiz>'
    package
    start
    main_window || { fail "no main window"; return; }
    check "caption with its references decoded (ANSI 0xE9)" "A & B é" "$(k title)"
    check "fullscreen Yes means windowed" "500x400 1" "$(k client) $(k caption)"
    local face
    face=$(driver syscolor 15 | sed -n 's/^rgb=//p')
    check "system colour 15 on screen" "$face" "$(settle 3 "$face" client_pixel 250 200)"
    check_re "system colour 15 as the movie background" "put BackgroundColor 0x${face^^} " "$(calls)"
    check "LocalWithNetworking YES registers the movie" "$(trust_path_of | bytes)" "$(file_bytes "$TRUST_DIR/vosker.cfg")"
    stop_player
}

# A caption written in UTF-8 ("Été 京"): shown as its characters when the file says it is UTF-8
# (the second word is in no Windows code page of this prefix), as ANSI text when it does not.
scenario_settings_utf8() {
    local body=$'<quiz><caption>\xc3\x89t\xc3\xa9 \xe4\xba\xac</caption><width>500</width><height>400</height></quiz>'
    local -a forms=(declared marked undeclared)
    local -a files=("<?xml version=\"1.0\" encoding=\"UTF-8\"?>$body" $'\xef\xbb\xbf'"$body" "$body")
    local -a titles=("Été 京" "Été 京" "Ã‰tÃ© äº¬")
    local i
    for i in "${!forms[@]}"; do
        echo "  -- ${forms[$i]}"
        SETTINGS=${files[$i]}
        package
        start
        main_window || { fail "${forms[$i]}: no main window"; stop_player; continue; }
        check "${forms[$i]}: caption" "${titles[$i]}" "$(k title)"
        check "${forms[$i]}: the other settings read as ever" "500x400" "$(k client)"
        stop_player
    done
}

scenario_settings_without_caption() {
    SETTINGS='<quiz><width>640</width><height>480</height></quiz>'
    package
    start
    main_window || { fail "no main window"; return; }
    local w h mw mh
    IFS=, read -r _ _ w h <<<"$(k window)"
    IFS=x read -r mw mh <<<"$(driver metrics | sed -n 's/^min_track=//p')"
    check "caption kept" "Malvesta" "$(k title)"
    check "client 0 x 0: the smallest window the system allows" "${mw}x${mh}" "${w}x${h}"
    check_re "black movie background" 'put BackgroundColor 0x000000 ' "$(calls)"
    check_re "movie still played" 'call Play' "$(calls)"
    stop_player
}

scenario_start_maximised() {
    settings_xml "Big" 640 480 16777215 no no
    package
    : >"$PKG/standin.log"
    (cd "$PKG" && STANDIN_LOG=$(winpath "$PKG/standin.log") exec timeout 90 "$E2E_LOADER" start /max "$EXE" \
        >>"$TRACES/$SCEN.wine.log" 2>&1) &
    PID=$!
    main_window || { fail "no main window"; return; }
    check "a show-maximised request starts it maximised" "1" "$(k maximized)"
    check "caption" "Big" "$(k title)"
    stop_player
    driver close --exe "$EXE" --not-class '#32770' --timeout 300 >/dev/null
    driver gone --exe "$EXE" --timeout 5000 >/dev/null
}

# ---------------------------------------------------------------------------------------------
# Issue "movie commands and result files"

b64_cp1252() { printf '%b' "$1" | base64 -w0; }
bytes() { od -An -c | tr -s ' \n' ' '; } # a file's exact bytes, readable
file_bytes() { if [ -f "$1" ]; then bytes <"$1"; else echo missing; fi; }

save_as() { # NAME PRESS [open]: waits for the save dialog, types NAME (unless empty), presses
    # PRESS, then waits for the dialog to close (unless "open": it stays for a prompt of its own)
    local extra=()
    [ -n "$1" ] && extra=(--name "$1")
    local out
    if ! out=$(driver savedlg --exe "$EXE" --timeout 10000 "${extra[@]}" --press "$2"); then
        fail "no save dialog for [$1]"
        return 1
    fi
    [ "${3:-}" = open ] && return 0
    driver gone --hwnd "$(sed -n 's/^hwnd=//p' <<<"$out")" --any --timeout 5000 >/dev/null ||
        { fail "save dialog stayed open after [$1 $2]"; return 1; }
}

scenario_save_result() {
    rm -rf "${DESKTOP:?}"/*
    mkdir -p "$DESKTOP/taken.qresult"
    settings_xml "My quiz" 800 600 16777215 no no
    MOVIE='#standin\nfs\tsave\tScore: 7/10 café\nfs\tsave\tsecond\nfs\tsave\tab\nfs\tsave\t\nfs\tsave\tcancelled\nfs\tsave\tunwritable\nfs\tsave\treplaced\nwait\t300\n'
    package
    start
    main_window || { fail "no main window"; return; }
    local out
    out=$(driver savedlg --exe "$EXE" --timeout 10000)
    parse "$out"
    echo "$out" | sed 's/^/    /'
    [ "$(k found)" = 1 ] || { fail "no save dialog"; return; }
    check "dialog title" "Save As" "$(k title)"
    check "proposed name" '"Quiz1_report.qresult"' "$(k filename)"
    check "file type" '"Quiz Result Files(*.qresult)"' "$(k filetype)"
    check "one file type" "1" "$(k filetypes)"
    check "starts in the desktop folder" '"Desktop"' "$(k folder)"
    check "sizeable dialog without the read-only box" "1 hidden" "$(k sizeable) $(k readonly_box)"
    check "player window disabled while the dialog is open" "0" "$(k owner_enabled)"
    check_comctl6 "the dialog's controls are common controls version 6 (manifest)"
    local want
    save_as "" save || return
    want=$(b64_cp1252 'Score: 7/10 caf\xe9' | bytes)
    check "result file holds exactly the Base64 of the ANSI text" \
        "$want" "$(settle 5 "$want" file_bytes "$DESKTOP/Quiz1_report.qresult")"
    save_as myresult save || return
    want=$(b64_cp1252 second | bytes)
    check "typed name gets .qresult" "$want" "$(settle 5 "$want" file_bytes "$DESKTOP/myresult.qresult")"
    save_as upper.QRESULT save || return
    want=$(b64_cp1252 ab | bytes)
    check "a name ending in .QRESULT stays as it is" "$want missing" \
        "$(settle 5 "$want" file_bytes "$DESKTOP/upper.QRESULT") $(file_bytes "$DESKTOP/upper.QRESULT.qresult")"
    save_as notes.txt save || return
    settle 5 yes sh -c "[ -e '$DESKTOP/notes.txt.qresult' ] && echo yes" >/dev/null
    check "an empty result in notes.txt.qresult" "0 missing" \
        "$(stat -c %s "$DESKTOP/notes.txt.qresult" 2>/dev/null) $(file_bytes "$DESKTOP/notes.txt")"
    local before
    before=$(ls "$DESKTOP" | sort | tr '\n' ' ')
    save_as cancelled cancel || return
    check "cancel writes nothing" "$before" "$(ls "$DESKTOP" | sort | tr '\n' ' ')"
    check "no message after cancel" "0" "$(driver msgbox --exe "$EXE" --title "My quiz" --timeout 300 | sed -n 's/^found=//p')"
    # A target that cannot be written: a folder already holds the name.
    save_as taken save || return
    if msgbox; then
        check "error box caption is the window caption" "My quiz" "$(k title)"
        check "error box text" '"Cannot save quiz result file."' "$(k text)"
        check "error box icon" "hand" "$(k icon)"
        driver click --exe "$EXE" --class '#32770' --text OK >/dev/null
    else
        fail "no error box for an unwritable target"
    fi
    # The dialog asks before overwriting the name it returns.
    save_as Quiz1_report.qresult save open || return
    out=$(driver list --exe "$EXE" --class '#32770' --timeout 3000)
    echo "$out" | sed 's/^/    /'
    local prompt
    prompt=$(grep -v 'title="Save As"' <<<"$out" | sed -n 's/.*hwnd=\(0x[0-9a-f]*\).*/\1/p' | head -1)
    if [ -n "$prompt" ]; then
        driver msgbox --hwnd "$prompt" | sed 's/^/    /'
        driver click --hwnd "$prompt" --text Yes >/dev/null
        want=$(b64_cp1252 replaced | bytes)
        check "overwrite confirmed replaces the file" "$want" \
            "$(settle 5 "$want" file_bytes "$DESKTOP/Quiz1_report.qresult")"
    else
        fail "no overwrite prompt"
        save_as "" cancel
    fi
    check_re "every save returned to the movie" 'script end' "$(settle_re 5 'script end' standin_log)"
    stop_player
}

# The current folder follows the save dialog: a relative target of a later "action" "1" is
# looked for in the folder the result was saved to.
scenario_save_then_open_relative() {
    rm -rf "${DESKTOP:?}"/*
    settings_xml "Saved" 640 480 16777215 no no
    MOVIE='#standin\nfs\tsave\tdone\nfs\taction\t1|opener.exe\n'
    package
    mkdir -p "$PKG/cwd"
    recorder_copy "$PKG/cwd/opener.exe"
    recorder_copy "$DESKTOP/opener.exe"
    start "$PKG/cwd"
    main_window || { fail "no main window"; return; }
    save_as "" save || return
    check_re "opened from the folder saved to" "^exe=C:\\\\users\\\\[^\\\\]*\\\\Desktop\\\\opener.exe" \
        "$(settle_re 5 show= recorder_log)"
    check "result saved" "$(b64_cp1252 done | bytes)" "$(file_bytes "$DESKTOP/Quiz1_report.qresult")"
    wait_exit 10
    check "player exits" "0" "$RC"
}

# The user (or the system) asks the player to close while the save dialog is open, inside the
# movie's "save" command: the close is held back, not dropped, and carried out once the dialog
# has gone; the player must end without crashing, the control released only after the command's
# event has returned.
scenario_close_during_save_dialog() {
    settings_xml "Closing" 640 480 16777215 no no
    MOVIE='#standin\nfs\tsave\tpending\n'
    local variant
    for variant in dialog prompt; do
        echo "  -- close while the $variant is open"
        rm -rf "${DESKTOP:?}"/*
        [ $variant = prompt ] && echo old >"$DESKTOP/Quiz1_report.qresult"
        package
        start
        main_window || { fail "$variant: no main window"; continue; }
        local out dialog prompt=""
        out=$(driver savedlg --exe "$EXE" --timeout 10000)
        dialog=$(sed -n 's/^hwnd=//p' <<<"$out")
        [ -n "$dialog" ] || { fail "$variant: no save dialog"; continue; }
        if [ $variant = prompt ]; then
            driver savedlg --hwnd "$dialog" --press save >/dev/null
            prompt=$(driver list --exe "$EXE" --class '#32770' --title Error --timeout 3000 |
                sed -n 's/.*hwnd=\(0x[0-9a-f]*\).*/\1/p' | head -1)
            [ -n "$prompt" ] || fail "$variant: no overwrite prompt"
        fi
        driver close --exe "$EXE" --class TMainForm --any >/dev/null
        sleep 1
        # Still asking? Then the user says no and cancels; the close goes ahead or not.
        [ -n "$prompt" ] && driver click --hwnd "$prompt" --any --text No >/dev/null
        sleep 0.3
        driver savedlg --hwnd "$dialog" --any --press cancel --timeout 200 >/dev/null
        wait_exit 5
        if [ "$RC" = running ]; then
            fail "$variant: the close asked for while the $variant was open did not happen after it"
            stop_player
        else
            check "$variant: the close happens once the dialog has gone; the player ends cleanly (exit code)" 0 "$RC"
            check_re "$variant: control released only after the command's event returned" \
                'fire FSCommand "save" "pending" .*fired id=150 hr=0x00000000 .*released' "$(standin_log)"
            local during
            during=$(standin_log)
            during=${during#*fire FSCommand \"save\" \"pending\"}
            check "$variant: the control's window stays while its event runs" "" \
                "$(grep -o 'stage destroyed' <<<"${during%%fired id=150*}")"
        fi
        check "$variant: nothing written" "$([ $variant = prompt ] && echo old)" \
            "$(cat "$DESKTOP/Quiz1_report.qresult" 2>/dev/null)"
    done
}

scenario_action_load_movie() {
    settings_xml "Actions" 640 480 16777215 no no
    MOVIE='#standin\nfs\tAction\t3\nfs\taction\t7:x\nfs\taction\t\nfs\taction\t0:chapter2.swf\nwait\t200\n'
    package
    start
    main_window || { fail "no main window"; return; }
    check_re "script ran" 'script end' "$(settle_re 5 'script end' standin_log)"
    local expected
    expected="$(startup_calls 0xFFFFFF)
put Movie \"C:\\\\e2e\\\\$SCEN\\\\chapter2.swf\" vt=8"
    check "action 0 sets only the movie (exe folder + target); Action, 7 and empty do nothing" "$expected" "$(calls)"
    wait_exit 1
    check "window stays" "running" "$RC"
    main_window 2000 >/dev/null
    check "window still shown" "1" "$(k found)"
    stop_player
}

scenario_action_movie_refused() {
    settings_xml "Refusing" 640 480 16777215 no no
    MOVIE='#standin\nfs\taction\t0:next.swf\nfs\taction\t7:x\n'
    package
    FAIL_KNOBS=put:Movie@2 start
    if msgbox; then
        check "report caption" "Malvesta" "$(k title)"
        check "report text" '"The control refused Movie."' "$(k text)"
        check "report icon" "hand" "$(k icon)"
        check_comctl6 "the report's controls are common controls version 6 (manifest)"
        driver click --exe "$EXE" --class '#32770' --text OK >/dev/null
    else
        fail "no error report"
    fi
    local re='put Movie refused (OnFocus [01] -> 0x00000000 )*fired id=150 hr=0x00000000 .*script end'
    check_re "the movie went on after the report" "$re" "$(settle_re 5 "$re" standin_log)"
    wait_exit 1
    check "player goes on" "running" "$RC"
    stop_player
}

recorder_copy() { mkdir -p "$(dirname "$1")" && cp "$E2E_TOOLS/e2e_recorder.exe" "$1"; }

scenario_action_open_target() {
    settings_xml "Open" 640 480 16777215 no no
    MOVIE='#standin\nfs\taction\t1|opener.exe\n'
    package
    mkdir -p "$PKG/cwd"
    recorder_copy "$PKG/cwd/opener.exe"
    start "$PKG/cwd"
    main_window || { fail "no main window"; return; }
    wait_exit 10
    check "player exits" "0" "$RC"
    check_re "target opened as given, from the current folder" \
        "^exe=C:\\\\e2e\\\\$SCEN\\\\cwd\\\\opener.exe" "$(settle_re 5 show= recorder_log)"
    check_re "shown normally" 'show=1$' "$(cat "$PKG/recorder.log" 2>/dev/null)"
    stop_player
}

scenario_action_open_in_exe_folder() {
    settings_xml "Open" 640 480 16777215 no no
    MOVIE='#standin\nfs\taction\t2:tools\\\\opener.exe\n'
    package
    recorder_copy "$PKG/tools/opener.exe"
    mkdir -p "$PKG/elsewhere"
    start "$PKG/elsewhere"
    main_window || { fail "no main window"; return; }
    wait_exit 10
    check "player exits" "0" "$RC"
    check_re "exe folder + target opened" "^exe=C:\\\\e2e\\\\$SCEN\\\\tools\\\\opener.exe" \
        "$(settle_re 5 show= recorder_log)"
    check_re "shown normally" 'show=1$' "$(cat "$PKG/recorder.log" 2>/dev/null)"
    stop_player
}

scenario_action_close() {
    settings_xml "Close" 640 480 16777215 no no
    MOVIE='#standin\nwait\t300\nfs\taction\t3\n'
    package
    start
    main_window || { fail "no main window"; return; }
    wait_exit 10
    check "player exits" "0" "$RC"
    check_re "the close came back from the event before the control was released" \
        'fire FSCommand "action" "3" fired id=150 hr=0x00000000 .*released' \
        "$(tr '\n' ' ' <"$PKG/standin.log")"
    stop_player
}

# ---------------------------------------------------------------------------------------------
# Issue "full-screen exit, trust, recovery"

scenario_escape_from_full_screen() {
    settings_xml "Escape" 800 600 16777215 yes no
    package
    start
    main_window || { fail "no main window"; return; }
    check "starts full screen" "0,0,1280,1024" "$(k window)"
    press_escape
    await_window client 800x600
    check "configured client size" "800x600" "$(k client)"
    check "sizeable window with a caption" "1 1" "$(k caption) $(k sizeable)"
    check_centred
    press_escape
    main_window >/dev/null
    check "a second Escape changes nothing" "800x600" "$(k client)"
    stop_player
}

scenario_escape_maximised() {
    settings_xml "Escape" 800 600 16777215 no no
    package
    start
    main_window || { fail "no main window"; return; }
    local normal
    normal=$(k window)
    driver show --exe "$EXE" --not-class '#32770' --cmd maximize >/dev/null
    await_window maximized 1
    check "maximised" "1" "$(k maximized)"
    press_escape
    await_window maximized 0
    check "Escape restores" "0 800x600" "$(k maximized) $(k client)"
    check "back at the normal place" "$normal" "$(k window)"
    driver move --exe "$EXE" --not-class '#32770' --to 20,30 >/dev/null
    await_window window "20,30,${normal#*,*,}"
    press_escape
    main_window >/dev/null
    check "Escape at the configured size does nothing, also after a move" "20,30 800x600" \
        "$(k window | cut -d, -f1,2) $(k client)"
    stop_player
}

# Start-up stopped before the settings (no movie): key preview never came on, so Escape typed
# in the control does not reach the window, whose configured size would be 0 x 0.
scenario_escape_before_settings() {
    settings_xml "Never read" 800 600 16777215 yes no
    package --no-movie
    start
    main_window || { fail "no main window"; return; }
    local out
    out=$(driver key --exe "$EXE" --not-class '#32770' --vk 27 --mode input)
    echo "$out" | sed 's/^/    /'
    check_re "the keyboard focus is in the control" 'class=StandinFlashStage' "$out"
    check_re "the control got the key" 'key WM_KEYDOWN 27' "$(settle_re 3 'key WM_KEYDOWN 27' standin_log)"
    main_window >/dev/null
    check "the window keeps its size" "600x468 Malvesta" "$(k client) $(k title)"
    stop_player
}

trust_path_of() { printf '%s\r\n' "C:\\e2e\\$SCEN\\Quiz1\\Quiz1.swf"; }

scenario_trust_registration() {
    rm -rf "$APPDATA/Macromedia"
    settings_xml "Trust" 640 480 16777215 no yes
    package
    start
    main_window || { fail "no main window"; return; }
    stop_player
    check "the four folders" "yes" "$([ -d "$TRUST_DIR" ] && echo yes || echo no)"
    check "trust file holds the movie path + CR LF" "$(trust_path_of | bytes)" \
        "$(file_bytes "$TRUST_DIR/vosker.cfg")"
    local first_mtime
    first_mtime=$(stat -c %.9Y "$TRUST_DIR/vosker.cfg" 2>/dev/null)
    cp "$TRUST_DIR/vosker.cfg" "$E2E_WORK/vosker.first" 2>/dev/null
    start
    main_window || { fail "no main window (second run)"; return; }
    stop_player
    check "second run rewrites it identically" "same rewritten" \
        "$(cmp -s "$E2E_WORK/vosker.first" "$TRUST_DIR/vosker.cfg" && echo same || echo differs) $(
            [ "$(stat -c %.9Y "$TRUST_DIR/vosker.cfg")" != "$first_mtime" ] && echo rewritten || echo untouched)"
    printf 'C:\\other\\b.swf\r\nC:\\other\\a.swf\nc:\\e2e\\%s\\quiz1\\quiz1.swf' "$SCEN" >"$TRUST_DIR/vosker.cfg"
    start
    main_window || { fail "no main window (third run)"; return; }
    stop_player
    check "foreign lines keep their order; the path is appended" \
        "$({ printf 'C:\\other\\b.swf\r\nC:\\other\\a.swf\r\nc:\\e2e\\%s\\quiz1\\quiz1.swf\r\n' "$SCEN"; trust_path_of; } | bytes)" \
        "$(file_bytes "$TRUST_DIR/vosker.cfg")"
    check_re "movie loaded" 'call Play' "$(calls)"
}

# players_at_once N: N players, each of a package of its own, started together against one trust
# file that already lists another program's movie. Each must load its movie without an error
# report, and the file must end with the other line first and every player's line once.
players_at_once() {
    local n=$1 scen=$SCEN i pkgs=() exes=() pids=() want got
    echo "  -- $n players at once"
    mkdir -p "$TRUST_DIR"
    rm -f "$TRUST_DIR"/*
    printf 'C:\\other\\a.swf\r\n' >"$TRUST_DIR/vosker.cfg"
    settings_xml "Together" 320 240 16777215 no yes
    for ((i = 1; i <= n; i++)); do
        SCEN="$scen-$i" package
        pkgs+=("$PKG")
        exes+=("$EXE")
    done
    SCEN=$scen
    for ((i = 0; i < n; i++)); do
        PKG=${pkgs[i]} EXE=${exes[i]}
        start
        pids+=("$PID")
    done
    for ((i = 0; i < n; i++)); do
        PKG=${pkgs[i]} EXE=${exes[i]}
        check "$n at once: player $((i + 1)) loaded its movie" "call Play" \
            "$(settle_re 30 'call Play' standin_log | grep -o 'call Play')"
        check "$n at once: player $((i + 1)) reported no error" "0" \
            "$(driver msgbox --exe "$EXE" --timeout 300 | sed -n 's/^found=//p')"
    done
    want=$(for ((i = 1; i <= n; i++)); do printf 'C:\\e2e\\%s-%d\\Quiz1\\Quiz1.swf\n' "$scen" "$i"; done | sort)
    got=$(tr -d '\r' <"$TRUST_DIR/vosker.cfg" | tail -n +2 | sort)
    check "$n at once: the other program's line stays first" 'C:\other\a.swf' "$(head -1 "$TRUST_DIR/vosker.cfg" | tr -d '\r')"
    check "$n at once: every player's line, once" "$want" "$got"
    check "$n at once: every line ends with CR LF" "$((n + 1))" "$(grep -c $'\r$' "$TRUST_DIR/vosker.cfg")"
    check "$n at once: nothing else in the trust folder (the players' lock goes with them)" "vosker.cfg" \
        "$(ls -A "$TRUST_DIR" | paste -sd ' ')"
    for ((i = 0; i < n; i++)); do
        PKG=${pkgs[i]} EXE=${exes[i]} PID=${pids[i]}
        stop_player
    done
}

scenario_trust_players_at_once() {
    players_at_once 4
    players_at_once 8
}

# Another program has the trust file open for writing and lets others read it: the player's read,
# which lets nobody write meanwhile, fails (once its short wait is over), and start-up ends with
# the report.
scenario_trust_file_held_open() {
    mkdir -p "$TRUST_DIR"
    printf 'C:\\other\\a.swf\r\n' >"$TRUST_DIR/vosker.cfg"
    settings_xml "Held" 640 480 16777215 no yes
    package
    local trust_win='C:\users\'"$USER"'\AppData\Roaming\Macromedia\Flash Player\#Security\FlashPlayerTrust\vosker.cfg'
    (timeout 40 "$E2E_LOADER" 'C:\e2e\bin\e2e_holder.exe' "$trust_win" 20000 >"$E2E_WORK/holder.out" 2>/dev/null) &
    local holder=$!
    local i
    for ((i = 0; i < 300; i++)); do # up to 15 s: a start under a loaded Wine is slow
        grep -q 'held=1' "$E2E_WORK/holder.out" 2>/dev/null && break
        sleep 0.05
    done
    check "holder holds the trust file" "held=1" "$(tr -d '\r' <"$E2E_WORK/holder.out")"
    start
    if msgbox; then
        check "report caption" "Malvesta" "$(k title)"
        check_re "report text names the file" "^\"Cannot open file \\\\\"${trust_win//\\/\\\\\\\\}\\\\\"\\. .+\"$" "$(k text)"
        check "report icon" "hand" "$(k icon)"
        driver click --exe "$EXE" --class '#32770' --text OK >/dev/null
    else
        fail "no error report"
    fi
    main_window || fail "no main window"
    check "start-up ended before the appearance" "Held 600x468" "$(k title) $(k client)"
    check "movie not loaded" "put Menu false vt=11" "$(calls)"
    stop_player
    kill "$holder" 2>/dev/null
    pkill -P "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
}

scenario_install_flash() {
    e2e_unregister
    settings_xml "Install" 640 480 16777215 no no
    package
    recorder_copy "$PKG/Quiz1_content/install_flash_player_active_x.exe"
    start
    main_window || { fail "no main window"; e2e_register; return; }
    driver click --exe "$EXE" --not-class '#32770' --text "Install Flash" >/dev/null
    check_re "installer started" "^exe=C:\\\\e2e\\\\$SCEN\\\\Quiz1_content\\\\install_flash_player_active_x.exe" \
        "$(settle_re 5 show= recorder_log)"
    wait_exit 1
    check "window stays" "running" "$RC"
    check_re "installer shown with SW_SHOW" 'show=5$' "$(cat "$PKG/recorder.log" 2>/dev/null)"
    rm -f "$PKG/Quiz1_content/install_flash_player_active_x.exe" "$PKG/recorder.log"
    driver click --exe "$EXE" --not-class '#32770' --text "Install Flash" >/dev/null
    check_re "without the installer the browser opens the download page" \
        "^exe=C:\\\\[^	]*iexplore.exe	cmdline=.* \"?https://$DOWNLOAD_HOST/flashplayer/\"?	" \
        "$(settle_re 5 show= recorder_log)"
    check_re "browser shown with SW_SHOW" 'show=5$' "$(cat "$PKG/recorder.log" 2>/dev/null)"
    stop_player
    e2e_register
}

scenario_restart() {
    e2e_unregister
    SETTINGS="" package --no-folder
    start
    main_window || { fail "no main window"; e2e_register; return; }
    local out
    out=$(driver restart --exe "$EXE" --not-class '#32770' --text Restart --timeout 10000)
    parse "$out"
    echo "$out" | sed 's/^/    /'
    check "second instance started before the first ended" "1 1" \
        "$(k first_ended) $(k second_started_before_first_ended)"
    local second
    second=$(k second_hwnd)
    if [ -n "$second" ]; then
        check_re "the new copy shows the install panel" 'text="Install Flash"' \
            "$(driver children --hwnd "$second")"
        driver close --hwnd "$second" >/dev/null
        driver gone --exe "$EXE" --timeout 5000 >/dev/null
    fi
    stop_player
    e2e_register
}

# ---------------------------------------------------------------------------------------------
# Issue "one player on every Windows PC": the control as a full windowed control sees it

# The site answers the ambient properties a control reads, is told when the control is shown
# and when it gets the focus, and keeps a client-aligned control on the client area when it asks
# for another position.
scenario_control_site() {
    settings_xml "Site" 640 480 16777215 no no
    MOVIE='#standin\nposrect\t10,10,210,110\nwait\t200\n'
    package
    start
    main_window || { fail "no main window"; return; }
    check_re "script ran" 'script end' "$(settle_re 5 'script end' standin_log)"
    check "the ambient properties the player answers (the rest: member not found)" \
        "ambient UserMode true
ambient UIDead false
ambient MessageReflect false
ambient ShowHatching false
ambient ShowGrabHandles false
ambient DisplayAsDefault false
ambient SupportsMnemonics false
ambient LocaleID (a locale)
ambient DisplayName \"Malvesta\"
ambient BackColor none hr=0x80020003
ambient ForeColor none hr=0x80020003
ambient Font none hr=0x80020003
ambient Palette none hr=0x80020003
ambient Appearance none hr=0x80020003
ambient AutoClip none hr=0x80020003" \
        "$(grep '^ambient ' "$PKG/standin.log" | sed 's/^ambient LocaleID [1-9][0-9]*$/ambient LocaleID (a locale)/')"
    check_re "shown once active" 'stage [^ ]+ parent=[^ ]+ pos=0,0,640,480 (script start lines=[0-9]+ )?ShowObject -> 0x00000000 ' \
        "$(standin_log)"
    check_re "the control site is told of the focus the player gives the control" \
        'ShowObject -> 0x00000000 .*OnFocus 1 -> 0x00000000' "$(standin_log)"
    check_re "asked for another position, the client-aligned control keeps the client area" \
        'OnPosRectChange 10,10,210,110 SetObjectRects 0,0,640,480 clip=0,0,640,480 OnPosRectChange -> 0x00000000' \
        "$(standin_log)"
    check_re "the control's window fills the client area" 'class="StandinFlashStage".* rect=0,0,640,480 ' \
        "$(driver children --exe "$EXE" --not-class '#32770')"
    stop_player
}

# click_control X Y: a left click at client (X,Y) of the parsed main window; the control
# UI-activates and hands the frame its active object.
click_control() {
    local ox oy
    IFS=, read -r ox oy <<<"$(k client_origin)"
    xdotool mousemove $((ox + $1)) $((oy + $2)) sleep 0.1 click 1
    check_re "a click UI-activates the control, which gives the frame its active object" \
        'mouse WM_LBUTTONDOWN [0-9]+,[0-9]+ OnUIActivate -> 0x00000000 SetActiveObject -> 0x00000000 ' \
        "$(settle_re 3 'SetActiveObject -> ' standin_log)"
}

# Escape typed into the UI-active control goes to its active object first; the control does not
# take it, so the window's key preview sees it (back from full screen) and the control gets it
# afterwards. Another window taking the activation and giving it back is told to the active
# object.
scenario_control_escape_passed_on() {
    settings_xml "Keys" 800 600 16777215 yes no
    package
    start
    main_window || { fail "no main window"; return; }
    check "starts full screen" "0,0,1280,1024" "$(k window)"
    click_control 400 300
    press_escape
    check_re "the active object saw Escape first and passed it on" \
        'accelerator WM_KEYDOWN 27 passed, site -> 0x00000001 key WM_KEYDOWN 27 ' \
        "$(settle_re 3 'key WM_CHAR 27' standin_log)"
    check_re "then the window's key preview (back from full screen), then the control got the character" \
        'accelerator WM_CHAR 27 passed, site -> 0x00000001 .*SetObjectRects 0,0,800,600 .*key WM_CHAR 27 ' \
        "$(standin_log)"
    await_window client 800x600
    check "back from full screen: the configured client size" "800x600" "$(k client)"
    check "sizeable window with a caption" "1 1" "$(k caption) $(k sizeable)"
    check_centred
    (cd "$C/e2e/bin" && timeout 20 "$E2E_LOADER" 'C:\e2e\bin\e2e_bare_window.exe' >/dev/null 2>&1) &
    local bare=$!
    driver find --title "Bare Window" --timeout 5000 >/dev/null
    check_re "another window's activation is told to the active object" 'OnFrameWindowActivate 0' \
        "$(settle_re 3 'OnFrameWindowActivate 0' standin_log)"
    driver close --title "Bare Window" >/dev/null
    wait "$bare"
    check_re "and the player's activation when it comes back" 'OnFrameWindowActivate 0 .*OnFrameWindowActivate 1' \
        "$(settle_re 3 'OnFrameWindowActivate 0 .*OnFrameWindowActivate 1' standin_log)"
    stop_player
}

# A key the UI-active control takes as an accelerator (Escape here) is neither dispatched nor
# translated: the window's key preview never sees it, so the window stays full screen.
scenario_control_takes_key() {
    settings_xml "Keys" 800 600 16777215 yes no
    package
    CONTROL_KEYS=27 start
    main_window || { fail "no main window"; return; }
    click_control 400 300
    press_escape
    check_re "the control took Escape, down and up" 'accelerator WM_KEYDOWN 27 taken accelerator WM_KEYUP 27 taken' \
        "$(settle_re 3 'WM_KEYUP 27 taken' standin_log)"
    sleep 0.3
    main_window >/dev/null
    check "the window stays full screen" "0,0,1280,1024 caption=0" "$(k window) caption=$(k caption)"
    check "the control's window got neither the key nor a character" "" \
        "$(grep -E '^(key|accelerator) WM_CHAR|^key WM_KEY(DOWN|UP) 27$' "$PKG/standin.log")"
    stop_player
}

# The control's ready-state, progress and FlashCall events, as a movie raises them while it loads
# and between its commands, change nothing: the commands around them do what they do, and
# nothing else reaches the control or the user.
scenario_control_events_between_commands() {
    settings_xml "Events" 640 480 16777215 no no
    MOVIE='#standin\nready\t2\nprogress\t10\nflashcall\t<invoke name="save" returntype="xml"><arguments><string>x</string></arguments></invoke>\nfs\taction\t0:chapter2.swf\nready\t4\nprogress\t100\nflashcall\t<invoke name="close" returntype="xml"><arguments/></invoke>\nfs\taction\t0:chapter3.swf\nready\t1\nprogress\t-1\nflashcall\t\nwait\t300\n'
    package
    start
    main_window || { fail "no main window"; return; }
    check_re "script ran" 'script end' "$(settle_re 5 'script end' standin_log)"
    local expected log
    expected="$(startup_calls 0xFFFFFF)
put Movie \"C:\\\\e2e\\\\$SCEN\\\\chapter2.swf\" vt=8
put Movie \"C:\\\\e2e\\\\$SCEN\\\\chapter3.swf\" vt=8"
    check "the player asked only what start-up and the two commands ask" "$expected" "$(calls)"
    log=$(standin_log)
    check_re "an event inside start-up's Movie changes nothing; start-up goes on" \
        'put Movie "[^"]*Quiz1.swf" vt=8 fire ReadyStateChange 0 fired id=-609 hr=0x00000000 call SetVariable ' "$log"
    check_re "the load's events, then events before the first command and between the two" \
        'fire Progress 50 fired id=1958 .*fire ReadyStateChange 4 fired id=-609 .*fire ReadyStateChange 2 fired id=-609 hr=0x00000000 fire Progress 10 fired id=1958 hr=0x00000000 fire FlashCall "<invoke name=\\"save\\" returntype=[^ ]*" fired id=197 hr=0x00000000 fire FSCommand "action" "0:chapter2.swf" .*fire FlashCall "<invoke name=\\"close\\" returntype=[^ ]*" fired id=197 hr=0x00000000 fire FSCommand "action" "0:chapter3.swf" .*fire FlashCall "" fired id=197 hr=0x00000000 ' \
        "$log"
    check "every event came back without a failure" "" \
        "$(grep '^fired ' "$PKG/standin.log" | grep -v 'hr=0x00000000$')"
    check "no message box" "0" "$(driver msgbox --exe "$EXE" --timeout 300 | sed -n 's/^found=//p')"
    wait_exit 1
    check "the player goes on" "running" "$RC"
    main_window >/dev/null
    check "window unchanged" "Events 640x480 0" "$(k title) $(k client) $(k maximized)"
    stop_player
}


# ---------------------------------------------------------------------------------------------
# Issue "Windows without Flash Player": WebView2 in the control's place, with a stand-in runtime
# found where the installed one lies, through the registration Edge's updater writes.

WV2_VERSION=120.0.2210.91
WV2_KEY='HKLM\SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
WV2_ORIGIN=https://malvesta.invalid
# The engine's files the exe carries: its WebAssembly build pinned in package.json, not the other.
RUFFLE_DIR="$(dirname "$0")/../../node_modules/@ruffle-rs/ruffle"
WV2_WASM=$(sed -n 's/.*"ruffleWasm": *"\([^"]*\)".*/\1/p' "$(dirname "$0")/../../package.json")
WV2_OTHER_WASM=$(cd "$RUFFLE_DIR" && ls ./*.wasm | sed 's|^\./||' | grep -vxF "$WV2_WASM" | head -1)
# A real (empty) Flash movie: the player checks the movie before the page gets it.
SWF_MOVIE='FWS\x0a\x0f\x00\x00\x00\x00\x00\x18\x01\x00\x00\x00'
# The stand-in runtime's version under KEY (in the registry view VIEW), and seen there: a loaded
# machine has let reg.exe time out.
wv2_register() { # KEY [VIEW]
    local try
    for try in 1 2 3; do
        timeout 30 "$WINE64" reg add "$1" /v pv /d "$WV2_VERSION" /f ${2:+"$2"} >/dev/null 2>&1
        timeout 30 "$WINE64" reg query "$1" /v pv ${2:+"$2"} 2>/dev/null | grep -q "$WV2_VERSION" && return 0
    done
    fail "the stand-in runtime could not be registered under $1"
    return 1
}
wv2_install() { # the stand-in as the per-machine runtime, registered in the 32-bit view
    local arch=x64
    [ "$E2E_BITS" = 32 ] && arch=x86
    local dir="$C/Program Files (x86)/Microsoft/EdgeWebView/Application/$WV2_VERSION/EBWebView/$arch"
    mkdir -p "$dir"
    cp "$E2E_TOOLS/EmbeddedBrowserWebView.dll" "$dir/"
    wv2_register "$WV2_KEY" /reg:32
    # Web addresses the movie opens go to the recorder, never to a browser of this machine.
    local https='HKLM\Software\Classes\https\shell\open'
    timeout 30 "$WINE64" reg delete "$https\ddeexec" /f "$E2E_REG_VIEW" >/dev/null 2>&1
    timeout 30 "$WINE64" reg add "$https\command" /ve /d '"C:\e2e\bin\iexplore.exe" "%1"' /f "$E2E_REG_VIEW" >/dev/null 2>&1
}
wv2_uninstall() {
    timeout 30 "$WINE64" reg delete "$WV2_KEY" /f /reg:32 >/dev/null 2>&1
    rm -rf "$C/Program Files (x86)/Microsoft/EdgeWebView"
}
wv2_posted() { grep '^posted ' "$PKG/standin.log" | sed 's/^posted //'; }
wv2_served() { grep "^served $1 " "$PKG/standin.log"; }
# The page's side of a start: ready, the load, the engine up, the movie started.
WV2_START='ready\nawait\tload\nstarted\nloaded\n'
# A package with the WebView2 runtime only; SETTINGS from the caller, MOVIE a real movie.
wv2_package() {
    e2e_unregister
    wv2_install
    MOVIE=${MOVIE:-$SWF_MOVIE} package "$@"
}
wv2_done() {
    stop_player
    wv2_uninstall
    e2e_register
}

scenario_webview2_only() {
    settings_xml "My quiz" 800 600 255 no no
    PAGE="$WV2_START"'fetch\t'"$WV2_ORIGIN"'/movie/standalone.xml\nfetch\t'"$WV2_ORIGIN"'/movie/../Quiz1.exe\nfetch\t'"$WV2_ORIGIN"'/movie/%2e%2e/Quiz1.exe\nfetch\t'"$WV2_ORIGIN"'/app/../Quiz1/Quiz1.swf\nfetch\thttps://example.com/x.js\nfetch\t'"$WV2_ORIGIN/app/ruffle/$WV2_WASM"'\nfetch\t'"$WV2_ORIGIN/app/ruffle/$WV2_OTHER_WASM"'\nnavigate\thttps://example.com/\npopup\thttps://example.com/\nwait\t200\n' \
        wv2_package
    start
    main_window || { fail "no main window"; wv2_done; return; }
    check "caption" "My quiz" "$(k title)"
    check "client size" "800x600" "$(k client)"
    check_centred
    check "no install panel" "" "$(driver children --exe "$EXE" --not-class '#32770' | grep -F 'Install Flash')"
    check_re "page ran to its end" 'page end' "$(settle_re 10 'page end' standin_log)"
    local log
    log=$(standin_log)
    check "no Flash Player control was made" "" "$(grep -E '^(put|call) ' "$PKG/standin.log")"
    check_re "the installed runtime, a profile of the package's own under local application data" \
        "create first=1 kind=0 userdata=C:\\\\users\\\\$USER\\\\AppData\\\\Local\\\\Malvesta\\\\WebView2\\\\Quiz1-[0-9a-f]{8} options=none" "$log"
    check_re "the view made in the main window, sized to its client area" \
        'controller parent=main .*bounds 0,0,800,600' "$log"
    check "devtools, context menu and the browser's pages off; messages on" \
        "AreDevToolsEnabled 0 AreDefaultContextMenusEnabled 0 IsWebMessageEnabled 1 IsBuiltInErrorPageEnabled 0" \
        "$(for s in AreDevToolsEnabled AreDefaultContextMenusEnabled IsWebMessageEnabled IsBuiltInErrorPageEnabled; do grep "^settings $s " "$PKG/standin.log" | cut -d' ' -f2,3; done | tr '\n' ' ' | sed 's/ $//')"
    check "only the page's origin is intercepted" "filter $WV2_ORIGIN/* 0" "$(grep '^filter ' "$PKG/standin.log")"
    check "the page is navigated to once" "navigate $WV2_ORIGIN/app/index.html" "$(grep '^navigate ' "$PKG/standin.log")"
    check_re "the page served with its policy" \
        "^served page $WV2_ORIGIN/app/index.html status=200 bytes=[0-9]+ headers=Content-Type: text/html; charset=utf-8\|X-Content-Type-Options: nosniff\|Cache-Control: no-store\|Content-Security-Policy: default-src 'none'; script-src $WV2_ORIGIN/app/ " \
        "$(wv2_served page)"
    check "the page's three scripts come from the executable" "early.js 200
ruffle/ruffle.js 200
player.js 200" "$(wv2_served script | sed -n "s|^served script $WV2_ORIGIN/app/\([^ ]*\) status=\([0-9]*\) .*|\1 \2|p")"
    check_re "the engine's script unpacked whole" "bytes=$(stat -c %s "$RUFFLE_DIR/ruffle.js") " \
        "$(wv2_served script | grep ruffle.js)"
    check "the load carries the movie, varw, the colour and the reduced menu" \
        "{\"call\":\"load\",\"argument\":{\"url\":\"$WV2_ORIGIN/movie/Quiz1.swf\",\"parameters\":{\"varw\":\"2.00\"},\"backgroundColor\":\"#ff0000\",\"contextMenu\":\"off\"}}" \
        "$(wv2_posted | grep '"call":"load"')"
    check "the page's colour and mouse set once it is ready" \
        '{"call":"setBackground","argument":"#ff0000"} {"call":"setMouse","argument":true}' \
        "$(wv2_posted | grep -v '"call":"load"' | tr '\n' ' ' | sed 's/ $//')"
    check_re "the movie served from the content folder, byte for byte" \
        "^served movie $WV2_ORIGIN/movie/Quiz1.swf status=200 bytes=15 hex=$(od -An -tx1 "$PKG/Quiz1/Quiz1.swf" | tr -d ' \n') headers=Content-Type: application/x-shockwave-flash" \
        "$(wv2_served movie)"
    check "inside the content folder: served; outside it: refused; the engine's build: carried" \
        "200 403 403 403 no 200 404" \
        "$(wv2_served fetch | sed -n 's/.* status=\([0-9]*\) .*/\1/p; / no response$/s/.*/no/p' | tr '\n' ' ' | sed 's/ $//')"
    check_re "the engine's WebAssembly build unpacked whole" \
        "bytes=$(stat -c %s "$RUFFLE_DIR/$WV2_WASM") " "$(wv2_served fetch | grep -F "$WV2_WASM")"
    check "the page cannot navigate away; a window it opens is refused" "page navigation cancelled page popup handled" \
        "$(grep -E '^page (navigation|popup) ' "$PKG/standin.log" | tr '\n' ' ' | sed 's/ $//')"
    check_re "web addresses go to the user's browser" 'https://example.com/' "$(settle_re 5 example.com recorder_log)"
    check "the view was shown and given the focus" "visible 1, focus 0" \
        "$(grep -m1 '^visible ' "$PKG/standin.log"), $(grep -m1 '^focus ' "$PKG/standin.log")"
    stop_player
    check_re "the view closed when the window closed" 'close$' "$(tail -3 "$PKG/standin.log" | tr '\n' ' ' | sed 's/ $//')"
    wv2_done
}

# Both engines there: the Flash Player control plays, and nothing of WebView2 starts.
scenario_webview2_flash_first() {
    settings_xml "Both" 640 480 16777215 no no
    MOVIE='#standin\n' PAGE="$WV2_START" package
    wv2_install
    start
    main_window || { fail "no main window"; wv2_uninstall; return; }
    check_re "the control plays" 'call Play' "$(settle_re 5 'call Play' calls)"
    check "WebView2 not started" "" "$(grep -E '^(create|navigate) ' "$PKG/standin.log")"
    stop_player
    wv2_uninstall
}

# A Flash Player build that refuses every movie since its end of life counts as missing.
scenario_webview2_flash_refusing() {
    settings_xml "Refusing" 640 480 16777215 no no
    PAGE="$WV2_START" wv2_package
    local key='HKLM\Software\Classes\CLSID\{D27CDB6E-AE6D-11CF-96B8-444553540000}'
    timeout 30 "$WINE64" reg add "$key\InprocServer32" /ve /d 'C:\e2e\bin\Flash32_32_0_0_465.ocx' /f "$E2E_REG_VIEW" >/dev/null 2>&1
    cp "$C/e2e/bin/standin_flash.dll" "$C/e2e/bin/Flash32_32_0_0_465.ocx"
    start
    main_window || { fail "no main window"; }
    check_re "WebView2 plays" "navigate $WV2_ORIGIN/app/index.html" "$(settle_re 5 navigate standin_log)"
    check "the refusing control was not made" "" "$(grep -E '^(DllGetClassObject|CreateInstance|put |call )' "$PKG/standin.log")"
    stop_player
    timeout 30 "$WINE64" reg delete "$key" /f "$E2E_REG_VIEW" >/dev/null 2>&1
    rm -f "$C/e2e/bin/Flash32_32_0_0_465.ocx"
    wv2_done
}

scenario_webview2_fails_to_start() {
    local knob
    for knob in entry environment controller; do
        echo "  -- the runtime fails at: $knob"
        settings_xml "Failing" 640 480 16777215 no no
        PAGE="$WV2_START" wv2_package
        FAIL_KNOBS=$knob start
        main_window || { fail "$knob: no main window"; continue; }
        check "$knob: caption stays the form's" "Malvesta" "$(k title)"
        check "$knob: client size stays the form's" "600x468" "$(k client)"
        check_re "$knob: install panel shown" 'text="Install Flash".*visible=1' \
            "$(driver children --exe "$EXE" --not-class '#32770' | grep -F 'text="Install Flash"')"
        check_re "$knob: the runtime was asked" 'create first=1 kind=0' "$(standin_log)"
        check "$knob: no message box" "0" "$(driver msgbox --exe "$EXE" --timeout 300 | sed -n 's/^found=//p')"
        stop_player
    done
    wv2_done
}

scenario_webview2_save_result() {
    rm -rf "${DESKTOP:?}"/*
    settings_xml "My quiz" 800 600 16777215 no no
    PAGE="$WV2_START"'fs\tsave\tScore: 7/10 café\nfs\tsave\tsecond\n' wv2_package
    start
    main_window || { fail "no main window"; wv2_done; return; }
    local out want
    out=$(driver savedlg --exe "$EXE" --timeout 10000)
    parse "$out"
    [ "$(k found)" = 1 ] || { fail "no save dialog"; wv2_done; return; }
    check "proposed name" '"Quiz1_report.qresult"' "$(k filename)"
    check "starts in the desktop folder" '"Desktop"' "$(k folder)"
    save_as "" save || { wv2_done; return; }
    want=$(b64_cp1252 'Score: 7/10 caf\xe9' | bytes)
    check "result file holds exactly the Base64 of the ANSI text" \
        "$want" "$(settle 5 "$want" file_bytes "$DESKTOP/Quiz1_report.qresult")"
    save_as myresult save || { wv2_done; return; }
    want=$(b64_cp1252 second | bytes)
    check "the second command waited for the first; typed name gets .qresult" "$want" \
        "$(settle 5 "$want" file_bytes "$DESKTOP/myresult.qresult")"
    check_re "page ran to its end" 'page end' "$(settle_re 5 'page end' standin_log)"
    wv2_done
}

scenario_webview2_actions() {
    settings_xml "Actions" 640 480 16777215 no no
    PAGE="$WV2_START"'fs\tAction\t3\nfs\taction\t7:x\nfs\taction\t0:Quiz1/chapter2.swf\nawait\tload\nfs\taction\t0:elsewhere.swf\nwait\t300\n' \
        wv2_package
    printf '%b' "$SWF_MOVIE" >"$PKG/Quiz1/chapter2.swf"
    start
    main_window || { fail "no main window"; wv2_done; return; }
    if msgbox 15000; then
        check "a movie outside the content folder is refused with a report" \
            "\"Cannot load \\\"C:\\\\e2e\\\\$SCEN\\\\elsewhere.swf\\\": the movie is outside the quiz's content folder.\"" "$(k text)"
        driver click --exe "$EXE" --class '#32770' --text OK >/dev/null
    else
        fail "no report for a movie outside the content folder"
    fi
    check_re "page ran to its end" 'page end' "$(settle_re 5 'page end' standin_log)"
    check "action 0 loads the next movie through the page, without the variables" \
        "{\"call\":\"load\",\"argument\":{\"url\":\"$WV2_ORIGIN/movie/chapter2.swf\",\"parameters\":{},\"backgroundColor\":\"#ffffff\",\"contextMenu\":\"off\"}}" \
        "$(wv2_posted | grep '"call":"load"' | tail -1)"
    check "two loads in all: Action, 7 and the refused movie load nothing" "2" "$(wv2_posted | grep -c '"call":"load"')"
    check_re "the next movie served" "^served movie $WV2_ORIGIN/movie/chapter2.swf status=200 bytes=15 " "$(wv2_served movie | tail -1)"
    wait_exit 1
    check "window stays" "running" "$RC"
    wv2_done
}

scenario_webview2_action_open() {
    local args expected
    for args in '1|opener.exe' '2:tools\\\\opener.exe' '3'; do
        echo "  -- action $args"
        settings_xml "Open" 640 480 16777215 no no
        PAGE="$WV2_START"'fs\taction\t'"$args"'\nwait\t2000\nfs\taction\t7:still here\n' wv2_package
        mkdir -p "$PKG/cwd"
        recorder_copy "$PKG/cwd/opener.exe"
        recorder_copy "$PKG/tools/opener.exe"
        start "$PKG/cwd"
        main_window || { fail "$args: no main window"; continue; }
        wait_exit 10
        check "$args: player exits cleanly" "0" "$RC"
        case $args in
        1*) expected="^exe=C:\\\\e2e\\\\$SCEN\\\\cwd\\\\opener.exe" ;;
        2*) expected="^exe=C:\\\\e2e\\\\$SCEN\\\\tools\\\\opener.exe" ;;
        *) expected="" ;;
        esac
        if [ -n "$expected" ]; then
            check_re "$args: opened through the shell, shown normally" "$expected.*show=1$" "$(settle_re 5 show= recorder_log)"
        else
            check "$args: nothing opened" "" "$(recorder_log)"
        fi
        check "$args: the player closed before the page's next command" "" "$(grep -F 'still here' "$PKG/standin.log" | grep -v '^page step')"
        check_re "$args: the view closed" '^close$' "$(grep '^close$' "$PKG/standin.log")"
    done
    PID=""
    wv2_done
}

scenario_webview2_escape() {
    settings_xml "Escape" 800 600 16777215 yes no
    PAGE="$WV2_START"'wait\t200\n' wv2_package
    start
    main_window || { fail "no main window"; wv2_done; return; }
    check "starts full screen" "0,0,1280,1024" "$(k window)"
    check_re "the view covers the screen" 'bounds 0,0,1280,1024' "$(settle_re 5 'bounds 0,0,1280,1024' standin_log)"
    settle_re 5 'focus 0' standin_log >/dev/null
    local out
    out=$(driver key --exe "$EXE" --not-class '#32770' --vk 27 --mode input)
    echo "$out" | sed 's/^/    /'
    check_re "the keyboard focus is in the runtime's window" 'class=StandinWebViewStage' "$out"
    await_window client 800x600
    check "Escape gives the configured client size" "800x600" "$(k client)"
    check "sizeable window with a caption" "1 1" "$(k caption) $(k sizeable)"
    check_centred
    check_re "the key reached the window through the view's key event" 'key down 27' "$(standin_log)"
    check_re "the view follows the client area" 'bounds 0,0,800,600' "$(settle_re 5 'bounds 0,0,800,600' standin_log)"
    wv2_done
}

# An error before the engine is up reloads the page once; a second gives up and says why, as
# the Linux player says it.
scenario_webview2_page_error() {
    settings_xml "Failing page" 640 480 16777215 no no
    PAGE='ready\nawait\tload\nerror\tfirst failure\nwait\t200\nready\nawait\tload\nerror\tRuntimeError: unreachable\nwait\t200\n' \
        wv2_package
    start
    main_window || { fail "no main window"; wv2_done; return; }
    check_re "page ran to its end" 'page end' "$(settle_re 10 'page end' standin_log)"
    check "the page was loaded again once" "2" "$(grep -c '^navigate ' "$PKG/standin.log")"
    check "the same load sent again after the reload" "2 1" \
        "$(wv2_posted | grep -c '"call":"load"') $(wv2_posted | grep '"call":"load"' | sort -u | wc -l)"
    local text="C:\\e2e\\$SCEN\\Quiz1\\Quiz1.swf cannot play: the engine did not start (RuntimeError: unreachable)"
    check "the window says why" "$text visible=1" \
        "$(driver children --exe "$EXE" --not-class '#32770' | grep -F 'cannot play' |
            sed -n 's/.* text="\(.*\)" rect=.* visible=\([01]\).*/\1 visible=\2/p' | sed 's/\\\\/\\/g')"
    check "and standard error" "malvesta: $text" "$(grep -a 'cannot play' "$TRACES/$SCEN.wine.log" | tr -d '\r')"
    check "the view is hidden" "visible 0" "$(grep '^visible ' "$PKG/standin.log" | tail -1)"
    check "no message box" "0" "$(driver msgbox --exe "$EXE" --timeout 300 | sed -n 's/^found=//p')"
    wv2_done
}

# The settings' trust registration is carried out whichever engine plays, as the settings say.
scenario_webview2_trust_registration() {
    rm -rf "$APPDATA/Macromedia"
    settings_xml "Trust" 640 480 16777215 no yes
    PAGE="$WV2_START" wv2_package
    start
    main_window || { fail "no main window"; wv2_done; return; }
    check_re "WebView2 plays" "navigate $WV2_ORIGIN/app/index.html" "$(settle_re 5 navigate standin_log)"
    wv2_done
    check "trust file holds the movie path + CR LF" "$(trust_path_of | bytes)" \
        "$(file_bytes "$TRUST_DIR/vosker.cfg")"
}

# The runtime where else the loader finds it: installed for the user only, or a fixed-version
# runtime the publisher ships beside the package.
scenario_webview2_other_runtimes() {
    local arch=x64 where
    [ "$E2E_BITS" = 32 ] && arch=x86
    local user_key="HKCU${WV2_KEY#HKLM}"
    for where in user fixed; do
        echo "  -- the runtime: $where"
        e2e_unregister
        wv2_uninstall
        settings_xml "Elsewhere" 640 480 16777215 no no
        MOVIE=$SWF_MOVIE PAGE="$WV2_START" package
        local dir
        if [ $where = user ]; then
            dir="$C/users/$USER/AppData/Local/Microsoft/EdgeWebView/Application/$WV2_VERSION/EBWebView/$arch"
            wv2_register "$user_key" || continue
        else
            dir="$PKG/Quiz1_content/WebView2/EBWebView/$arch"
        fi
        mkdir -p "$dir"
        cp "$E2E_TOOLS/EmbeddedBrowserWebView.dll" "$dir/"
        start
        main_window || { fail "$where: no main window"; continue; }
        check_re "$where: started as $([ $where = fixed ] && echo 'a fixed-version' || echo 'an installed') runtime" \
            "create first=1 kind=$([ $where = fixed ] && echo 1 || echo 0) " "$(settle_re 15 'create ' standin_log)"
        check_re "$where: the page loads" "^served movie $WV2_ORIGIN/movie/Quiz1.swf status=200 " \
            "$(settle_re 15 'served movie' wv2_served movie)"
        stop_player
        timeout 30 "$WINE64" reg delete "$user_key" /f >/dev/null 2>&1
        rm -rf "$C/users/$USER/AppData/Local/Microsoft/EdgeWebView"
    done
    e2e_register
}

# A file the movie hands the user goes through the player's save dialog, or nowhere.
scenario_webview2_download() {
    rm -rf "${DESKTOP:?}"/*
    settings_xml "Downloads" 640 480 16777215 no no
    PAGE="$WV2_START"'download\tnotes.txt\ndownload\tsecond.txt\nwait\t300\n' wv2_package
    start
    main_window || { fail "no main window"; wv2_done; return; }
    local out
    out=$(driver savedlg --exe "$EXE" --timeout 10000)
    parse "$out"
    check "the save dialog proposes the download's name" '"notes.txt"' "$(k filename)"
    check "in the desktop folder" '"Desktop"' "$(k folder)"
    save_as "" save || { wv2_done; return; }
    save_as "" cancel || { wv2_done; return; }
    check_re "page ran to its end" 'page end' "$(settle_re 5 'page end' standin_log)"
    check "written where the user said; the runtime's own dialog never shown" \
        "page download handled=1 cancelled=0 path=C:\\users\\$USER\\Desktop\\notes.txt" \
        "$(grep -m1 '^page download ' "$PKG/standin.log")"
    check "download of notes.txt" "download of notes.txt" "$(tr -d '\r' <"$DESKTOP/notes.txt" 2>/dev/null)"
    check "a cancelled one goes nowhere" "handled=1 cancelled=1" \
        "$(grep '^page download ' "$PKG/standin.log" | tail -1 | sed 's/^page download \(handled=. cancelled=.\).*/\1/')"
    check "nothing in the runtime's downloads folder" "" "$(ls "$C/users/$USER/Downloads" 2>/dev/null)"
    wv2_done
}

# The engine gives up on a movie it was playing: the window says so, as the Linux player does.
scenario_webview2_engine_stops() {
    settings_xml "Stopping" 640 480 16777215 no no
    PAGE="$WV2_START"'wait\t100\npost\t{"type":"crash","message":"RuntimeError: unreachable"}\nwait\t200\n' wv2_package
    start
    main_window || { fail "no main window"; wv2_done; return; }
    check_re "page ran to its end" 'page end' "$(settle_re 10 'page end' standin_log)"
    check_re "the window names the movie and the engine's reason" \
        'text="C:\\\\e2e\\\\webview2_engine_stops\\\\Quiz1\\\\Quiz1.swf[^"]*RuntimeError: unreachable[^"]*".*visible=1' \
        "$(driver children --exe "$EXE" --not-class '#32770' | grep -F 'unreachable')"
    check "the view is hidden" "visible 0" "$(grep '^visible ' "$PKG/standin.log" | tail -1)"
    check "no reload: the movie had started" "1" "$(grep -c '^navigate ' "$PKG/standin.log")"
    wv2_done
}

# A movie the player's check refuses never reaches the page.
scenario_webview2_bad_movie() {
    settings_xml "Bad movie" 640 480 8388608 no no
    MOVIE='not a movie' PAGE='ready\nwait\t300\n' wv2_package
    start
    main_window || { fail "no main window"; wv2_done; return; }
    check_re "page ran to its end" 'page end' "$(settle_re 10 'page end' standin_log)"
    check_re "the window names the movie and its fault" \
        "text=\"C:\\\\\\\\e2e\\\\\\\\$SCEN\\\\\\\\Quiz1\\\\\\\\Quiz1.swf is not a Flash movie\"" \
        "$(driver children --exe "$EXE" --not-class '#32770' | grep -F 'Flash movie')"
    check "no load sent" "" "$(wv2_posted | grep '"call":"load"')"
    check "the text stands on the movie's colour (navy)" "000080" "$(settle 3 000080 client_pixel 10 10)"
    wv2_done
}
# ---------------------------------------------------------------------------------------------

ALL=(no_control_install_panel control_registration_broken control_other_bitness complete_package oversized_window fullscreen incomplete_package
    settings_fail_to_load settings_stop_early settings_values settings_utf8 settings_without_caption
    start_maximised control_refuses_property control_fails_activation
    mouse_filter save_result save_then_open_relative close_during_save_dialog action_load_movie action_movie_refused action_open_target action_open_in_exe_folder
    action_close escape_from_full_screen escape_maximised escape_before_settings trust_registration
    trust_players_at_once trust_file_held_open install_flash restart control_site control_escape_passed_on
    control_takes_key control_events_between_commands
    webview2_only webview2_flash_first webview2_flash_refusing webview2_fails_to_start
    webview2_save_result webview2_actions webview2_action_open webview2_escape
    webview2_page_error webview2_bad_movie webview2_trust_registration webview2_other_runtimes
    webview2_download webview2_engine_stops)
SELECTED=("$@")
[ ${#SELECTED[@]} -gt 0 ] || SELECTED=("${ALL[@]}")

trap e2e_cleanup EXIT
if [ ! -f "$PLAYER" ]; then
    e2e_log "no player at $PLAYER"
fi
e2e_start_display || exit 1
e2e_log "making the Wine prefix"
e2e_make_prefix || exit 1
SCREEN=$(driver metrics)
e2e_log "prefix ready ($E2E_BITS-bit programs): $(echo "$SCREEN" | tr '\n' ' ')"

PASSED=0
FAILED=0
FAILED_NAMES=()
for s in "${SELECTED[@]}"; do
    SCEN=$s
    FAILS=()
    FAIL_KNOBS=""
    CONTROL_KEYS=""
    PID=""
    SETTINGS=""
    MOVIE=""
    PAGE=""
    t0=$(date +%s.%N)
    {
        echo "== $s"
        if [ -f "$PLAYER" ]; then
            "scenario_$s"
        else
            fail "malvesta.exe not built"
        fi
        stop_player
        if grep -q 'Unhandled' "$TRACES/$s.wine.log" 2>/dev/null; then
            fail "a program crashed: $(grep -m1 'Unhandled' "$TRACES/$s.wine.log")"
        fi
        [ -f "$C/e2e/$s/standin.log" ] && { echo "-- stand-in log"; sed 's/^/    /' "$C/e2e/$s/standin.log"; }
        [ -f "$C/e2e/$s/recorder.log" ] && { echo "-- recorder log"; sed 's/^/    /' "$C/e2e/$s/recorder.log"; }
    } >"$TRACES/$s.log" 2>&1
    t1=$(date +%s.%N)
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
    if [ ${#FAILS[@]} -eq 0 ] && ! grep -q '  FAIL ' "$TRACES/$s.log"; then
        PASSED=$((PASSED + 1))
        echo "PASS $s (${secs}s)"
    else
        FAILED=$((FAILED + 1))
        FAILED_NAMES+=("$s")
        echo "FAIL $s (${secs}s)"
        grep '  FAIL ' "$TRACES/$s.log" | sed 's/^  FAIL /       /' | head -8
    fi
done
echo "traces: $TRACES; $(($(date +%s) - START)) s in all"
echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
