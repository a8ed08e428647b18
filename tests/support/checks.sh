# shellcheck shell=bash
# Check helpers of the tool's end-to-end tests: count failures, compare, report at the end.
failures=0

fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# expect_eq NAME EXPECTED ACTUAL
expect_eq() {
    if [ "$2" != "$3" ]; then
        fail "$1"
        echo "  expected: $2"
        echo "  actual:   $3"
    fi
}

# finish WHAT: prints the outcome and exits 1 if any check failed.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all $1 checks passed"
}
