#!/usr/bin/env bash
# End-to-end scenarios of the Linux player under Xvfb (display :81, or $E2E_DISPLAY): real
# movies (Haxe AVM2 and tiny AVM1 ones from avm1.py) drive the player; the scenarios observe
# windows, screenshots and the files it writes. Usage: tests/linux/run.sh BUILD_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
player=$build/app/malvesta
if [ ! -x "$player" ]; then
    echo "no Linux player at $player"
    echo "0 passed, 1 failed"
    exit 1
fi

work=$(mktemp -d /tmp/malvesta-linux-e2e.XXXXXX)
source "$here/../support/checks.sh"
source "$here/../support/desktop.sh"
xvfb_pid=
pulse_pid=
player_pids=()

cleanup() {
    for pid in "${player_pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
    if [ "$CHECKS_FAILED" -eq 0 ]; then rm -rf "$work"; else echo "traces kept in $work"; fi
}
trap cleanup EXIT

# --- the display and a desktop of our own ------------------------------------------------
export DISPLAY=${E2E_DISPLAY:-:81}
Xvfb "$DISPLAY" -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
# The engine must start without a locale too.
export LANG=C LC_ALL=C
unset XDG_DESKTOP_DIR
mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME"
# A sound server of our own, whatever the machine has: its one output is a null sink whose
# monitor the sound scenarios record. Every program started here plays into it.
pulse=$work/pulse
mkdir -p "$pulse/runtime" && chmod 700 "$pulse/runtime"
PULSE_RUNTIME_PATH=$pulse/runtime XDG_RUNTIME_DIR=$pulse/runtime HOME=$pulse \
    pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n --use-pid-file=no \
    --disable-shm=yes --load="module-null-sink sink_name=recorded rate=44100" \
    --load="module-native-protocol-unix socket=$pulse/socket auth-anonymous=1" \
    >"$work/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER=unix:$pulse/socket
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
# The desktop's default handler for web addresses and text files records what it was given.
opened=$work/opened.txt
cat >"$work/record-open" <<SH
#!/bin/sh
printf '%s\n' "\$1" >>"$opened"
SH
chmod +x "$work/record-open"
cat >"$XDG_DATA_HOME/applications/malvesta-e2e-open.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Recorder
Exec=$work/record-open %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;text/plain;
NoDisplay=true
DESKTOP
cat >"$XDG_CONFIG_HOME/mimeapps.list" <<LIST
[Default Applications]
x-scheme-handler/http=malvesta-e2e-open.desktop
x-scheme-handler/https=malvesta-e2e-open.desktop
x-scheme-handler/mailto=malvesta-e2e-open.desktop
text/plain=malvesta-e2e-open.desktop
LIST

# --- movies and packages ---------------------------------------------------------------
package() { # package NAME CAPTION WIDTH HEIGHT COLOR FULLSCREEN: folder with settings
    mkdir -p "$work/pub/$1"
    cat >"$work/pub/$1/standalone.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<quiz>
  <caption>$2</caption>
  <width>$3</width>
  <height>$4</height>
  <color>$5</color>
  <fullscreen>$6</fullscreen>
</quiz>
XML
}
avm1() { python3 "$here/avm1.py" "$@"; }
haxe_movie() { # haxe_movie OUT.swf MAIN: an AVM2 movie of 400 x 300 from movies/MAIN.hx
    (cd "$here/movies" && haxe -swf "$1" -swf-version 10 -swf-header 400:300:24:FFFFFF -main "$2") ||
        echo "haxe failed on $2"
}
haxe_package() { # haxe_package NAME: a white 400 x 300 package NAME playing movies/NAME.hx
    package "$1" "$1" 400 300 16777215 no
    haxe_movie "$work/pub/$1/$1.swf" "$1"
}

package Echo "Echo quiz" 640 480 255 no # 255 is red in the settings' 0x00BBGGRR
haxe_movie "$work/pub/Echo/Echo.swf" Echo
mkdir -p "$work/pub/Quiz1" && cp "$here/../../samples/Quiz1/standalone.xml" "$work/pub/Quiz1/"
(cd "$here/../../samples/quiz" && haxe -swf "$work/pub/Quiz1/Quiz1.swf" -swf-version 10 \
    -swf-header 800:600:24:FFFFFF -main Main) || echo "haxe failed on the sample quiz"
package Old "Old movie" 500 300 16777215 no
avm1 "$work/pub/Old/Old.swf" echo
package Switch "Switching" 400 300 16777215 no
avm1 "$work/pub/Switch/Switch.swf" switch
avm1 "$work/pub/Switch/second.swf" second
package Close "Closing" 400 300 16777215 no
avm1 "$work/pub/Close/Close.swf" close
package Script "Script" 400 300 16777215 no
avm1 "$work/pub/Script/Script.swf" script
package Web "Web link" 400 300 16777215 no
avm1 "$work/pub/Web/Web.swf" weblink
package Open "Opening" 400 300 16777215 no
avm1 "$work/pub/Open/Open.swf" open
package Outside "Outside" 400 300 16777215 no
avm1 "$work/pub/Outside/Outside.swf" outside
package Relative "Relative" 400 300 16777215 no
avm1 "$work/pub/Relative/Relative.swf" relative
avm1 "$work/pub/Relative/inner.swf" close
package Climb "Climb" 400 300 16777215 no
avm1 "$work/pub/Climb/Climb.swf" climb
package Burst "Burst" 400 300 16777215 no
avm1 "$work/pub/Burst/Burst.swf" burst
package Full "Full screen" 640 480 16711680 yes # blue
avm1 "$work/pub/Full/Full.swf" idle
# Captions in the Windows code page of the locale, as a publisher on such a system writes them.
mkdir -p "$work/pub/Latin" "$work/pub/Cyrillic"
printf '<?xml version="1.0" encoding="windows-1252"?>\n<quiz><caption>G\351o \374 \200</caption><width>400</width><height>300</height><color>16777215</color><fullscreen>no</fullscreen></quiz>' \
    >"$work/pub/Latin/standalone.xml"
avm1 "$work/pub/Latin/Latin.swf" latin
printf '<?xml version="1.0" encoding="windows-1251"?>\n<quiz><caption>\302\350\352\362\356\360\350\355\340</caption><width>400</width><height>300</height><color>16777215</color><fullscreen>no</fullscreen></quiz>' \
    >"$work/pub/Cyrillic/standalone.xml"
avm1 "$work/pub/Cyrillic/Cyrillic.swf" cyrillic
# A caption written in UTF-8 ("Été 京"), in a file that says so by its declaration or its
# byte-order mark, and in one that does not.
utf8_body='<quiz><caption>\303\211t\303\251 \344\272\254</caption><width>400</width><height>300</height><color>16777215</color><fullscreen>no</fullscreen></quiz>'
for form in Declared Marked Undeclared; do
    mkdir -p "$work/pub/Utf8$form"
    avm1 "$work/pub/Utf8$form/Utf8$form.swf" idle
