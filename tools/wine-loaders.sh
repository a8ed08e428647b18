# shellcheck shell=bash
# Wine's loaders named by bitness, sourced by tools/wine-run.sh and tests/e2e/lib.sh. /usr/bin/wine
# is a wrapper that takes the 32-bit loader whenever Wine's 32-bit half (wine32:i386) is installed,
# and that loader cannot start anything in a prefix made without it; the explicit loaders run the
# same way on a machine with or without it.
WINE64=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine # only with wine32:i386

# pe_bits FILE: 32 or 64, the bitness of a Windows executable or DLL (fails for anything else).
pe_bits() {
    local offset machine
    offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 1
    [ -n "$offset" ] || return 1
    machine=$(od -An -tx2 -j$((offset + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')
    case $machine in
    8664) echo 64 ;;
    014c) echo 32 ;;
    *) return 1 ;;
    esac
}

# wine_loader BITS: the loader for programs of that bitness; fails, saying why, when Wine lacks it.
wine_loader() {
    local loader=$WINE64
    [ "$1" = 32 ] && loader=$WINE32
    if [ ! -x "$loader" ]; then
        echo "no Wine loader for $1-bit programs ($loader): tools/setup-debian.sh installs it" >&2
        return 1
    fi
    echo "$loader"
}
