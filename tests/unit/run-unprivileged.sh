#!/bin/sh
# Runs a unit test program as an unprivileged user: root may write any file, so tests of write
# rights prove nothing under root (as in CI). Started by root, it copies the program to a folder
# that everyone may read (the build tree may lie in root's own home), makes another user's
# file in a folder open to all for the tests to meet, and runs the program as nobody. Started
# by anyone else, it runs the program as it is.
# Usage: run-unprivileged.sh PROGRAM [ARGUMENTS...]
set -eu
program=$1
shift
if [ "$(id -u)" != 0 ]; then
    exec "$program" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$program" "$work/tests"
chmod 755 "$work/tests"
mkdir -m 1777 "$work/tmp"
mkdir -m 777 "$work/shared"
printf 'old' >"$work/shared/foreign.qresult"
chmod 644 "$work/shared/foreign.qresult"
cd "$work"
status=0
MALVESTA_RIGHTS_ENFORCED=1 MALVESTA_FOREIGN_FILE="$work/shared/foreign.qresult" TMPDIR="$work/tmp" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/tests" "$@" || status=$?
if [ "$(cat "$work/shared/foreign.qresult")" != old ] || [ "$(stat -c %u "$work/shared/foreign.qresult")" != 0 ]; then
    echo "run-unprivileged.sh: the other user's file was changed" >&2
    status=1
fi
exit "$status"
