#!/usr/bin/env bash
# Start-up time of the Windows player under Wine against a bare Win32 window program, in one run
# with one prefix and one wineserver: bench/startup_wine.sh [BUILD_DIR] [RUNS]
# "Window shown" = the program's top-level window is visible; the driver starts each program
# inside the prefix and polls for that every millisecond. Prints each median and the ratios
# (target: the player within 1.10 x of the bare window).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$here/build/windows}" && pwd)
RUNS=${2:-20}
E2E_BUILD=$BUILD
E2E_WORK="$BUILD/bench-wine"
E2E_DISPLAY=${E2E_DISPLAY:-:71}
source "$here/tests/e2e/lib.sh"
mkdir -p "$E2E_WORK"
idle_pid=
trap '[ -n "$idle_pid" ] && kill "$idle_pid" 2>/dev/null; e2e_cleanup' EXIT

[ -f "$BUILD/app/malvesta.exe" ] || { echo "no $BUILD/app/malvesta.exe" >&2; exit 1; }
e2e_start_display || exit 1
e2e_make_prefix || exit 1
# A program that stays on the desktop all along: Wine ends its desktop process soon after the last
# program using it has gone, and the next start would wait for a new one (a Windows desktop is
# always there). Without it some runs of every program pay that, at random.
timeout 3600 "$E2E_LOADER" 'C:\e2e\bin\e2e_driver.exe' idle --ms 3600000 >/dev/null 2>&1 &
idle_pid=$!

# The yardsticks: e2e_bare_window.exe (a plain window) and, for the player with its control,
# e2e_dev_host.exe (a minimal OLE container hosting the same stand-in control).
# Packages: one without its folder (install panel once the control is unregistered), one complete.
mkdir -p "$C/bench/panel" "$C/bench/full/Quiz1"
cp "$BUILD/app/malvesta.exe" "$C/bench/panel/Quiz1.exe"
cp "$BUILD/app/malvesta.exe" "$C/bench/full/Quiz1.exe"
printf '<quiz><caption>Bench</caption><width>600</width><height>468</height><color>16777215</color><fullscreen>no</fullscreen><LocalWithNetworking>no</LocalWithNetworking></quiz>' \
    >"$C/bench/full/Quiz1/standalone.xml"
printf '#standin\n' >"$C/bench/full/Quiz1/Quiz1.swf"

# The programs, LABEL|EXE|TITLE|CWD|ARGS. Two phases, each with runs of the bare window of its own:
# the stand-in registered (the player with its control and the bare container hosting it), then
# not registered (the install panel and the bare container without a control). Registering once
# per phase keeps a regsvr32 start out of the rounds; within a phase the programs take turns in an
# order that rotates every round, so that none always follows the same program and load changes
# on the machine touch all of them alike.
BARE="C:\\e2e\\bin\\e2e_bare_window.exe|Bare Window|C:\\e2e\\bin|"
HOST="C:\\e2e\\bin\\e2e_dev_host.exe|DevHost|C:\\bench\\full|C:\\bench\\full\\Quiz1\\Quiz1.swf"
WITH_CONTROL=(
    "bare-window|$BARE"
    "bare-container-with-control|$HOST"
    "player-with-control|C:\\bench\\full\\Quiz1.exe|Bench|C:\\bench\\full|"
)
WITHOUT_CONTROL=(
    "bare-window-no-control|$BARE"
    "player-install-panel|C:\\bench\\panel\\Quiz1.exe|Malvesta|C:\\bench\\panel|"
    "bare-container-control-missing|$HOST"
)
once() { # ENTRY: one start -> window shown, in ms
    local label exe title cwd args extra=()
    IFS='|' read -r label exe title cwd args <<<"$1"
    [ -n "$args" ] && extra=(--args "$args")
    local out
    out=$(driver bench --exe "$exe" --title "$title" --cwd "$cwd" "${extra[@]}" --runs 1)
    sed -n 's/^median_ms=//p' <<<"$out"
    grep -q '^median_ms=' <<<"$out" || echo "$label: $(tr '\n' ' ' <<<"$out")" >&2
}
declare -A TIMES
phase() { # ENTRIES...: RUNS rounds after one to warm up
    local entries=("$@") n=$# round i t label
    for round in $(seq 0 "$RUNS"); do
        for ((i = 0; i < n; i++)); do
            local entry=${entries[$(((round + i) % n))]}
            label=${entry%%|*}
            t=$(once "$entry")
            # A start that failed (Wine's CreateProcess erring, or no window: seen once or twice in
            # a 200-round run) is tried once more; the driver's words go to stderr.
            [ -n "$t" ] || t=$(once "$entry")
            [ -n "$t" ] || { echo "$label: no window" >&2; exit 1; }
            [ "$round" -gt 0 ] && TIMES[$label]+="$t "
        done
    done
}
e2e_register
phase "${WITH_CONTROL[@]}"
e2e_unregister
phase "${WITHOUT_CONTROL[@]}"
e2e_register
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2]+a[NR/2+1])/2}'; }
for entry in "${WITH_CONTROL[@]}" "${WITHOUT_CONTROL[@]}"; do
    label=${entry%%|*}
    echo "${TIMES[$label]}" >"$E2E_WORK/$label.txt"