done
# shellcheck disable=SC2059
printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n$utf8_body" >"$work/pub/Utf8Declared/standalone.xml"
# shellcheck disable=SC2059
printf "\357\273\277$utf8_body" >"$work/pub/Utf8Marked/standalone.xml"
# shellcheck disable=SC2059
printf "$utf8_body" >"$work/pub/Utf8Undeclared/standalone.xml"
# Movies that cannot play.
package Empty "Empty movie" 400 300 16777215 no
: >"$work/pub/Empty/Empty.swf"
package Noise "Noise" 400 300 16777215 no
printf 'GIF89a' >"$work/pub/Noise/Noise.swf"
head -c 2000 /dev/urandom >>"$work/pub/Noise/Noise.swf"
package Cut "Cut off" 400 300 16777215 no
head -c 300 "$work/pub/Echo/Echo.swf" >"$work/pub/Cut/Cut.swf" # compressed (CWS), cut short
package Crash "Crash" 400 300 16777215 no # one the engine gives up on as it plays
avm1 "$work/pub/Crash/Crash.swf" badbitmap
package Dark "Dark" 400 300 8405024 no # a dark blue movie colour
: >"$work/pub/Dark/Dark.swf"
# Settings files read only in part.
package Typo "Typo" 400 300 16777215 no
cp "$work/pub/Old/Old.swf" "$work/pub/Typo/Typo.swf"
sed -i 's/width>/widht>/g' "$work/pub/Typo/standalone.xml"
# Settings files that fail to load: cut off, empty, not a regular file.
mkdir -p "$work/pub/Unclosed" "$work/pub/Blank" "$work/pub/Piped"
printf '<quiz><caption>Unclosed</caption>' >"$work/pub/Unclosed/standalone.xml"
: >"$work/pub/Blank/standalone.xml"
mkfifo "$work/pub/Piped/standalone.xml"
for name in Unclosed Blank Piped; do cp "$work/pub/Old/Old.swf" "$work/pub/$name/$name.swf"; done
# AVM2 movies: device-font text over several lines; a file handed to the user.
haxe_package Lines
haxe_package Scripts
haxe_package Devices
haxe_package Download
haxe_package Navigate
haxe_package Nul
# Movies on their own, outside any package.
mkdir -p "$work/loose"
avm1 "$work/loose/Tinted.swf" tinted
avm1 "$work/loose/Untagged.swf" untagged
haxe_package Keys
# Sounds: event sounds (PCM, G.711 A-law and mu-law), a sound the movie writes sample by sample
# (SampleDataEvent), and a silent movie, each on its own and as a web page for Chromium.
mkdir -p "$work/sound"
avm1 "$work/sound/Pcm.swf" tone
avm1 "$work/sound/Alaw.swf" alaw
avm1 "$work/sound/Mulaw.swf" ulaw
avm1 "$work/sound/Silent.swf" idle
haxe_movie "$work/sound/Generated.swf" Generated
tool=$build/tools/malvesta-tool

# --- driving the player ------------------------------------------------------------------
start() { # start PACKAGE_ARG [PLAYER]: sets pid
    local exe=${2:-$player}
    "$exe" "$1" >"$work/$(basename "$1").log" 2>&1 &
    pid=$!
    player_pids+=("$pid")
}
start_with() { # start_with LOCALE PACKAGE_ARG [OPTION...]: in that locale, with options; sets pid
    local locale=$1 package=$2
    shift 2
    LC_ALL=$locale LANG=$locale "$player" "$@" "$package" >"$work/$(basename "$package").log" 2>&1 &
    pid=$!
    player_pids+=("$pid")
}
log_has() { grep -qF -- "$2" "$work/$1.log" 2>/dev/null; } # log_has PACKAGE TEXT
# titles_of PID: the titles (UTF-8) of the process's visible windows, one a line.
titles_of() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$1" --name '' 2>/dev/null); do
        xdotool getwindowname "$w" 2>/dev/null
    done
}
has_title() { titles_of "$1" | grep -qxF -- "$2"; } # has_title PID TITLE
# ink_rows WINDOW X Y W H: for each pixel row of the box, 1 when it holds dark pixels, else 0.
ink_rows() {
    xwd -id "$1" -silent 2>/dev/null | "$convert" xwd:- -crop "$4x$5+$2+$3" +repage \
        -colorspace gray -threshold 50% -negate -scale "1x$5!" -threshold 0 \
        -depth 8 txt:- 2>/dev/null | awk -F'[ ,:]+' 'NR > 1 { print ($0 ~ /#FFFFFF|white|gray\(255\)/) ? 1 : 0 }'
}
# text_lines WINDOW X Y W H: the runs of inked rows in the box, one line each: "top height".
text_lines() {
    ink_rows "$@" | awk '{ if ($1 == 1) { if (!run) top = NR - 1; run++ } else if (run) { print top, run; run = 0 } }
        END { if (run) print top, run }'
}
has_ink() { [ "$(text_lines "$@" | wc -l)" -gt 0 ]; }
# has_light_ink WINDOW X Y W H: the box holds light pixels.
has_light_ink() {
    xwd -id "$1" -silent 2>/dev/null | "$convert" xwd:- -crop "$4x$5+$2+$3" +repage \
        -colorspace gray -threshold 50% -format '%[fx:maxima]' info: 2>/dev/null | grep -qx 1
}
# The save dialog's title in the languages the scenarios play in.
save_as='(Save As|Enregistrer sous|Сохранить как|名前を付けて保存)'
# Answers the save dialog: with no name the proposed one is kept.
answer_save() { # answer_save PID [FILE]
    local dialog
    dialog=$(find_window "$1" "$save_as" 40) || return 1
    sleep 0.3
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    if [ -n "${2:-}" ]; then
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 5 "$2"
    fi
    xdotool key --clearmodifiers Return
    local deadline=$((SECONDS + 10))
    while [ $SECONDS -lt $deadline ]; do
        xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable || return 0
        sleep 0.1
    done
    return 1
}
file_has() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; }
file_is() { eventually 5 file_has "$@"; }
b64() { printf '%s' "$1" | base64 -w0; }
geometry_is() { # geometry_is WINDOW X Y W H
    local info
    [ -n "$1" ] || return 1 # xwininfo without a window waits for a click
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    local x y w h
    x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
    w=$(awk '/Width:/ {print $2}' <<<"$info")
    h=$(awk '/Height:/ {print $2}' <<<"$info")
    echo "     window $1: ${w}x${h} at $x,$y" >>"$work/trace.txt"
    [ "$x" = "$2" ] && [ "$y" = "$3" ] && [ "$w" = "$4" ] && [ "$h" = "$5" ]
}
pixel_is() { eventually 5 pixel_has "$@"; }
opened_has() { grep -qxF "$1" "$opened" 2>/dev/null; }

# --- scenarios ---------------------------------------------------------------------------
echo "== command line"
out=$("$player" --help 2>&1)
check_that "--help prints the usage and succeeds" all_of [ $? -eq 0 ] -- [ "${out#*Usage:}" != "$out" ]
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
out=$("$player" --version 2>&1)
check_that "--version prints the project's version and succeeds" \
    all_of [ $? -eq 0 ] -- [ -n "$version" ] -- [ "$out" = "malvesta $version" ]

