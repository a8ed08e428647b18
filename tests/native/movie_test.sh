#!/usr/bin/env bash
# malvesta-tool inspect on real movies: the sample quiz and a test movie compiled from the
# project's Haxe sources, AVM1 movies from tests/linux/avm1.py, and variants of them made here
# (recompressed with zlib and LZMA, cut off, damaged) against the facts they were made with.
# Usage: movie_test.sh PATH_TO_MALVESTA_TOOL SOURCE_DIR
set -u
source "$(dirname "$0")/../support/checks.sh"
tool=$1
src=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/malvesta-movie-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# package NAME: an empty executable NAME.exe and its content folder in $work/pub
package() {
    mkdir -p "$work/pub/$1"
    : >"$work/pub/$1.exe"
    printf '<q><caption>%s</caption></q>' "$1" >"$work/pub/$1/standalone.xml"
}

# variant IN OUT KIND: rewrites a movie (plain, zlib, lzma: stored so; cut:N keeps N bytes;
# damage: spoils the compressed stream's bytes 20 to 40)
variant() {
    python3 - "$1" "$2" "$3" <<'PY'
import lzma, struct, sys, zlib
src, dst, kind = sys.argv[1:]
data = open(src, "rb").read()
head, rest = data[:8], data[8:]
body = zlib.decompress(rest) if data[:3] == b"CWS" else rest
if kind == "plain":
    out = b"FWS" + head[3:] + body
elif kind == "zlib":
    out = b"CWS" + head[3:] + zlib.compress(body)
elif kind == "lzma":
    a = lzma.compress(body, format=lzma.FORMAT_ALONE)
    out = b"ZWS" + head[3:] + struct.pack("<I", len(a) - 13) + a[:5] + a[13:]
elif kind.startswith("cut:"):
    out = data[:int(kind[4:])]
elif kind == "damage":
    out = data[:20] + bytes(b ^ 0x5A for b in data[20:40]) + data[40:]
elif kind == "signature":
    out = b"GWS" + data[3:]
open(dst, "wb").write(out)
PY
}

haxe -cp "$src/samples/quiz" -swf "$work/Quiz1.swf" -swf-version 10 -swf-header 800:600:24:FFFFFF \
    -main Main || fail "compile the sample quiz"
haxe -cp "$src/tests/linux/movies" -swf "$work/Echo.swf" -swf-version 10 -main Echo ||
    fail "compile Echo"

# --- an AVM2 movie by Haxe -------------------------------------------------------------------
package Quiz1
cp "$work/Quiz1.swf" "$work/pub/Quiz1/Quiz1.swf"
json=$("$tool" inspect --json "$work/pub/Quiz1.exe")
check "sample quiz: exit status" 0 $?
check "sample quiz: header" "CWS zlib 10 none" \
    "$(python3 -c 'import json,sys; m=json.load(sys.stdin)["movie"]; print(m["signature"], m["compression"], m["version"], m["fault"])' <<<"$json")"
movie_facts() { # JSON: frame, rate, frames, script and lengths as one line
    python3 -c 'import json,sys; m=json.load(sys.stdin)["movie"]; print(m["width"], m["height"], m["frameRate"], m["frameCount"], m["script"], m["fileAttributes"], m["metadata"], m["headerLength"] == m["realLength"])' <<<"$1"
}
movie_commands() { # JSON: command, args, handled, movie exists / inside, one per line
    python3 -c '
import json, sys
for c in json.load(sys.stdin)["movie"]["commands"]:
    m = c.get("movie")
    print(c["command"] if not c["computed"] else "(computed)", c["args"] if c["args"] is not None else "(computed)",
          "handled" if c["handled"] else "ignored", "" if m is None else "exists=%s inside=%s" % (m["exists"], m["insideContentFolder"]))' <<<"$1"
}
check "sample quiz: frame and script" "800 600 24 1 AVM2 True False True" "$(movie_facts "$json")"
check "sample quiz: commands" "save (computed) handled 
action 0:Quiz1/Quiz1.swf handled exists=True inside=True
action 3 handled " "$(movie_commands "$json")"

# The same movie stored plainly and with LZMA reads the same.
for kind in plain lzma; do
    variant "$work/Quiz1.swf" "$work/pub/Quiz1/Quiz1.swf" $kind
    again=$("$tool" inspect --json "$work/pub/Quiz1.exe")
    check "sample quiz, $kind: exit status" 0 $?
    check "sample quiz, $kind: frame and script" "800 600 24 1 AVM2 True False True" "$(movie_facts "$again")"
    check "sample quiz, $kind: commands" "$(movie_commands "$json")" "$(movie_commands "$again")"