done
bare=$(median "${TIMES[bare-window]}")
bare2=$(median "${TIMES[bare-window-no-control]}")
host=$(median "${TIMES[bare-container-with-control]}")
full=$(median "${TIMES[player-with-control]}")
panel=$(median "${TIMES[player-install-panel]}")
hostmissing=$(median "${TIMES[bare-container-control-missing]}")

least() { tr ' ' '\n' <<<"$1" | grep . | sort -n | head -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# How far the ratio of two medians can be trusted: the 5th and 95th percentiles of that ratio over
# 1000 resamplings (with replacement) of both sets of runs. Runs under Wine scatter widely, so one
# run of this script can tell 1.05 from 1.15 only when this interval is narrow.
interval() { # TIMES_A TIMES_B
    awk -v a="$1" -v b="$2" '
        function sort(v, n,    i, j, x) {
            for (i = 2; i <= n; i++) {
                x = v[i]
                for (j = i - 1; j > 0 && v[j] > x; j--) v[j + 1] = v[j]
                v[j + 1] = x
            }
        }
        function median(v, n) {
            sort(v, n)
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        BEGIN {
            srand(1)
            na = split(a, A, " "); nb = split(b, B, " ")
            for (r = 1; r <= 1000; r++) {
                for (i = 1; i <= na; i++) SA[i] = A[int(rand() * na) + 1]
                for (i = 1; i <= nb; i++) SB[i] = B[int(rand() * nb) + 1]
                R[r] = median(SA, na) / median(SB, nb)
            }
            sort(R, 1000)
            printf "90%% interval %.3f-%.3f", R[50], R[950]
        }'
}
echo "start -> window shown over $RUNS runs each, median (fastest); load average $(cut -d' ' -f1 /proc/loadavg):"
echo "stand-in registered:"
echo "  bare window:            ${bare} ms ($(least "${TIMES[bare-window]}"))"
echo "  player, stand-in movie: ${full} ms ($(least "${TIMES[player-with-control]}"))  $(ratio "$full" "$bare") x bare ($(interval "${TIMES[player-with-control]}" "${TIMES[bare-window]}"))"
echo "  bare OLE container with the same control: ${host} ms ($(least "${TIMES[bare-container-with-control]}"))  $(ratio "$host" "$bare") x bare"
echo "  player, stand-in movie vs that container: $(ratio "$full" "$host") x"
echo "not registered:"
echo "  bare window:            ${bare2} ms ($(least "${TIMES[bare-window-no-control]}"))"
echo "  player, install panel:  ${panel} ms ($(least "${TIMES[player-install-panel]}"))  $(ratio "$panel" "$bare2") x bare ($(interval "${TIMES[player-install-panel]}" "${TIMES[bare-window-no-control]}"))"
echo "  bare OLE container, control not registered: ${hostmissing} ms ($(least "${TIMES[bare-container-control-missing]}"))  $(ratio "$hostmissing" "$bare2") x bare"
echo "  player, install panel vs that container: $(ratio "$panel" "$hostmissing") x"
echo "target: <= 1.10 x bare"