echo "== nothing to play: a window says what stderr says"
printf 'MZ' >"$work/pub/Setup.exe" # a Windows program of its own, no quiz
mkdir -p "$work/pub/Half" "$work/pub/Documents" && cp "$work/pub/Echo/standalone.xml" "$work/pub/Half/"
for case in "Setup.exe|is not a quiz:|quiz folder $work/pub/Setup/ does not exist" \
    "Nowhere.exe|is not a quiz:|quiz folder $work/pub/Nowhere/ does not exist" \
    "Half.exe|is not a complete quiz package:|movie $work/pub/Half/Half.swf does not exist" \
    "Documents|is not a complete quiz package:|settings file $work/pub/Documents/standalone.xml does not exist"; do
    IFS='|' read -r name heading cause <<<"$case"
    "$player" "$work/pub/$name" >/dev/null 2>"$work/$name.err" &
    pid=$!
    player_pids+=("$pid")
    box=$(find_window "$pid" "Malvesta" 20)
    check_that "$name: stderr names it and what is missing" all_of \
        grep -qxF "malvesta: $work/pub/$name $heading" "$work/$name.err" -- grep -qF "$cause" "$work/$name.err"
    check_that "$name: a box captioned Malvesta shows" [ -n "$box" ]
    [ -n "$box" ] && xwd -id "$box" -silent | "$convert" xwd:- "$work/$name-box.png" 2>/dev/null
    shown=$([ -n "$box" ] && box_text "$box")
    check "$name: with the same text" "$(sed '1s/^malvesta: //' "$work/$name.err")" "$shown"
    [ -n "$box" ] && xdotool key --clearmodifiers Escape
    check_that "$name: closing it ends the player" wait_exit "$pid" 10
    wait "$pid"
    check "$name: with exit status 1" 1 $?
done

echo "== AVM2 movie: settings, varw and the save flow"
start "$work/pub/Echo.exe"
win=$(find_window "$pid" "Echo quiz" 20)
check_that "the window has the configured caption" [ -n "$win" ]
check_that "the client area is 640x480, centred" geometry_is "$win" 320 272 640 480
check_that "varw reaches the movie and its save reaches the dialog" answer_save "$pid"
check_that "the result file holds the Base64 of varw=2.00" \
    file_is "$HOME/Desktop/Echo_report.qresult" "$(b64 'varw=2.00')"
check_that "the movie background is the configured colour" pixel_is "$win" 5 5 ff0000
check_that "the centre of the stage too" pixel_is "$win" 320 240 ff0000
stop "$pid"

echo "== AVM1 movie: package given by its folder, extension rule"
mkdir -p "$work/out"
start "$work/pub/Old"
check_that "an AVM1 movie's save arrives; a typed name without .qresult gets it" \
    answer_save "$pid" "$work/out/result.txt"
check_that "the file is result.txt.qresult with the Base64 of the text" \
    file_is "$work/out/result.txt.qresult" "$(b64 'varw=2.00')"
stop "$pid"

echo "== a result text with NUL characters is saved whole"
start "$work/pub/Nul.exe"
check_that "the save dialog comes" answer_save "$pid" "$work/out/nul.qresult"
printf 'Name: Ann\0Score: 3\0' | base64 -w0 >"$work/nul.expected"
check_that "the file is the Base64 of every character, byte for byte" \
    eventually 5 cmp -s "$work/out/nul.qresult" "$work/nul.expected"
stop "$pid"

echo "== a save that cannot be written"
start "$work/pub/Old.exe"
check_that "the save dialog comes" answer_save "$pid" "/proc/result"
boxes() { xdotool search --all --onlyvisible --pid "$pid" --name '^Old movie$' 2>/dev/null | wc -l; }
deadline=$((SECONDS + 10))
while [ "$(boxes)" -lt 2 ] && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
check_that "a message box captioned like the window says so" [ "$(boxes)" -eq 2 ]
box=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Old movie$' | while read -r w; do
    [ "$(xwininfo -id "$w" | awk '/Width:/ {print $2}')" != 500 ] && echo "$w"; done | head -1)
[ -n "$box" ] && xwd -id "$box" -silent | "$convert" xwd:- "$work/cannot-save.png" 2>/dev/null
# The error symbol is one tall shape left of the text; a line of text is far lower.
tallest_ink() { text_lines "$@" | awk '$2 > max { max = $2 } END { print max + 0 }'; }
check_that "its error symbol stands beside the text" \
    bash -c "[ \"\$1\" -ge 30 ]" _ "$([ -n "$box" ] && tallest_ink "$box" 4 4 60 80)"
check_that "and nothing was written" [ ! -e /proc/result.qresult ]
stop "$pid"

echo "== the sample quiz"
start "$work/pub/Quiz1.exe"
win=$(find_window "$pid" "Malvesta sample quiz" 20)
check_that "the sample quiz opens at 800x600" geometry_is "$win" 240 212 800 600
deadline=$((SECONDS + 30))
until pixel_is "$win" 100 250 f0f0f0 || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
check_that "its answer buttons are drawn" pixel_is "$win" 100 250 f0f0f0
check_that "its web process runs the player's helper from the build tree" web_process_has_helper "$pid"
check_that "in WebKit's sandbox (mount and process namespaces of its own)" \
    all_of web_process_in mnt "$pid" -- web_process_in pid "$pid"
web=$(web_processes "$pid" | head -1)
check_that "which holds the engine's folder but not the user's home" \
    all_of [ -n "$web" ] -- [ -d "/proc/$web/root$build/app/engine/ruffle" ] -- [ ! -e "/proc/$web/root$HOME" ]
check_that "and nothing is said of the sandbox" eval '! log_has Quiz1.exe "the engine runs without"'
xdotool mousemove --window "$win" 100 250 click 1 # the second answer of question 1
sleep 0.5
xdotool mousemove --window "$win" 100 520 click 1 # Save result
check_that "Save result asks where to save" answer_save "$pid" "$work/out/sample.qresult"
result=$(base64 -d "$work/out/sample.qresult" 2>/dev/null)
check_that "the result holds the score, the answer and the player version" \
    bash -c "grep -qx 'Score: 1 of 3' <<<\"\$1\" && grep -qx 'Question 1: Mars (right)' <<<\"\$1\" && grep -qx 'Player version: 2.00' <<<\"\$1\"" _ "$result"
sleep 0.5
xdotool mousemove --window "$win" 600 520 click 1 # Quit
check_that "Quit closes the player" wait_exit "$pid" 15

echo "== a movie on its own stands on its own colour"
for case in "Tinted|336699|the colour its SetBackgroundColor tag gives" \
    "Untagged|ffffff|white without a colour tag"; do
    IFS='|' read -r name color what <<<"$case"
    start "$work/loose/$name.swf"
    win=$(find_window "$pid" "Malvesta" 20)
    check_that "$name: the window is the movie's stage size" geometry_is "$win" 440 362 400 300
    sleep 1
    check_that "$name: $what, in the corner and the middle" \
        all_of pixel_is "$win" 5 5 "$color" -- pixel_is "$win" 200 150 "$color"
    stop "$pid"
done

