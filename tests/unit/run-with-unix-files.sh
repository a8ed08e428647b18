#!/bin/sh
# Runs the cross-built unit tests under Wine beside files that Windows code cannot make but
# meets when a package unpacked on Linux is played under Wine: a FIFO, a link to /dev/zero and
# a symbolic link to a file in another folder. Their folder goes to the tests, as a Windows
# path, in MALVESTA_UNIX_FIXTURES.
# Usage: run-with-unix-files.sh PROGRAM.exe [ARGUMENTS...]
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/fifo.xml"
ln -s /dev/zero "$work/zero.xml"
mkdir "$work/real"
printf 'old' >"$work/real/r.qresult"
ln -s real/r.qresult "$work/link.qresult"
status=0
MALVESTA_UNIX_FIXTURES="Z:$(printf '%s' "$work" | tr / '\\')" \
    "$here/tools/wine-run.sh" "$program" "$@" || status=$?
# What Windows code cannot see: the link is still a link. (Its target's Unix mode is Wine's
# business: Windows code sees only the read-only attribute.)
if [ ! -L "$work/link.qresult" ] || [ "$(cat "$work/real/r.qresult")" != new ]; then
    echo "run-with-unix-files.sh: the save did not go through the link" >&2
    status=1
fi
exit "$status"
