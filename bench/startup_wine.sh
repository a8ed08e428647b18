#!/usr/bin/env bash
# Start-up time of the Windows player under Wine against yardsticks of our own that do the same
# visible work with plain Win32, in one run with one prefix and one wineserver:
#   [BENCH_WORK=DIR] bench/startup_wine.sh [BUILD_DIR] [MAX_ROUNDS] [PLAYER_EXE]
# Timed span: start -> the window painted and the program idle for input, as the driver's bench
# command defines it (tests/e2e/Driver.cpp), identically for every program. Two paths, each with
# its yardstick built in the same tree (so of the same bitness):
# - install panel (stand-in not registered) against e2e_bare_window.exe: the same window with
#   the same icon, panel, label and two themed common-controls-6 buttons;
# - stand-in movie (registered) against e2e_dev_host.exe: a bare OLE container hosting the same
#   stand-in in a window of the same size.
# Within a path the two programs take turns, in an order that alternates every round, so that
# load changes on the machine touch both alike. Rounds go on (at least MIN_ROUNDS, default 60)
# until the ratio's resampled 90% interval lies within +/-0.03 of it, or MAX_ROUNDS (default
# 600) have run. PLAYER_EXE (default: the tree's app/malvesta.exe) measures another build of
# the player against this tree's yardsticks. Target: median ratio <= 1.05 on each path.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$here/build/windows32}" && pwd)
MAX_ROUNDS=${2:-600}
PLAYER_EXE=${3:-$BUILD/app/malvesta.exe}
MIN_ROUNDS=${MIN_ROUNDS:-60}
E2E_BUILD=$BUILD
E2E_WORK=${BENCH_WORK:-$BUILD/bench-wine} # a folder of its own for each run at the same time
E2E_DISPLAY=${E2E_DISPLAY:-:71}
source "$here/tests/e2e/lib.sh"
mkdir -p "$E2E_WORK"
idle_pid=
trap '[ -n "$idle_pid" ] && kill "$idle_pid" 2>/dev/null; e2e_cleanup' EXIT

[ -f "$PLAYER_EXE" ] || { echo "no $PLAYER_EXE" >&2; exit 1; }
e2e_start_display || exit 1
e2e_make_prefix || exit 1
# A program that stays on the desktop all along: Wine ends its desktop process soon after the last
# program using it has gone, and the next start would wait for a new one (a Windows desktop is
# always there). Without it some runs of every program pay that, at random.
timeout 7200 "$E2E_LOADER" 'C:\e2e\bin\e2e_driver.exe' idle --ms 7200000 >/dev/null 2>&1 &
idle_pid=$!

# Packages: one without its folder (install panel once the stand-in is unregistered), one complete.
mkdir -p "$C/bench/panel" "$C/bench/full/Quiz1"
cp "$PLAYER_EXE" "$C/bench/panel/Quiz1.exe"
cp "$PLAYER_EXE" "$C/bench/full/Quiz1.exe"
printf '<quiz><caption>Bench</caption><width>600</width><height>468</height><color>16777215</color><fullscreen>no</fullscreen><LocalWithNetworking>no</LocalWithNetworking></quiz>' \
    >"$C/bench/full/Quiz1/standalone.xml"
printf '#standin\n' >"$C/bench/full/Quiz1/Quiz1.swf"

# The programs, LABEL|EXE|TITLE|CWD|ARGS.
PANEL=(
    "player-install-panel|C:\\bench\\panel\\Quiz1.exe|Malvesta|C:\\bench\\panel|"
    "bare-window-with-panel|C:\\e2e\\bin\\e2e_bare_window.exe|Bare Window|C:\\e2e\\bin|"
)
MOVIE=(
    "player-with-control|C:\\bench\\full\\Quiz1.exe|Bench|C:\\bench\\full|"
    "bare-container-with-control|C:\\e2e\\bin\\e2e_dev_host.exe|DevHost|C:\\bench\\full|C:\\bench\\full\\Quiz1\\Quiz1.swf"
)
once() { # ENTRY: one start -> painted and idle, in ms
    local label exe title cwd args extra=()
    IFS='|' read -r label exe title cwd args <<<"$1"
    [ -n "$args" ] && extra=(--args "$args")
    local out
    out=$(driver bench --exe "$exe" --title "$title" --cwd "$cwd" "${extra[@]}" --runs 1)
    sed -n 's/^median_ms=//p' <<<"$out"
    grep -q '^median_ms=' <<<"$out" || echo "$label: $(tr '\n' ' ' <<<"$out")" >&2
}
stats() { python3 "$here/bench/startup_stats.py" "$E2E_WORK/$1.txt" "$E2E_WORK/$2.txt"; }
narrow() { # RATIO LO HI: the interval within +/-0.03 of the ratio
    awk -v r="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(r - lo < 0.03 && hi - r < 0.03) }'
}
path() { # NAME PLAYER_ENTRY YARDSTICK_ENTRY: rounds after one to warm up
    local name=$1 entries=("$2" "$3") round i t label
    : >"$E2E_WORK/${2%%|*}.txt"
    : >"$E2E_WORK/${3%%|*}.txt"
    for ((round = 0; round <= MAX_ROUNDS; round++)); do
        for i in 0 1; do
            local entry=${entries[$(((round + i) % 2))]}
            label=${entry%%|*}
            t=$(once "$entry")
            # A start that failed (Wine's CreateProcess erring, or no window: seen once or twice
            # in a few hundred rounds) is tried once more; the driver's words go to stderr.
            [ -n "$t" ] || t=$(once "$entry")
            [ -n "$t" ] || { echo "$label: no window" >&2; exit 1; }
            [ "$round" -gt 0 ] && echo "$t" >>"$E2E_WORK/$label.txt"
        done
        if [ "$round" -ge "$MIN_ROUNDS" ] && [ $((round % 20)) = 0 ]; then
            local r lo hi rest
            read -r r lo hi rest <<<"$(stats "${2%%|*}" "${3%%|*}")"
            narrow "$r" "$lo" "$hi" && break
        fi
    done
    local r lo hi na nb
    read -r r lo hi na nb <<<"$(stats "${2%%|*}" "${3%%|*}")"
    local pm ym
    pm=$(median "$E2E_WORK/${2%%|*}.txt")
    ym=$(median "$E2E_WORK/${3%%|*}.txt")
    RESULTS+=("$(printf '  %-13s player %6.1f ms, yardstick %6.1f ms over %d rounds: %s x (90%% interval %s-%s)%s' \
        "$name:" "$pm" "$ym" "$na" "$r" "$lo" "$hi" "$(narrow "$r" "$lo" "$hi" || echo ', wider than +/-0.03')")")
}
median() { sort -n "$1" | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else printf "%.1f\n", (a[NR/2]+a[NR/2+1])/2}'; }
RESULTS=()
e2e_unregister
path "install panel" "${PANEL[@]}"
e2e_register
path "movie" "${MOVIE[@]}"
echo "start -> window painted and idle for input, $E2E_BITS-bit build, median ratio to the yardstick; load average $(cut -d' ' -f1 /proc/loadavg):"
printf '%s\n' "${RESULTS[@]}"
echo "target: <= 1.05 x the yardstick on each path"