echo "== the movie has the keyboard from the start"
xdotool mousemove 640 512 # the pointer rests where the window comes, as it may on a desktop
start_with C "$work/pub/Keys" --trace-commands
win=$(find_window "$pid" "Keys" 20)
eventually 15 log_has Keys 'FSCommand "ready"' # the movie runs
sleep 0.5
# The window manager gives a new window the focus; nothing is clicked.
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers Tab Tab Return
check_that "Tab and Enter reach the movie without a click" answer_save "$pid" "$work/out/keys.qresult"
check_that "both Tabs and the Enter, and no mouse press the movie saw" \
    file_is "$work/out/keys.qresult" "$(b64 'tabs=2 presses=0 enter')"
stop "$pid"

echo "== action 0 loads another movie"
start "$work/pub/Switch.exe"
check_that "the second movie runs and saves" answer_save "$pid" "$work/out/second.qresult"
check_that "it ran without the first movie's variables" \
    bash -c "[ -f '$work/out/second.qresult' ] && base64 -d '$work/out/second.qresult' | grep -q '^second varw=' && ! base64 -d '$work/out/second.qresult' | grep -q '2.00'"
check_that "the window stays" find_window "$pid" "Switching" 1 >/dev/null
stop "$pid"

echo "== nothing is served from outside the content folder"
start "$work/pub/Outside.exe"
box=$(find_window "$pid" "Malvesta" 30)
check_that "a movie of another package is refused with the standard error report" [ -n "$box" ]
[ -n "$box" ] && xwd -id "$box" -silent | "$convert" xwd:- "$work/outside.png" 2>/dev/null
check_that "and the player stays open" find_window "$pid" "Outside" 1 >/dev/null
stop "$pid"
start "$work/pub/Relative.exe"
check_that "a relative address loads from the movie's own folder (its movie closes the player)" \
    wait_exit "$pid" 30
start "$work/pub/Climb.exe"
check_that "movies loaded through .. addresses never run" answer_save "$pid" "$work/out/climb.qresult"
check_that "the movie itself goes on" file_is "$work/out/climb.qresult" "$(b64 contained)"
check_that "and the player stays open" kill -0 "$pid"
stop "$pid"

echo "== action 3 closes"
start "$work/pub/Close.exe"
check_that "the player exits by itself" wait_exit "$pid" 30
wait "$pid"
check_that "with exit status 0" [ $? -eq 0 ]

echo "== without the web process helper the page fetches the engine's build"
mkdir -p "$work/nohelper"
cp "$player" "$work/nohelper/malvesta" # a player alone with its engine: no helper beside it
ln -s "$build/app/engine" "$work/nohelper/engine"
start "$work/pub/Close.exe" "$work/nohelper/malvesta"
check_that "the movie plays and closes the player" wait_exit "$pid" 30
wait "$pid"
check_that "with exit status 0" [ $? -eq 0 ]

echo "== the page runs no script of the movie's"
start "$work/pub/Script.exe"
check_that "the movie goes on after its javascript: address" answer_save "$pid" "$work/out/script.qresult"
check_that "its save is the one after the script" file_is "$work/out/script.qresult" "$(b64 'after script')"
sleep 1
check_that "the script's close never happened" kill -0 "$pid"
stop "$pid"

echo "== web addresses open in the desktop's browser"
start "$work/pub/Web.exe"
check_that "the movie's page stays and goes on" answer_save "$pid" "$work/out/web.qresult"
check_that "the address went to the default handler" opened_has "https://quiz.example.test/next?a=1"
check_that "so did the one for a new window" opened_has "http://quiz.example.test/new"
check_that "and no second window opened" \
    [ "$(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null | wc -l)" -eq 1 ]
stop "$pid"
start "$work/pub/Navigate.exe"
check_that "AVM2: the movie's page stays and goes on" answer_save "$pid" "$work/out/navigate.qresult"
check_that "AVM2: navigateToURL's address went to the default handler" \
    opened_has "https://quiz.example.test/avm2?a=1"
check_that "AVM2: so did the one for a new window" opened_has "http://quiz.example.test/avm2-new"
check_that "AVM2: and no second window opened" \
    [ "$(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null | wc -l)" -eq 1 ]
stop "$pid"
start "$work/pub/Open.exe"
check_that "action 1 closes the player" wait_exit "$pid" 30
check_that "after opening its target with the default handler" opened_has "https://quiz.example.test/doc"

