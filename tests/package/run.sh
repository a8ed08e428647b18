#!/usr/bin/env bash
# The Debian package and the Windows bundle as users get them: the .deb is linted and unpacked
# into a scratch root (dpkg-deb -x), its desktop entry and AppStream metadata are validated,
# and the unpacked player plays quizzes under Xvfb (display :81, or $E2E_DISPLAY), with and
# without its engine.
# Usage: tests/package/run.sh LINUX_PACKAGE_BUILD WINDOWS32_BUILD WINDOWS_BUILD
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh LINUX_PACKAGE_BUILD WINDOWS32_BUILD WINDOWS_BUILD}" && pwd)
windows32=$(cd "${2:?usage: run.sh LINUX_PACKAGE_BUILD WINDOWS32_BUILD WINDOWS_BUILD}" && pwd)
windows=$(cd "${3:?usage: run.sh LINUX_PACKAGE_BUILD WINDOWS32_BUILD WINDOWS_BUILD}" && pwd)
source "$here/../support/checks.sh"
source "$here/../support/desktop.sh"
work=$(mktemp -d /tmp/malvesta-package.XXXXXX)
xvfb_pid=
player_pids=()
cleanup() {
    for p in "${player_pids[@]}"; do kill "$p" 2>/dev/null; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    if [ "$CHECKS_FAILED" -eq 0 ]; then rm -rf "$work"; else echo "traces kept in $work"; fi
}
trap cleanup EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/package/malvesta_${version}_amd64.deb
app=org.malvesta.Malvesta

echo "== the Debian package"
check_that "it is named malvesta_${version}_amd64.deb" [ -f "$deb" ]
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1
check_that "lintian finds no error" [ $? -eq 0 ]
grep -v 'root privileges' "$work/lintian.txt" | sed 's/^/     /'
depends=$(dpkg-deb -f "$deb" Depends 2>/dev/null)
check_re "dpkg-shlibdeps named the libraries" 'libwebkit2gtk-4\.1-0.*' "$depends"
check_re "and WebKit's sandbox is a dependency" '(^|, )bubblewrap, xdg-dbus-proxy(,|$)' "$depends"
root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
check_that "the programs are in /usr/bin" \
    all_of [ -x "$root/usr/bin/malvesta" ] -- [ -x "$root/usr/bin/malvesta-tool" ]
check_that "the engine is in /usr/share/malvesta/engine" \
    all_of [ -f "$share/malvesta/engine/player.js" ] -- [ -f "$share/malvesta/engine/ruffle/ruffle.js" ]
# The installed tool finds the installed engine, as the player does, and publishes with it.
"$root/usr/bin/malvesta-tool" web "$build/samples/Quiz1.exe" "$work/site" >/dev/null 2>"$work/web.txt"
check "the installed tool publishes the sample quiz for the web" 0 $?
check_that "with the installed engine's page scripts and Ruffle" \
    all_of cmp -s "$work/site/malvesta-web/site.js" "$share/malvesta/engine/site.js" -- \
    cmp -s "$work/site/malvesta-web/ruffle/ruffle.js" "$share/malvesta/engine/ruffle/ruffle.js" -- \
    cmp -s "$work/site/Quiz1/Quiz1.swf" "$build/samples/Quiz1/Quiz1.swf"
check_that "and Ruffle's licences, which go with the engine" \
    all_of [ -s "$work/site/malvesta-web/ruffle/LICENSE_MIT" ] -- \
    [ -s "$work/site/malvesta-web/ruffle/LICENSE_APACHE" ]
check_that "the web process helper is in /usr/lib/malvesta/web-extension" \
    [ -f "$root/usr/lib/malvesta/web-extension/libmalvesta-web-extension.so" ]
check "the Windows player is the 32-bit build's" same "$(cmp -s "$windows32/app/malvesta.exe" \
    "$share/malvesta/windows/malvesta.exe" && echo same)"
check "and the 64-bit player beside it the 64-bit build's" same \
    "$(cmp -s "$windows/app/malvesta.exe" "$share/malvesta/windows/malvesta64.exe" && echo same)"
check_that "the man pages are gzipped" gzip -t "$share/man/man1/malvesta.1.gz" "$share/man/man1/malvesta-tool.1.gz"
check_that "the how-to for publishers is in the documentation" \
    grep -q 'Quiz1\\standalone.xml' "$share/doc/malvesta/How to make a quiz package.txt"
