#!/usr/bin/env bash
# The Windows build of malvesta-tool under Wine: Windows path rules, the ANSI code page, binary
# standard streams. Usage: tool_wine_test.sh PATH_TO_MALVESTA_TOOL_EXE
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/checks.sh"
exe=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/malvesta-tool-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
tool() { "$here/../../tools/wine-run.sh" "$exe" "$@"; }
# Wine's drive Z: is the Unix root.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

mkdir -p "$work/Quiz1"
: >"$work/Quiz1.exe"
: >"$work/Quiz1/Quiz1.swf"
printf '<quiz><caption>Caf\351 "Q"</caption><width>$320</width><height>600</height><color>-16777201</color><fullscreen>yes</fullscreen><LocalWithNetworking>YES</LocalWithNetworking></quiz>' \
    >"$work/Quiz1/standalone.xml"
w=$(winpath "$work")
jw=${w//\\/\\\\} # the same path inside a JSON string
check "inspect" \
    "{\"executableFolder\":\"$jw\\\\\",\"fileName\":\"Quiz1.exe\",\"packageName\":\"Quiz1\",\"contentFolder\":\"$jw\\\\Quiz1\\\\\",\"settingsFile\":\"$jw\\\\Quiz1\\\\standalone.xml\",\"movieFile\":\"$jw\\\\Quiz1\\\\Quiz1.swf\",\"complete\":true,\"settings\":{\"caption\":\"Café \\\"Q\\\"\",\"captionHex\":\"436166e920225122\",\"width\":800,\"height\":600,\"color\":-16777201,\"fullscreen\":true,\"localWithNetworking\":true},\"stoppedAt\":null,\"error\":null}" \
    "$(tool inspect --json --code-page 1252 "$w\\Quiz1.exe" | tr -d '\r')"

printf 'Score: 8/10\r\nName: Zo\303\253\n' >"$work/text"
tool result encode --code-page 1252 <"$work/text" >"$work/r.qresult" || fail "encode exit"
check "encode" "U2NvcmU6IDgvMTANCk5hbWU6IFpv6wo=" "$(cat "$work/r.qresult")"
tool result decode --code-page 1252 "$(winpath "$work/r.qresult")" >"$work/back" || fail "decode exit"
cmp -s "$work/text" "$work/back" || fail "result round trip keeps CR LF and converts back"

tool result decode "$w\\none.qresult" >/dev/null 2>"$work/err"
check "missing file exit" 1 $?
grep -qF "Cannot open file \"$w\\none.qresult\". " "$work/err" || fail "missing file message: $(cat "$work/err")"
tool frobnicate >/dev/null 2>&1
check "usage exit" 2 $?

checks_summary