echo "== action 1 and 2 open documents and web addresses, never programs"
package Targets "Targets" 400 300 16777215 no
docs=$work/pub/Targets/docs
mkdir -p "$docs" "$work/pub/payload"
printf 'Notes\n' >"$docs/notes.txt"
printf 'echo run\n' >"$docs/run.sh" && chmod 755 "$docs/run.sh"
cp /bin/true "$docs/tool" && chmod 644 "$docs/tool"
printf '[Desktop Entry]\nType=Application\nName=x\nExec=sh\n' >"$docs/start.desktop"
printf 'plain\n' >"$docs/SETUP.EXE"
printf '#!/bin/sh\necho payload\n' >"$work/pub/payload/run.sh"
# ARGS|the line on stderr after 'refused to open "TARGET": ', or "" when the target opens|
# what the desktop's handler was given then
for case in \
    "2:Targets/docs/notes.txt||$docs/notes.txt" \
    "1:http://quiz.example.test/page||http://quiz.example.test/page" \
    "1:mailto:teacher@quiz.example.test?subject=Quiz||mailto:teacher@quiz.example.test?subject=Quiz" \
    "2:Targets/docs/run.sh|it is a program (the file may be executed)|" \
    "1:$docs/tool|it is a program (ELF)|" \
    "2:Targets/docs/start.desktop|it is a desktop launcher|" \
    "2:Targets/docs/SETUP.EXE|it is a Windows program or script (.exe)|" \
    "1:$work/pub/Targets.exe|it is a Windows program or script (.exe)|" \
    "2:../payload/run.sh|it lies outside the quiz's content folder|" \
    "2:Targets/../payload/run.sh|it lies outside the quiz's content folder|" \
    "1:javascript:alert(1)|only http, https and mailto addresses are opened, not javascript:|" \
    "1:file://$docs/notes.txt|only http, https and mailto addresses are opened, not file:|"; do
    IFS='|' read -r args why handed <<<"$case"
    target=${args#?:}
    [ "${args%%:*}" = 2 ] && target=$work/pub/$target
    avm1 "$work/pub/Targets/Targets.swf" --fscommand action "$args"
    lines=$(wc -l 2>/dev/null <"$opened" || echo 0)
    start "$work/pub/Targets.exe"
    check_that "$args: the player closes" wait_exit "$pid" 30
    if [ -z "$why" ]; then
        check_that "$args: after handing the desktop $handed" eventually 5 opened_has "$handed"
        check_that "$args: and nothing is refused" eval '! log_has Targets.exe "refused to open"'
    else
        check_that "$args: refused on one line of stderr: $why" \
            log_has Targets.exe "malvesta: refused to open \"$target\": $why"
        sleep 0.3
        check "$args: the desktop was handed nothing" "$lines" "$(wc -l 2>/dev/null <"$opened" || echo 0)"
        # Opening the quiz's own executable would start the player on it again.
        check "$args: and no player started again" "" "$(pgrep -f -- "-- $work/pub/Targets.exe\$")"
    fi
done

echo "== commands wait while a save dialog is open"
start "$work/pub/Burst.exe"
check_that "the first save" answer_save "$pid" "$work/out/one.qresult"
check_that "holds its text" file_is "$work/out/one.qresult" "$(b64 one)"
# The second goes to the same name: the dialog asks before replacing the file.
dialog=$(find_window "$pid" "Save As" 20)
sleep 0.3
xdotool windowfocus --sync "$dialog" 2>/dev/null
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$work/out/one.qresult"
sleep 0.3
xdotool key --clearmodifiers Return
prompt=
tries=0
deadline=$((SECONDS + 10))
while [ -z "$prompt" ] && [ $SECONDS -lt $deadline ]; do
    prompt=$(xdotool search --all --onlyvisible --pid "$pid" --class . 2>/dev/null | while read -r w; do
        [ -z "$(xdotool getwindowname "$w")" ] && echo "$w"; done | head -1)
    sleep 0.1
    tries=$((tries + 1))
    # The name's completion list, offered for an existing file, may take the first Return.
    if [ -z "$prompt" ] && [ "$tries" -eq 20 ]; then
        xdotool windowfocus --sync "$dialog" 2>/dev/null
        xdotool key --clearmodifiers Return
    fi
done
check_that "then the second, which asks before replacing an existing file" [ -n "$prompt" ]
check_that "and has not replaced it yet" file_is "$work/out/one.qresult" "$(b64 one)"
if [ -n "$prompt" ]; then
    sleep 0.3
    xdotool windowfocus --sync "$prompt" 2>/dev/null
    xdotool key --clearmodifiers Return # Replace is the default answer
fi
deadline=$((SECONDS + 10))
until file_is "$work/out/one.qresult" "$(b64 two)" || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
check_that "once confirmed the file holds the second text" file_is "$work/out/one.qresult" "$(b64 two)"
stop "$pid"

echo "== full screen and Escape"
start "$work/pub/Full.exe"
win=$(find_window "$pid" "Full screen" 20)
check_that "full screen covers the primary screen" geometry_is "$win" 0 0 1280 1024
sleep 2
check_that "in the configured colour" pixel_is "$win" 640 512 0000ff
xdotool windowfocus --sync "$win" 2>/dev/null
xdotool key --clearmodifiers Escape
sleep 0.5
check_that "Escape gives the configured size, centred" geometry_is "$win" 320 272 640 480
stop "$pid"

echo "== command line: options"
"$player" -v "$work/pub/Echo.exe" >/dev/null 2>"$work/option.err"
rc=$?
check_that "an unknown option is named and the exit status is 2" \
    all_of [ $rc -eq 2 ] -- grep -q "^malvesta: unknown option -v$" "$work/option.err"
"$player" --code-page NO-SUCH-PAGE "$work/pub/Echo.exe" >/dev/null 2>"$work/codepage.err"
rc=$?
check_that "an unknown code page is refused with exit status 2" \
    all_of [ $rc -eq 2 ] -- grep -q 'Unknown code page "NO-SUCH-PAGE"' "$work/codepage.err"
start_with C "$work/pub/Burst" --trace-commands
check_that "the movie's save arrives" answer_save "$pid" "$work/out/trace.qresult"
check_that "--trace-commands prints each command with its arguments as it arrives" \
    eventually 5 bash -c "grep -qxF 'malvesta: FSCommand \"save\" \"one\"' '$work/Burst.log' && grep -qxF 'malvesta: FSCommand \"save\" \"two\"' '$work/Burst.log'"
stop "$pid"

echo "== text in the Windows code page of the locale"
start_with fr_FR.UTF-8 "$work/pub/Latin"
check_that "fr_FR: the Windows-1252 caption shows as written" eventually 20 has_title "$pid" "Géo ü €"
check_that "its save arrives" answer_save "$pid" "$work/out/latin.qresult"
check_that "the result holds the Base64 of the text in Windows-1252" \
    file_is "$work/out/latin.qresult" "$(printf 'é, ü, €' | iconv -f UTF-8 -t CP1252 | base64 -w0)"
check "the tool's default decode in the same locale gives the text back" "é, ü, €" \
    "$(LC_ALL=fr_FR.UTF-8 "$tool" result decode "$work/out/latin.qresult")"
stop "$pid"
start_with fr_FR.UTF-8 "$work/pub/Latin"
check_that "fr_FR: the save dialog is titled in French, as GTK's own parts are" \
    find_window "$pid" "Enregistrer sous" 40
stop "$pid"
start_with ja_JP.UTF-8 "$work/pub/Latin"
check_that "ja_JP: in Japanese, without the key GTK writes apart" find_window "$pid" "名前を付けて保存" 40
stop "$pid"
start_with ru_RU.UTF-8 "$work/pub/Cyrillic"
check_that "ru_RU: the Windows-1251 caption shows as written" eventually 20 has_title "$pid" "Викторина"
check_that "its save arrives" answer_save "$pid" "$work/out/cyrillic.qresult"
check_that "the result holds the Base64 of the text in Windows-1251" \
    file_is "$work/out/cyrillic.qresult" "$(printf 'Привет, мир' | iconv -f UTF-8 -t CP1251 | base64 -w0)"
check "the tool's default decode in the same locale gives the text back" "Привет, мир" \
    "$(LC_ALL=ru_RU.UTF-8 "$tool" result decode "$work/out/cyrillic.qresult")"
stop "$pid"
start_with ru_RU.UTF-8 "$work/pub/Latin" --code-page 1252
check_that "--code-page overrides the locale" eventually 20 has_title "$pid" "Géo ü €"
stop "$pid"
for form in Declared Marked; do
    start_with fr_FR.UTF-8 "$work/pub/Utf8$form"
    check_that "a UTF-8 caption in a file that says so ($form) shows its characters" \
        eventually 20 has_title "$pid" "Été 京"
    stop "$pid"
done
start_with fr_FR.UTF-8 "$work/pub/Utf8Undeclared"
check_that "one in a file that does not say so is Windows-1252 text" \
    eventually 20 has_title "$pid" "Ã‰tÃ© äº¬"
stop "$pid"

echo "== a movie that cannot play says so"
for case in "Empty|Empty movie|is not a Flash movie" "Noise|Noise|is not a Flash movie" \
    "Cut|Cut off|is cut off ("; do
    IFS='|' read -r name caption cause <<<"$case"
    start "$work/pub/$name.exe"
    win=$(find_window "$pid" "$caption" 20)
    check_that "$name: stderr names the file and the cause" \
        eventually 5 log_has "$name.exe" "malvesta: $work/pub/$name/$name.swf $cause"
    check_that "$name: a message is written in the client area" eventually 5 has_ink "$win" 0 100 400 100
    xwd -id "$win" -silent | "$convert" xwd:- "$work/$name-message.png" 2>/dev/null
    sleep 1
    check_that "$name: around it the window keeps the configured colour, no page of the engine's" \
        pixel_is "$win" 5 5 ffffff
    check_that "$name: and the player stays open" kill -0 "$pid"
    stop "$pid"
done

start_with C "$work/pub/Crash"
win=$(find_window "$pid" "Crash" 20)
check_that "a movie the engine gives up on: stderr names it and the engine's reason" \
    eventually 20 log_has Crash \
    "malvesta: $work/pub/Crash/Crash.swf cannot play: the engine stopped (panicked at "
check_that "a message is written in the window" eventually 5 has_ink "$win" 0 100 400 100
xwd -id "$win" -silent | "$convert" xwd:- "$work/Crash-message.png" 2>/dev/null
check_that "the engine's crash panel never shows: the window keeps the movie's colour" \
    all_of pixel_is "$win" 5 5 ffffff -- pixel_is "$win" 200 290 ffffff
check_that "and the player stays open" kill -0 "$pid"
stop "$pid"

start "$work/pub/Dark.exe"
win=$(find_window "$pid" "Dark" 20)
check_that "on a dark movie colour the message is written light" \
    eventually 5 has_light_ink "$win" 0 100 400 100
check_that "on the movie's colour" pixel_is "$win" 5 5 204080
stop "$pid"

echo "== a settings file read only in part"
start "$work/pub/Typo.exe"
check_that "a misspelt element gets one warning line naming the file" \
    eventually 10 log_has Typo.exe "malvesta: $work/pub/Typo/standalone.xml: reading stopped at \"width\""
inspected=$("$tool" inspect "$work/pub/Typo.exe" | sed -n 's/^Package: *complete; //p')
check_that "in the words of malvesta-tool inspect" all_of [ -n "$inspected" ] -- log_has Typo.exe "standalone.xml: $inspected"
check "only one" 1 "$(grep -c 'standalone.xml' "$work/Typo.exe.log")"
stop "$pid"

echo "== a settings file that fails to load: the box gives the reason stderr gives"
# malvesta_windows: the player's windows captioned "Malvesta", one a line: "ID WIDTH".
malvesta_windows() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$pid" --name '^Malvesta$' 2>/dev/null); do
        echo "$w $(xwininfo -id "$w" | awk '/Width:/ {print $2}')"
    done
}
error_box() { malvesta_windows | awk '$2 != 600 { print $1; exit }' | grep .; } # prints its id
has_error_box() { error_box >/dev/null; }
has_main_window() { malvesta_windows | awk '$2 == 600 { found = 1 } END { exit !found }'; }
for case in "Unclosed|Missing close tag in element quiz" "Blank|Unsupported string encoding" \
    "Piped|Cannot open file \"$work/pub/Piped/standalone.xml\". Not a regular file"; do
    IFS='|' read -r name reason <<<"$case"
    start "$work/pub/$name.exe"
    check_that "$name: a file that fails to load gets the standard error report" eventually 20 has_error_box
    line="malvesta: $work/pub/$name/standalone.xml: the settings file fails to load: $reason"
    check_that "$name: and a warning line naming the file and the reason" log_has "$name.exe" "$line"
    box=$(error_box)
    [ -n "$box" ] && xwd -id "$box" -silent | "$convert" xwd:- "$work/$name-box.png" 2>/dev/null
    said=$(sed -n 's/^malvesta: .*standalone\.xml: the settings file fails to load: //p' "$work/$name.exe.log")
    # The box holds the failure's message, a period closing one that ends in a letter.
    check "$name: the box says the reason stderr gives" "$said." "$([ -n "$box" ] && box_text "$box")"
    [ -n "$box" ] && xdotool key --clearmodifiers Escape
    check_that "$name: then the player's window opens" eventually 10 has_main_window
    stop "$pid"