check_that "the copyright file gives Ruffle's MIT and Apache licences" \
    grep -q '^License: MIT or Apache-2.0' "$share/doc/malvesta/copyright"
icons=$(for f in "$share"/icons/hicolor/*/apps/$app.png; do
    d=$(basename "$(dirname "$(dirname "$f")")")
    [ "$(identify -format '%wx%h' "$f" 2>/dev/null)" = "$d" ] && echo "$d"
done | sort -n | tr '\n' ' ')
check "the icons are PNGs of their folder's size" "16x16 24x24 32x32 48x48 64x64 128x128 256x256 " "$icons"

echo "== desktop entry and AppStream metadata"
check_that "desktop-file-validate passes" desktop-file-validate "$share/applications/$app.desktop"
appstreamcli validate --no-net "$share/metainfo/$app.metainfo.xml" >"$work/appstream.txt" 2>&1
check_that "appstreamcli validate passes" [ $? -eq 0 ]
# Which application each type opens with, as GIO (what GTK programs and `gio open` call) decides
# it, on four desktops: with and without a file manager, with and without Wine. The file
# manager's entry sits beside Malvesta's in one applications folder, as a distribution's packages
# install them; Wine's is the user's own, as winemenubuilder writes it when a Wine prefix is made
# (Debian's Wine installs none of its own for executables).
entry() { # FILE NAME MIME-TYPES
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true %%U\nMimeType=%s\nNoDisplay=true\n' \
        "$2" "$3" >"$1"
}
for desktop in files+wine files wine bare; do
    here_apps=$work/desktops/$desktop/share/applications
    home=$work/desktops/$desktop/home
    mkdir -p "$here_apps" "$home/.local/share/applications" "$home/.config"
    cp "$share/applications/$app.desktop" "$here_apps/"
    case $desktop in files*) entry "$here_apps/org.gnome.Nautilus.desktop" Files 'inode/directory;' ;; esac
    case $desktop in *wine) entry "$home/.local/share/applications/wine-extension-exe.desktop" \
        "Wine Windows Program Loader" 'application/x-ms-dos-executable;' ;; esac
    # What desktop-file-utils' trigger (and winemenubuilder) do; GIO takes an application only
    # when its program is on the PATH.
    update-desktop-database "$here_apps"
    update-desktop-database "$home/.local/share/applications"
    mime_on() { # MIME-TYPE: the default and the registered applications, on one line
        HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
            XDG_DATA_DIRS=$work/desktops/$desktop/share PATH=$root/usr/bin:$PATH \
            gio mime "$1" 2>/dev/null | tr '\n\t' '  '
    }
    folder=$(mime_on inode/directory)
    exe=$(mime_on application/x-ms-dos-executable)
    check_that "$desktop: Malvesta is never a handler of folders" \
        bash -c "! grep -q '$app' <<<'$folder'"
    case $desktop in
    files*) check_re "$desktop: the file manager opens folders" \
        "Default application.*: org.gnome.Nautilus.desktop" "$folder" ;;
    esac
    check_re "$desktop: Malvesta is offered for executables" "Registered applications:.*$app.desktop" "$exe"
    case $desktop in
    *wine) check_re "$desktop: Wine opens executables" \
        "Default application.*: wine-extension-exe.desktop" "$exe" ;;
    *) check_re "$desktop: with nothing else, executables open with Malvesta" \
        "Default application.*: $app.desktop" "$exe" ;;
    esac
    check_re "$desktop: Malvesta opens movies" "Default application.*: $app.desktop" \
        "$(mime_on application/x-shockwave-flash)"
done

echo "== the Windows bundle"
zip=$windows/malvesta-${version}-windows.zip
check "it holds the players, the publishing text and the engine's licences" \
    "How to make a quiz package.txt Ruffle LICENSE_APACHE.txt Ruffle LICENSE_MIT.txt malvesta.exe malvesta64.exe" \
    "$(unzip -Z1 "$zip" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
check_that "its malvesta.exe is the 32-bit player" \
    bash -c "unzip -p '$zip' malvesta.exe | cmp -s - '$windows32/app/malvesta.exe'"
check_that "the text tells how to lay out a package" \
    bash -c "unzip -p '$zip' 'How to make a quiz package.txt' | grep -q 'Quiz1\\\\standalone.xml'"

echo "== cmake --install into another prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.txt" 2>&1
check_that "installs the player, its engine and helper, and the Windows player" \
    all_of [ -x "$work/prefix/bin/malvesta" ] -- [ -f "$work/prefix/share/malvesta/engine/ruffle/ruffle.js" ] \
    -- [ -f "$work/prefix/lib/malvesta/web-extension/libmalvesta-web-extension.so" ] \
    -- [ -f "$work/prefix/share/malvesta/windows/malvesta.exe" ]

# --- playing from the unpacked package ----------------------------------------------------
export DISPLAY=${E2E_DISPLAY:-:81}
Xvfb "$DISPLAY" -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 LANG=C.UTF-8
mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

pub=$work/pub
mkdir -p "$pub" "$work/loose"
cp -r "$build/samples/Quiz1" "$build/samples/Quiz1.exe" "$pub/"
python3 "$here/../linux/avm1.py" "$work/loose/Intro.swf" close
cp "$pub/Quiz1/Quiz1.swf" "$work/loose/Sample.swf" # zlib-compressed, an 800x600 stage

start() { # start LOG PLAYER ARGS...: sets pid
    local log=$1
    shift
    "$@" >"$work/$log.out" 2>"$work/$log.err" &
    pid=$!
    player_pids+=("$pid")
}
player=$root/usr/bin/malvesta
engine=$share/malvesta/engine

echo "== the unpacked player plays the sample quiz"
start sample "$player" "$pub/Quiz1.exe"
win=$(find_window "$pid" "Malvesta sample quiz" 30)
check_that "the window has the configured caption" [ -n "$win" ]
check_that "the movie draws its answer buttons" eventually 30 pixel_has "$win" 100 250 f0f0f0
check_that "its web process runs the installed helper" web_process_has_helper "$pid"
check_that "in WebKit's sandbox (mount and process namespaces of its own)" \
    all_of web_process_in mnt "$pid" -- web_process_in pid "$pid"
xdotool mousemove --window "$win" 600 520 click 1 # Quit: action 3
check_that "its Quit closes the player" wait_exit "$pid" 15
wait "$pid"
check "with exit status 0" 0 $?
check_that "it made the device fonts from the system's fonts, kept in the user's cache" all_of \
    eval '! grep -q "fonts cannot be handed" "$work/sample.err"' -- \
    eval 'ls "$XDG_CACHE_HOME"/malvesta/device-fonts-*.ttc >/dev/null 2>&1'

echo "== a movie and a content folder name their package"
start movie "$player" "$pub/Quiz1/Quiz1.swf"
check_that "the package's movie plays the package" \
    test -n "$(find_window "$pid" "Malvesta sample quiz" 30)"
stop "$pid"
start folder "$work/prefix/bin/malvesta" "$pub/Quiz1"
check_that "its content folder too (installed under another prefix)" \
    test -n "$(find_window "$pid" "Malvesta sample quiz" 30)"
stop "$pid"
start lone "$player" "$work/loose/Intro.swf"
check_that "a movie on its own plays (its close command ends the player)" wait_exit "$pid" 30
wait "$pid"
check "with exit status 0" 0 $?
start sized "$player" "$work/loose/Sample.swf"
win=$(find_window "$pid" "Malvesta" 30)
size=$([ -n "$win" ] && xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
check "it has the default caption and the movie's stage size" 800x600 "$size"
check_that "and plays the movie" eventually 30 pixel_has "$win" 100 250 f0f0f0
stop "$pid"

echo "== without its engine"
mv "$engine" "$engine.away"
start bare "$player" "$pub/Quiz1.exe"
win=$(find_window "$pid" "Malvesta" 30)
check_that "the window shows the install panel" all_of [ -n "$win" ] -- eventually 10 pixel_has "$win" 3 3 f0f0f0
said="the Ruffle engine's files are missing from $engine"
check_that "stderr names the folder it looked in" grep -qxF "malvesta: $said" "$work/bare.err"
check "and so does the panel" "$said" "$([ -n "$win" ] && panel_text "$win")"
stop "$pid"
start away "$player" --engine-dir "$engine.away" "$pub/Quiz1.exe"
check_that "--engine-dir takes the engine from elsewhere" \
    test -n "$(find_window "$pid" "Malvesta sample quiz" 30)"
stop "$pid"
mv "$engine.away" "$engine"

checks_summary
