#!/usr/bin/env bash
# A quiz at rest: the CPU the Linux player's process tree uses while the sample quiz waits for an
# answer, against Chromium showing the same Ruffle page in an app window of the same size, on
# one Xvfb display with a window manager (openbox: minimising needs one) and a sound server of
# its own (PulseAudio with a null sink, as a desktop has one: both programs keep an audio output
# running). Three states, each measured over SECONDS after the quiz is drawn and has settled:
#   on screen   the window alone on the screen;
#   minimised   xdotool windowminimize;
#   covered     shown again, with another window (xclock) over the whole screen.
# The two programs alternate, one at a time, ROUNDS times, the first of each round swapped
# round by round. Each state's line gives the medians in % of one core and the median of the
# per-round ratios ours / Chromium's with a resampled 90% interval; below it, the medians of each
# kind of process in the two trees, and of the X server and the sound server, which work for
# both and are in neither tree.
#
# Usage: bench/ruffle_idle.sh [BUILD_DIR] [ROUNDS] [SECONDS] [STATES]
#   (default build/linux-release, 10, 20, "on screen,minimised,covered"; STATES a comma list of
#   those, in that order: "on screen" alone for a quicker comparison)
# Needs Debian's chromium, openbox and pulseaudio (tools/setup-debian.sh). Runs its own Xvfb on
# $BENCH_DISPLAY (default :82). Pin it with taskset to keep other work's noise out.
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/linux-release}" && pwd)
[ -x "$build/app/malvesta" ] || { echo "no player in $build (make bench-ruffle builds it)" >&2; exit 1; }
[ -f "$build/samples/Quiz1/Quiz1.swf" ] || { echo "no sample package in $build/samples" >&2; exit 1; }
for p in chromium openbox xclock xdotool pulseaudio pactl; do
    command -v $p >/dev/null || { echo "$p is missing (tools/setup-debian.sh installs it)" >&2; exit 1; }
done
work=$(mktemp -d /tmp/malvesta-idle.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=${BENCH_DISPLAY:-:82}
Xvfb "$DISPLAY" -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
pulse=$work/pulse
mkdir -p "$pulse/runtime" && chmod 700 "$pulse/runtime"
PULSE_RUNTIME_PATH=$pulse/runtime XDG_RUNTIME_DIR=$pulse/runtime HOME=$pulse \
    pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n --use-pid-file=no \
    --load="module-null-sink sink_name=speakers rate=48000" \
    --load="module-native-protocol-unix socket=$pulse/socket auth-anonymous=1" \
    >"$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$pulse/socket
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1

PYTHONPATH=$root/bench python3 - "$work" "$build" "${2:-10}" "${3:-20}" \
    "${4:-on screen,minimised,covered}" "${pids[0]}" "${pids[2]}" <<'PY'
import os, statistics, subprocess, sys, time
import ruffle_bench as rb

work, build, rounds, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
states = sys.argv[5].split(",")
servers = {"X server": int(sys.argv[6]), "sound server": int(sys.argv[7])}
for state in states:
    if state not in ("on screen", "minimised", "covered"):
        sys.exit(f"no state {state!r}: on screen, minimised, covered")
web = rb.prepare(work, os.path.join(build, "app/engine"), os.path.join(build, "samples"))
server, base, _, _ = rb.serve(web)
env = dict(os.environ, HOME=os.path.join(work, "home"), GSETTINGS_BACKEND="memory",
           NO_AT_BRIDGE="1")
os.makedirs(env["HOME"], exist_ok=True)
chromium = ["chromium", *rb.CHROMIUM_FLAGS, f"--user-data-dir={work}/chromium-profile",
            "--window-position=240,212", "--window-size=800,600",
            f"--app={base}?movie=Quiz1.swf&color=%23204080"]
programs = {"malvesta": [os.path.join(build, "app/malvesta"), os.path.join(work, "pub/Quiz1.exe")],
            "chromium": chromium}


def windows():
    """The quiz's window: the player's has the quiz's caption, Chromium's the page's title."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Malvesta( sample quiz)?$"],
                       capture_output=True, text=True, timeout=10)
    return r.stdout.split()


def xdotool(*args):
    subprocess.run(["xdotool", *args], stderr=subprocess.DEVNULL, timeout=10)


def measure(pid):
    return rb.cpu_by_process(pid, seconds, rb.process_kind, servers)


def run(argv, wanted):
    """{state: {kind of process: % of one core}} of one start of the program."""
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    try:
        deadline = time.monotonic() + 30
        while not windows() and time.monotonic() < deadline:
            time.sleep(0.2)
        time.sleep(8)  # the quiz drawn and settled
        shares = {}
        if "on screen" in wanted:
            shares["on screen"] = measure(proc.pid)
        if "minimised" not in wanted and "covered" not in wanted:
            return shares
        shown = windows()
        if "minimised" in wanted:
            for w in shown:
                xdotool("windowminimize", w)
            time.sleep(2)
            if windows():
                print("the window did not go off the screen", file=sys.stderr)
            shares["minimised"] = measure(proc.pid)
            for w in shown:
                xdotool("windowactivate", w)
            time.sleep(2)
        if "covered" in wanted:
            cover = subprocess.Popen(["xclock", "-geometry", "1280x1024+0+0"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(2)
            shares["covered"] = measure(proc.pid)
            rb.end(cover)
        return shares
    finally:
        rb.end(proc)


def tree_share(kinds):
    return sum(v for k, v in kinds.items() if k not in servers)

run(programs["chromium"], ["on screen"])  # Chromium's profile made once, unmeasured
rows = {name: [] for name in programs}
for r in range(rounds):
    order = list(programs) if r % 2 == 0 else list(programs)[::-1]
    for name in order:
        rows[name].append(run(programs[name], states))
    print(f"round {r + 1} ({' '.join(order)}, load {rb.load_average()}): " + ", ".join(
        f"{state} {tree_share(rows['malvesta'][-1][state]):.1f} / "
        f"{tree_share(rows['chromium'][-1][state]):.1f}%" for state in states), flush=True)
print()
print(f"{'% of one core, median of rounds':32} {'malvesta':>8} {'chromium':>8}   ratio (90% interval)")
for state in states:
    ours = [tree_share(r[state]) for r in rows["malvesta"]]
    peer = [tree_share(r[state]) for r in rows["chromium"]]
    ratios = [a / b for a, b in zip(ours, peer) if b > 0]
    text = "%5.3f (%5.3f-%5.3f)" % rb.interval(ratios) if len(ratios) == len(ours) else "-"
    print(f"{state:32} {statistics.median(ours):8.2f} {statistics.median(peer):8.2f}   {text}")
    for name in programs:
        kinds = sorted({k for r in rows[name] for k in r[state] if k not in servers})
        parts = [f"{k} {statistics.median(r[state].get(k, 0.0) for r in rows[name]):.2f}"
                 for k in kinds + list(servers)]
        print(f"    {name}: " + ", ".join(parts))
server.shutdown()
PY