done

echo "== while the engine starts; device-font text"
start "$work/pub/Lines.exe"
win=$(find_window "$pid" "Lines" 20)
check_that "a spinner shows in the middle of the window while the engine starts" \
    has_ink "$win" 180 130 40 40
check_that "and gives way to the movie" eventually 15 has_ink "$win" 10 10 380 100
check_that "which leaves the middle blank" eventually 5 eval '! has_ink "$win" 180 130 40 40'
sleep 1
xwd -id "$win" -silent | "$convert" xwd:- "$work/lines.png" 2>/dev/null
lines=$(text_lines "$win" 10 10 380 280)
echo "     text lines (top height): $(tr '\n' ';' <<<"$lines")" >>"$work/trace.txt"
check "the three lines of a device-font field stand apart" 3 "$(wc -l <<<"$lines" | tr -d ' ')"
check_that "each a line of its own height, none on top of another" \
    awk 'NR > 1 && $1 - top < 20 { exit 1 } { top = $1 } $2 < 10 || $2 > 40 { exit 1 }' <<<"$lines"
stop "$pid"

echo "== Japanese and Arabic device-font text in the machine's fonts"
check_that "a Japanese and an Arabic font are installed" \
    all_of [ -n "$(fc-list :lang=ja)" ] -- [ -n "$(fc-list :lang=ar)" ]
# With both renderers: Canvas 2D, the one this virtual display gets, and WebGL, the renderer of
# every machine with a GPU. Lines in fonts the movie names (Arial, Times New Roman, which no
# Debian machine has) and in _sans, _serif, _typewriter; the engine's own font has neither
# script, so only the system's fonts can draw them.
for renderer in canvas webgl; do
    start_with C "$work/pub/Scripts" --renderer "$renderer" --trace-commands
    win=$(find_window "$pid" "Scripts" 20)
    eventually 20 log_has Scripts 'FSCommand "ready"' # the movie runs
    sleep 1
    check_that "$renderer: the Japanese line of a named font's field is drawn" \
        eventually 5 has_ink "$win" 10 20 380 40
    check_that "$renderer: and the Arabic line" eventually 5 has_ink "$win" 10 120 380 40
    check_that "$renderer: where the same field without text stays blank" \
        eval '! has_ink "$win" 10 220 380 40'
    stop "$pid"
    start_with C "$work/pub/Devices" --renderer "$renderer" --trace-commands
    win=$(find_window "$pid" "Devices" 20)
    eventually 20 log_has Devices 'FSCommand "ready"'
    sleep 1
    xwd -id "$win" -silent | "$convert" xwd:- "$work/devices-$renderer.png" 2>/dev/null
    check_that "$renderer: the Japanese line in _sans is drawn" eventually 5 has_ink "$win" 10 20 380 40
    check_that "$renderer: the Arabic line in _serif" eventually 5 has_ink "$win" 10 90 380 40
    check_that "$renderer: the Japanese line in _typewriter" eventually 5 has_ink "$win" 10 160 380 40
    check_that "$renderer: and the empty field stays blank" eval '! has_ink "$win" 10 230 380 40'
    check_that "$renderer: with nothing said about the fonts" \
        eval '! grep -q "fonts cannot be handed" "$work/Devices.log"'
    stop "$pid"
done
check_that "the system's fonts are kept for the next start in the user's cache" \
    eval 'ls "$XDG_CACHE_HOME"/malvesta/device-fonts-*.ttc >/dev/null'

