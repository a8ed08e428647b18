#!/usr/bin/env bash
# Start-up of the Linux player against Chromium headless running the same Ruffle page on the
# same movie: time from launch to the movie's first FSCommand, and peak memory of the process
# tree (sum of RSS over the browser/player and its WebKit or Chromium helper processes).
#
# The movie's first frame sends fscommand("action", "3"). The player closes its window when the
# command arrives; its time is launch -> the window leaving the screen (the synthetic UnmapNotify
# an X client sends to the root window when it withdraws its top-level window, watched with xev),
# so the process's own exit is not counted. In Chromium the page forwards the command to the
# local server that serves it; its time is launch -> that request.
#
# Usage: bench/ruffle_startup.sh [BUILD_DIR] [ROUNDS]   (default build/linux-release, 10)
# Needs Debian's chromium (bench only: apt-get install chromium). Runs its own Xvfb on
# $BENCH_DISPLAY (default :82).
set -euo pipefail
# Both run in a session with a D-Bus session bus, as on a desktop. Without one, GLib in the player
# and in each of WebKit's processes tries to start a bus and fails (about 90 ms in all here),
# which no user with a desktop pays.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/linux-release}" && pwd)
rounds=${2:-10}
player=$build/app/malvesta
ruffle=$build/app/engine
[ -x "$player" ] || { echo "no player at $player (build the malvesta target)" >&2; exit 1; }
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "chromium is missing: apt-get install chromium" >&2; exit 1; }
command -v xev >/dev/null || { echo "xev is missing: apt-get install x11-utils" >&2; exit 1; }

work=$(mktemp -d /tmp/malvesta-bench.XXXXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=${BENCH_DISPLAY:-:82}
Xvfb "$DISPLAY" -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The package: a movie whose first frame closes the player.
mkdir -p "$work/pub/Bench"
python3 "$root/tests/linux/avm1.py" "$work/pub/Bench/Bench.swf" close
cat >"$work/pub/Bench/standalone.xml" <<'XML'
<quiz><caption>Bench</caption><width>400</width><height>300</height><color>16777215</color></quiz>
XML

# The same page for Chromium: Ruffle, our page script, and a stand-in for WebKit's message
# handler that loads the movie as the player does and reports the first command.
mkdir -p "$work/web"
cp -r "$ruffle/ruffle" "$ruffle/early.js" "$ruffle/player.js" "$work/web/"
cp "$work/pub/Bench/Bench.swf" "$work/web/"
cat >"$work/web/host.js" <<'JS'
"use strict";
window.webkit = { messageHandlers: { malvesta: { postMessage(m) {
    if (m.type === "ready")
        setTimeout(() => window.malvesta.load({ url: "Bench.swf", parameters: { varw: "2.00" },
            backgroundColor: "#ffffff", contextMenu: "off" }), 0);
    else if (m.type === "fscommand")
        fetch("/done?" + encodeURIComponent(m.command + ":" + m.args));
} } } };
JS
# The renderer the player picks on this machine: WebGL with a GPU render node, Canvas 2D without.
renderer=canvas
compgen -G "/dev/dri/renderD*" >/dev/null && renderer=webgl
cat >"$work/web/index.html" <<HTML
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Malvesta</title>
<style>html,body{margin:0;width:100%;height:100%;overflow:hidden}#stage,#stage>*{display:block;width:100%;height:100%}</style>
</head><body data-renderer="$renderer"><div id="stage"></div>
<script src="host.js"></script><script src="early.js"></script><script src="ruffle/ruffle.js"></script><script src="player.js"></script>
</body></html>
HTML

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)

python3 - "$rounds" "$work" "$player" "$chromium" "${sandbox[@]}" <<'PY'
import http.server, os, socketserver, statistics, subprocess, sys, tempfile, threading, time

rounds, work, player, chromium = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
extra = sys.argv[5:]
LIMIT = 60.0

def tree(pid):
    """pid and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except OSError:
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out

def rss_kib(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total

def measure(argv, done, env=None):
    """Runs argv until done (an Event) is set; returns (seconds, peak MiB of the tree)."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    peak = 0
    elapsed = None
    while time.monotonic() - start < LIMIT:
        peak = max(peak, rss_kib(tree(proc.pid)))
        if done.is_set():
            elapsed = done.when - start
            break
        if proc.poll() is not None:
            break  # ended without the event
        time.sleep(0.02)
    try:
        proc.wait(5)  # the player ends by itself once its window is closed
    except subprocess.TimeoutExpired:
        pass
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return elapsed, peak / 1024.0

class Stamp(threading.Event):
    """An event that remembers when it was first set."""
    when = None
    def set(self):
        if not self.is_set():
            self.when = time.monotonic()
        super().set()
    def clear(self):
        self.when = None
        super().clear()

# A local server for the Chromium page; it notes when the movie's command arrives.
arrived = Stamp()
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".swf": "application/x-shockwave-flash"}
    def __init__(self, *a, **k):
        super().__init__(*a, directory=os.path.join(work, "web"), **k)
    def do_GET(self):
        if self.path.startswith("/done"):
            arrived.set()
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()
    def log_message(self, *a):
        pass
server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
url = f"http://127.0.0.1:{server.server_address[1]}/index.html"

# The player's window leaving the screen.
closed = Stamp()
xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
def watch_root():
    for line in xev.stdout:
        if line.startswith("UnmapNotify event") and "synthetic YES" in line:
            closed.set()
threading.Thread(target=watch_root, daemon=True).start()
time.sleep(0.3)  # xev has selected the root's events

env = dict(os.environ, HOME=os.path.join(work, "home"), GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
os.makedirs(env["HOME"], exist_ok=True)
results = {"malvesta": [], "chromium": []}
failures = {"malvesta": 0, "chromium": 0}
for r in range(rounds):
    # Interleaved, so both see the same machine load.
    closed.clear()
    t, mem = measure([player, os.path.join(work, "pub", "Bench.exe")], closed, env)
    if t is None: failures["malvesta"] += 1
    else: results["malvesta"].append((t, mem))
    arrived.clear()
    profile = tempfile.mkdtemp(dir=work)
    t, mem = measure([chromium, "--headless", "--disable-gpu", "--no-first-run",
                      "--disable-background-networking", "--disable-component-update", "--disable-sync",
                      f"--user-data-dir={profile}", *extra, url], arrived, env)
    if t is None: failures["chromium"] += 1
    else: results["chromium"].append((t, mem))
    print(f"round {r + 1}: malvesta {results['malvesta'][-1][0] if results['malvesta'] else float('nan'):.2f} s, "
          f"chromium {results['chromium'][-1][0] if results['chromium'] else float('nan'):.2f} s", flush=True)

print()
print(f"{'':10} {'runs':>4} {'median s':>9} {'min s':>6} {'max s':>6} {'peak MiB (median)':>18}")
for name, rows in results.items():
    if not rows:
        print(f"{name:10} {0:>4}  (all {failures[name]} runs failed)")
        continue
    times = [t for t, _ in rows]
    mems = [m for _, m in rows]
    print(f"{name:10} {len(rows):>4} {statistics.median(times):>9.3f} {min(times):>6.2f} {max(times):>6.2f} "
          f"{statistics.median(mems):>18.0f}" + (f"   ({failures[name]} failed)" if failures[name] else ""))
server.shutdown()
xev.kill()
PY
