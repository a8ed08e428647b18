# shellcheck shell=bash
# What the Linux scenarios and the package test use to watch the player's windows under Xvfb.
convert=/usr/bin/convert # ImageMagick's, where a stand-in of that name comes first on the PATH
[ -x "$convert" ] || convert=convert

find_window() { # find_window PID TITLE SECONDS: prints the window id
    local deadline=$((SECONDS + $3)) w
    while [ $SECONDS -lt $deadline ]; do
        w=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -1)
        if [ -n "$w" ]; then
            echo "$w"
            return 0
        fi
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
wait_exit() { # wait_exit PID SECONDS
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt $deadline ]; do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}
stop() { kill "$1" 2>/dev/null; wait_exit "$1" 10; }
# copied_text WINDOW KEY...: the keys that reach a selectable label from the window's focus, then
# the label's whole text, copied to the clipboard and printed.
desktop_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
copied_text() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key --clearmodifiers "$@" ctrl+a ctrl+c
    sleep 0.3
    /usr/bin/python3 "$desktop_support/clipboard.py" 2>/dev/null
}
box_text() { copied_text "$1" Tab; } # a message box's text: from its OK button
# The note under the install panel's buttons: the next stop after Install Flash and Restart.
panel_text() { copied_text "$1" Tab Tab; }
# eventually SECS COMMAND...: COMMAND succeeds within SECS seconds.
eventually() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}
pixel() { # pixel WINDOW X Y: prints the colour as rrggbb
    xwd -id "$1" -silent 2>/dev/null | "$convert" xwd:- -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f' | head -1
}
pixel_has() { [ "$(pixel "$1" "$2" "$3")" = "$4" ]; } # pixel_has WINDOW X Y RRGGBB
descendants() { # descendants PID: the processes below PID, one a line
    local child
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        echo "$child"
        descendants "$child"
    done
}
# web_processes PID: the web processes of the player PID (in WebKit's sandbox, bubblewrap's)
web_processes() {
    local p
    for p in $(descendants "$1"); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = WebKitWebProces ] && echo "$p"
    done
}
# whether a web process of the player PID has the player's helper for it loaded
web_process_has_helper() {
    local p
    for p in $(web_processes "$1"); do
        grep -q 'libmalvesta-web-extension\.so' "/proc/$p/maps" 2>/dev/null && return 0
    done
    return 1
}
# web_process_in NS PID: the player PID has a web process, and each lies in a namespace of kind
# NS (mnt, pid, user, ...) other than the player's
web_process_in() {
    local p found=1
    for p in $(web_processes "$2"); do
        [ "$(readlink "/proc/$p/ns/$1")" != "$(readlink "/proc/$2/ns/$1")" ] || return 1
        found=0
    done
    return $found
}