done

package Echo
cp "$work/Echo.swf" "$work/pub/Echo/Echo.swf"
json=$("$tool" inspect --json "$work/pub/Echo.exe")
check "Echo: frame and script" "400 300 30 1 AVM2 True False True" "$(movie_facts "$json")"
check "Echo: arguments built at run time" "save (computed) handled " "$(movie_commands "$json")"

# --- AVM1 movies by the generator --------------------------------------------------------------
avm1() { python3 "$src/tests/linux/avm1.py" "$1" "$2"; }
package Switch
avm1 "$work/pub/Switch/Switch.swf" switch
json=$("$tool" inspect --json "$work/pub/Switch.exe")
check "switch: frame and script" "400 300 12 1 AVM1 False False True" "$(movie_facts "$json")"
check "switch: the next movie is missing" "action 0:Switch/second.swf handled exists=False inside=True" \
    "$(movie_commands "$json")"
avm1 "$work/pub/Switch/second.swf" second
check "switch: the next movie is there" "action 0:Switch/second.swf handled exists=True inside=True" \
    "$(movie_commands "$("$tool" inspect --json "$work/pub/Switch.exe")")"
text=$("$tool" inspect "$work/pub/Switch.exe")
check "switch: the target resolves against the executable's folder" \
    "      $work/pub/Switch/second.swf: exists" "$(grep -F 'second.swf: ' <<<"$text")"

package Outside
avm1 "$work/pub/Outside/Outside.swf" outside
check "outside: another package's movie" "action 0:Close/Close.swf handled exists=False inside=False" \
    "$(movie_commands "$("$tool" inspect --json "$work/pub/Outside.exe")")"
grep -q "outside the content folder" <<<"$("$tool" inspect "$work/pub/Outside.exe")" ||
    fail "outside: the text says so"

package Burst
avm1 "$work/pub/Burst/Burst.swf" burst
check "burst: two saves" "save one handled 
save two handled " "$(movie_commands "$("$tool" inspect --json "$work/pub/Burst.exe")")"

package Weblink
avm1 "$work/pub/Weblink/Weblink.swf" weblink
check "weblink: web addresses are no commands" "save still here handled " \
    "$(movie_commands "$("$tool" inspect --json "$work/pub/Weblink.exe")")"

# --- damaged movies ----------------------------------------------------------------------------
# damaged NAME KIND SOURCE MESSAGE_REGEX
damaged() {
    variant "$3" "$work/pub/Bad/Bad.swf" "$2"
    "$tool" inspect "$work/pub/Bad.exe" >"$work/out" 2>"$work/err"
    check "$1: exit status" 1 $?
    check_re "$1: message" "^malvesta-tool: $work/pub/Bad/Bad.swf: $4\$" "$(cat "$work/err")"
    grep -q '^Frame:' "$work/out" && fail "$1: nothing else is read"
    check_re "$1: JSON" "\"fault\":\"$5\"" "$("$tool" inspect --json "$work/pub/Bad.exe" 2>/dev/null)"
}
package Bad
size=$(python3 -c 'import sys,zlib; d=open(sys.argv[1],"rb").read(); print(8+len(zlib.decompress(d[8:])))' "$work/Quiz1.swf")
variant "$work/Quiz1.swf" "$work/plain.swf" plain
damaged "plain movie cut off" cut:1000 "$work/plain.swf" \
    "cut off at byte 1000 \\(the header says $size bytes\\)" cutOff
damaged "header cut off" cut:6 "$work/plain.swf" "cut off at byte 6 \\(inside the header\\)" cutOff
damaged "zlib stream cut off" cut:3000 "$work/Quiz1.swf" \
    "cut off at byte [0-9]+ \\(the header says $size bytes\\)" cutOff
variant "$work/Quiz1.swf" "$work/lzma.swf" lzma
damaged "LZMA stream cut off" cut:2000 "$work/lzma.swf" \
    "cut off at byte [0-9]+ \\(the header says $size bytes\\)" cutOff
damaged "zlib stream damaged" damage "$work/Quiz1.swf" "bad compressed stream .*" badStream
damaged "LZMA stream damaged" damage "$work/lzma.swf" "bad compressed stream .*" badStream
damaged "unknown signature" signature "$work/Quiz1.swf" "unknown signature" notAMovie

checks_summary