echo "== a file the movie hands the user goes through the save dialog"
start_with C "$work/pub/Download" --trace-commands
win=$(find_window "$pid" "Download" 20)
eventually 15 log_has Download 'FSCommand "ready"' # the movie runs
sleep 0.5
xdotool mousemove --window "$win" 200 150 click 1
check_that "FileReference.save asks where to save" answer_save "$pid" "$work/out/notes.txt"
check_that "and writes the movie's bytes there" file_is "$work/out/notes.txt" "Notes of the quiz"
touch "$work/before-cancel"
sleep 1
xdotool mousemove --window "$win" 200 150 click 1
dialog=$(find_window "$pid" "Save As" 20)
check_that "asked again" [ -n "$dialog" ]
sleep 0.3
xdotool windowfocus --sync "$dialog" 2>/dev/null
xdotool key --clearmodifiers Escape
sleep 2
check_that "cancelled, nothing is written anywhere" \
    [ -z "$(find "$HOME" "$work/out" -newer "$work/before-cancel" -type f ! -path "$HOME/.*" 2>/dev/null)" ]
check_that "and no file went to a folder of WebKit's choosing" \
    all_of [ ! -e "$HOME/Downloads/notes.txt" ] -- [ ! -e "$HOME/notes.txt" ]
stop "$pid"

echo "== no engine: the install panel says what stderr says"
# The engine where the player looks for it, missing: beside a copy of the program, as in a build
# tree; installed (PREFIX/bin and PREFIX/share/malvesta/engine) without Ruffle's WebAssembly
# build; and named by --engine-dir.
mkdir -p "$work/bare" "$work/prefix/bin" "$work/prefix/share/malvesta" "$work/nothing"
cp "$player" "$work/bare/malvesta"
cp "$player" "$work/prefix/bin/malvesta"
cp -rL "$build/app/engine" "$work/prefix/share/malvesta/"
rm -f "$work/prefix/share/malvesta/engine/ruffle/"*.wasm
for case in "bare|$work/bare/malvesta|$work/bare/engine" \
    "installed|$work/prefix/bin/malvesta|$work/prefix/share/malvesta/engine" \
    "named|$player --engine-dir $work/nothing|$work/nothing"; do
    IFS='|' read -r name command folder <<<"$case"
    # shellcheck disable=SC2086 # the command's words
    $command "$work/pub/Old.exe" >/dev/null 2>"$work/engine-$name.err" &
    pid=$!
    player_pids+=("$pid")
    win=$(find_window "$pid" "Malvesta" 20)
    check_that "$name: the install panel shows" [ -n "$win" ]
    said="the Ruffle engine's files are missing from $folder"
    check_that "$name: stderr names the folder looked in" grep -qxF "malvesta: $said" "$work/engine-$name.err"
    [ -n "$win" ] && xwd -id "$win" -silent | "$convert" xwd:- "$work/engine-$name.png" 2>/dev/null
    check "$name: and the panel says the same" "$said" "$([ -n "$win" ] && panel_text "$win")"
    stop "$pid"
done

start "$work/pub/Echo.exe" "$work/bare/malvesta"
win=$(find_window "$pid" "Malvesta" 20)
check_that "the window keeps its caption" [ -n "$win" ]
check_that "at the laid-out size, centred" geometry_is "$win" 340 278 600 468
xwd -id "$win" -silent | "$convert" xwd:- "$work/install-panel.png" 2>/dev/null
check_that "in the button face colour" pixel_is "$win" 3 3 f0f0f0
xdotool mousemove --window "$win" 100 92 click 1 # Install Flash at (8+32, 8+72), 153x25
sleep 1
check_that "Install Flash opens the download page" opened_has "https://get.adobe.com/flashplayer/"
check_that "and the window stays" kill -0 "$pid"
xdotool mousemove --window "$win" 100 123 click 1 # Restart at (8+32, 8+103)
check_that "Restart ends this player" wait_exit "$pid" 10
wait "$pid"
check "with exit status 0" 0 $?
new=$(timeout 15 xdotool search --sync --onlyvisible --name '^Malvesta$' getwindowpid 2>/dev/null | head -1)
check_that "after starting a new one" all_of [ -n "$new" ] -- [ "$new" != "$pid" ]
[ -n "$new" ] && player_pids+=("$new") && stop "$new"

echo "== WebKit's sandbox for an ordinary user"
# Root stands in as an ordinary user (nobody), in a folder that user may read, with a home of
# its own; anyone else plays as they are.
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
sandbox=$(mktemp -d /tmp/malvesta-sandbox.XXXXXX)
chmod 755 "$sandbox"
mkdir -p "$sandbox/bin" "$sandbox/pub" "$sandbox/home/Desktop"
cp -rL "$player" "$build/app/engine" "$build/app/web-extension" "$sandbox/bin/"
cp -r "$work/pub/Echo" "$sandbox/pub/"
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$sandbox/home"
# The user cannot reach root's sound server: WebKit's sandbox would fail to bind its socket.
play_as_user() { # play_as_user LOG [WRAPPER...]: the player on Echo as the user; sets pid
    local log=$1
    shift
    "$@" env -u PULSE_SERVER HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/home/.config" \
        XDG_DATA_HOME="$sandbox/home/.local/share" XDG_CACHE_HOME="$sandbox/home/.cache" \
        "${as_user[@]}" "$sandbox/bin/malvesta" "$sandbox/pub/Echo.exe" >"$work/$log.log" 2>&1 &
    pid=$!
    player_pids+=("$pid")
}
play_as_user user
check_that "the movie plays and its save reaches the dialog" answer_save "$pid"
check_that "the result is saved" file_is "$sandbox/home/Desktop/Echo_report.qresult" "$(b64 'varw=2.00')"
check_that "its web process runs in WebKit's sandbox (mount and process namespaces of its own)" \
    all_of web_process_in mnt "$pid" -- web_process_in pid "$pid"
[ "$(id -u)" != 0 ] || check_that "with a user namespace of its own" web_process_in user "$pid"
web=$(web_processes "$pid" | head -1)
fonts=$(cd "$sandbox/home" && ls .cache/malvesta/device-fonts-*.ttc 2>/dev/null | head -1)
check_that "which holds the device fonts' collection, but not the user's files" all_of \
    [ -n "$web" ] -- [ -n "$fonts" ] -- [ -f "/proc/$web/root$sandbox/home/$fonts" ] -- \
    [ -d "$sandbox/home/Desktop" ] -- [ ! -e "/proc/$web/root$sandbox/home/Desktop" ]
check_that "and nothing is said of the sandbox" eval '! log_has user "the engine runs without"'
stop "$pid"
if [ "$(id -u)" = 0 ]; then
    echo "== where no user namespace can be made, the player plays without the sandbox"
    # In a user namespace of its own that maps the system's users and allows no user namespace
    # inside it, as a system with them switched off.
    without_user_namespaces() {
        # shellcheck disable=SC2016
        unshare --user sh -c 'while ! grep -q . /proc/self/uid_map; do sleep 0.02; done
            exec sh -c "echo 0 >/proc/sys/user/max_user_namespaces && exec \"\$@\"" sh "$@"' sh "$@"
    }
    rm -f "$sandbox/home/Desktop/Echo_report.qresult"
    play_as_user nouserns without_user_namespaces
    # The namespace is mapped from outside once it is there (the user may not do it itself); its
    # process becomes the player.
    shell=$pid
    deadline=$((SECONDS + 5))
    until pid=$(pgrep -P "$shell" | head -1) && [ -n "$pid" ] &&
        { echo "0 0 65536" >"/proc/$pid/uid_map" && echo "0 0 65536" >"/proc/$pid/gid_map"; } 2>/dev/null ||
        [ $SECONDS -ge $deadline ]; do
        sleep 0.05
    done
    player_pids+=("$pid")
    check_that "the movie plays and its save reaches the dialog" answer_save "$pid"
    check_that "the result is saved" file_is "$sandbox/home/Desktop/Echo_report.qresult" "$(b64 'varw=2.00')"
    check "stderr says so once" 1 "$(grep -c "^malvesta: the engine runs without WebKit's sandbox: bubblewrap cannot make the namespaces (bwrap: " "$work/nouserns.log")"
    check_that "and its web process shares the player's namespaces" eval '! web_process_in mnt "$pid"'
    stop "$pid"
