# shellcheck shell=bash
# The checks of every shell test: each check prints one line, "  ok   NAME" or "  FAIL NAME",
# and is counted; a failed one is also kept in FAILS (a caller may empty it, e.g. per scenario).
# checks_summary prints "N passed, N failed" and fails when any check did.
CHECKS_PASSED=0
CHECKS_FAILED=0
FAILS=()

pass() { # NAME
    echo "  ok   $1"
    CHECKS_PASSED=$((CHECKS_PASSED + 1))
}

fail() { # NAME
    echo "  FAIL $1"
    FAILS+=("$1")
    CHECKS_FAILED=$((CHECKS_FAILED + 1))
}

check() { # NAME EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then
        pass "$1: $3"
    else
        fail "$1: expected [$2], got [$3]"
    fi
}

check_re() { # NAME REGEX ACTUAL
    if [[ "$3" =~ $2 ]]; then
        pass "$1: $3"
    else
        fail "$1: [$3] does not match /$2/"
    fi
}

check_that() { # NAME COMMAND...: passes when COMMAND succeeds
    local name=$1
    shift
    if "$@"; then
        pass "$name"
    else
        fail "$name"
    fi
}

all_of() { # COMMAND [-- COMMAND...]: succeeds when every command does, e.g. check_that NAME all_of ...
    local command=()
    while [ $# -gt 0 ]; do
        if [ "$1" = -- ]; then
            "${command[@]}" || return 1
            command=()
        else
            command+=("$1")
        fi
        shift
    done
    "${command[@]}"
}

checks_summary() {
    echo "$CHECKS_PASSED passed, $CHECKS_FAILED failed"
    [ "$CHECKS_FAILED" -eq 0 ]
}