fi
rm -rf "$sandbox"

echo "== a quiz at rest behind other windows costs next to nothing"
# Minimising needs a window manager: one for this section only, as the last, since it frames
# and places the windows.
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
player_pids+=("$wm_pid")
sleep 1
tree_pids() { # tree_pids PID: the process and its descendants
    local child
    echo "$1"
    for child in $(pgrep -P "$1"); do tree_pids "$child"; done
}
tree_ticks() { # tree_ticks PID: CPU clock ticks the process tree has used (user + system)
    local p total=0 used
    for p in $(tree_pids "$1"); do
        used=$(sed 's/^.*) //' "/proc/$p/stat" 2>/dev/null | awk '{ print $12 + $13 }')
        total=$((total + ${used:-0}))
    done
    echo "$total"
}
cpu_percent() { # cpu_percent PID SECONDS: the tree's share of one core over that time, in %
    local before after
    before=$(tree_ticks "$1")
    sleep "$2"
    after=$(tree_ticks "$1")
    echo $(((after - before) * 100 / ($(getconf CLK_TCK) * $2)))
}
below() { [ "$1" -lt "$2" ]; } # below VALUE BOUND
start "$work/pub/Quiz1.exe"
win=$(find_window "$pid" "Malvesta sample quiz" 20)
eventually 30 pixel_has "$win" 100 250 f0f0f0
xdotool windowminimize "$win"
eventually 5 eval '! xwininfo -id "$win" | grep -q IsViewable'
sleep 1
busy=$(cpu_percent "$pid" 5)
echo "     minimised: $busy% of a core" >>"$work/trace.txt"
check_that "minimised, the player uses under 5% of a core" below "$busy" 5
xdotool windowactivate --sync "$win" 2>/dev/null
eventually 5 eval 'xwininfo -id "$win" | grep -q IsViewable'
# A window over the whole screen covers the quiz.
xclock -geometry 1280x1024+0+0 >/dev/null 2>&1 &
cover_pid=$!
player_pids+=("$cover_pid")
sleep 2
busy=$(cpu_percent "$pid" 5)
echo "     covered: $busy% of a core" >>"$work/trace.txt"
check_that "fully covered by another window, under 5% of a core too" below "$busy" 5
# The sample quiz's score line (its text stands between rows 375 and 392).
score() { xwd -id "$win" -silent 2>/dev/null | "$convert" xwd:- -crop 200x40+40+360 +repage rgb:- | md5sum; }
stop "$cover_pid"
sleep 1
before=$(score)
xdotool mousemove --window "$win" 100 270 click 1 # Mars, the right answer of question 1
check_that "shown again, the quiz plays on and takes answers" eventually 5 eval '[ "$(score)" != "$before" ]'
stop "$pid"
stop "$wm_pid"

echo "== sound: what sounds in Chromium with the same engine sounds in the player"
# record SECONDS FILE: what the null sink plays for that long (16-bit mono).
record() { timeout "$1" parec -d recorded.monitor --format=s16le --rate=44100 --channels=1 --raw >"$2" 2>/dev/null; }
level() { python3 "$here/level.py" "$1" 2>/dev/null || echo 0; }
audible=1000 # a half-scale tone measures about 11600, silence 0
sound_server_runs() { pactl info >/dev/null 2>&1; }
check_that "the sound server runs" sound_server_runs
# Chromium plays each movie as the web page malvesta-tool publishes, from a server of our own.
serve_dir=$work/site
mkdir -p "$serve_dir"
python3 -c 'import functools, http.server, sys
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(
    http.server.SimpleHTTPRequestHandler, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()' "$serve_dir" >"$work/site.port" 2>"$work/site.log" &
player_pids+=("$!")
eventually 5 test -s "$work/site.port"
site_port=$(head -1 "$work/site.port")
chromium_flags=(--no-first-run --disable-background-networking --disable-component-update
    --disable-sync --autoplay-policy=no-user-gesture-required --window-size=500,400)
[ "$(id -u)" -eq 0 ] && chromium_flags+=(--no-sandbox)
for name in Pcm Alaw Mulaw Generated Silent; do
    mkdir -p "$work/pub/$name"
    cp "$work/sound/$name.swf" "$work/pub/$name/"
    printf '<quiz><caption>%s</caption><width>400</width><height>300</height><color>16777215</color><fullscreen>no</fullscreen></quiz>' \
        "$name" >"$work/pub/$name/standalone.xml"
    "$tool" web "$work/pub/$name.exe" "$serve_dir/$name" >"$work/web-$name.log" 2>&1
    # The player, recorded from before it starts.
    record 7 "$work/sound/$name-player.raw" &
    recorder=$!
    start "$work/sound/$name.swf"
    wait "$recorder"
    stop "$pid"
    # Chromium, which takes longer to start.
    record 10 "$work/sound/$name-chromium.raw" &
    recorder=$!
    HOME=$work/chromium-home chromium "${chromium_flags[@]}" --user-data-dir="$work/chromium-$name" \
        "http://127.0.0.1:$site_port/$name/" >"$work/chromium-$name.log" 2>&1 &
    browser=$!
    player_pids+=("$browser")
    wait "$recorder"
    stop "$browser"
    in_player=$(level "$work/sound/$name-player.raw")
    in_chromium=$(level "$work/sound/$name-chromium.raw")
    eval "player_$name=$in_player chromium_$name=$in_chromium"
    echo "     $name: level $in_player in the player, $in_chromium in Chromium" >>"$work/trace.txt"
    check_that "$name: the player sounds ($in_player) if Chromium does ($in_chromium)" \
        bash -c "[ \"\$1\" -le $audible ] || [ \"\$2\" -gt $audible ]" _ "$in_chromium" "$in_player"
done
# shellcheck disable=SC2154 # set by the eval above
{
    check_that "the PCM tone sounds in both (the recording hears them)" \
        all_of [ "$player_Pcm" -gt $audible ] -- [ "$chromium_Pcm" -gt $audible ]
    check_that "the G.711 tones sound in the player" \
        all_of [ "$player_Alaw" -gt $audible ] -- [ "$player_Mulaw" -gt $audible ]
    check_that "the silent movie measures silent in both" \
        all_of [ "$player_Silent" -le $audible ] -- [ "$chromium_Silent" -le $audible ]
}

checks_summary
