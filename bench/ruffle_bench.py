"""What the Linux player's benches share: the packages and the Chromium page they run, process
trees and what they use, a local server for the page, the page cache of their files, and the
interval of a ratio. Imported by the scripts beside it (ruffle_startup.sh, ruffle_idle.sh,
ruffle_playback.sh)."""
import array
import http.server
import os
import random
import shutil
import socketserver
import statistics
import subprocess
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The same switches for every Chromium the benches start: no first-run pages, no traffic of its
# own, the movie's sound allowed to start without a click (the player allows it for itself) and
# no infobar (running as root adds --no-sandbox, which Chromium would warn about in a bar over
# the page, shrinking it).
CHROMIUM_FLAGS = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync",
                  "--autoplay-policy=no-user-gesture-required", "--test-type"]
if os.getuid() == 0:
    CHROMIUM_FLAGS.append("--no-sandbox")


def prepare(work, engine, sample):
    """Writes work/pub (Bench, a movie whose first frame closes the player, and the sample quiz
    Quiz1) and work/web (the same Ruffle page for Chromium: the engine, our page script, and a
    stand-in for WebKit's message handler that loads the movie as the player does and reports
    its commands). Returns the web folder."""
    pub, web = os.path.join(work, "pub"), os.path.join(work, "web")
    os.makedirs(os.path.join(pub, "Bench"), exist_ok=True)
    subprocess.run(["python3", os.path.join(ROOT, "tests/linux/avm1.py"),
                    os.path.join(pub, "Bench/Bench.swf"), "close"], check=True)
    with open(os.path.join(pub, "Bench/standalone.xml"), "w") as f:
        f.write("<quiz><caption>Bench</caption><width>400</width><height>300</height>"
                "<color>16777215</color></quiz>\n")
    shutil.copytree(os.path.join(sample, "Quiz1"), os.path.join(pub, "Quiz1"), dirs_exist_ok=True)
    os.makedirs(web, exist_ok=True)
    shutil.copytree(os.path.join(engine, "ruffle"), os.path.join(web, "ruffle"), dirs_exist_ok=True)
    for name in ("early.js", "player.js"):
        shutil.copy(os.path.join(engine, name), web)
    shutil.copy(os.path.join(pub, "Bench/Bench.swf"), web)
    shutil.copy(os.path.join(pub, "Quiz1/Quiz1.swf"), web)
    with open(os.path.join(web, "host.js"), "w") as f:
        f.write(""""use strict";
const movie = new URLSearchParams(location.search);
window.webkit = { messageHandlers: { malvesta: { postMessage(m) {
    if (m.type === "ready")
        setTimeout(() => window.malvesta.load({ url: movie.get("movie"), parameters: { varw: "2.00" },
            backgroundColor: movie.get("color"), contextMenu: "off" }), 0);
    else if (m.type === "fscommand")
        fetch("/done?" + encodeURIComponent(m.command + ":" + m.args));
} } } };
""")
    # The renderer the player picks on this machine: WebGL with a GPU render node, Canvas 2D
    # without.
    dri = "/dev/dri"
    gpu = os.path.isdir(dri) and any(n.startswith("renderD") for n in os.listdir(dri))
    renderer = "webgl" if gpu else "canvas"
    with open(os.path.join(web, "index.html"), "w") as f:
        f.write(f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Malvesta</title>
<style>html,body{{margin:0;width:100%;height:100%;overflow:hidden}}#stage,#stage>*{{display:block;width:100%;height:100%}}</style>
</head><body data-renderer="{renderer}"><div id="stage"></div>
<script src="host.js"></script><script src="early.js"></script><script src="ruffle/ruffle.js"></script><script src="player.js"></script>
</body></html>
""")
    return web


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


def memory_kib(pids):
    """(PSS, RSS) summed over pids."""
    pss = rss = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
        except OSError:
            pass
    return pss, rss


def distinct_kib(pids):
    """The physical memory the processes hold, each page counted once however many of them map
    it, and whatever other processes map it too (unlike PSS, which divides a shared page between
    all its mappers on the machine). Reads the page frames from /proc/PID/pagemap: needs root;
    None otherwise."""
    if os.getuid() != 0:
        return None
    frames = set()
    for p in pids:
        try:
            ranges, start, end = [], 0, 0
            with open(f"/proc/{p}/smaps") as f:
                for line in f:
                    if line[0] in "0123456789abcdef" and "-" in line.split(None, 1)[0]:
                        start, end = (int(x, 16) for x in line.split(None, 1)[0].split("-"))
                    elif line.startswith("Rss:") and int(line.split()[1]) > 0:
                        ranges.append((start, end))
            with open(f"/proc/{p}/pagemap", "rb") as f:
                for start, end in ranges:
                    f.seek(start // 4096 * 8)
                    entries = array.array("Q", f.read((end - start) // 4096 * 8))
                    frames.update(e & PFN_MASK for e in entries if e & PRESENT)
        except OSError:
            pass
    frames.discard(0)
    return len(frames) * 4


PRESENT, PFN_MASK = 1 << 63, (1 << 55) - 1


def cpu_seconds(pids):
    """{pid: user + system CPU seconds} of the processes."""
    hz = os.sysconf("SC_CLK_TCK")
    out = {}
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            out[p] = (int(fields[11]) + int(fields[12])) / hz
        except OSError:
            pass
    return out


def cpu_by_process(pid, seconds, kind, others=None):
    """The share of one core each kind of process in the tree of pid uses over the next seconds,
    in %: {kind(p): share}, the kinds summed; others ({name: pid}, outside the tree) measured
    alongside under their own names."""
    others = others or {}

    def sample():
        pids = tree(pid)
        return cpu_seconds(pids + list(others.values())), {p: kind(p) for p in pids}

    (before, kinds), start = sample(), time.monotonic()
    time.sleep(seconds)
    (after, later), elapsed = sample(), time.monotonic() - start
    kinds.update(later)
    names = {p: n for n, p in others.items()}
    shares = {}
    for p, t in after.items():
        name = names.get(p) or kinds.get(p)
        if name:
            shares[name] = shares.get(name, 0.0) + 100.0 * (t - before.get(p, 0.0)) / elapsed
    return shares


def process_kind(pid):
    """What a process of the player's or Chromium's tree is: Chromium's children say it with
    --type=, the player's with their program's name; None once it has gone."""
    try:
        with open(f"/proc/{pid}/cmdline") as f:
            argv = f.read().replace("\0", " ").split()
        with open(f"/proc/{pid}/comm") as f:
            comm = f.read().strip()
    except OSError:
        return None
    for arg in argv:
        if arg.startswith("--type="):
            return {"renderer": "renderer", "gpu-process": "GPU process", "utility": "utility",
                    "zygote": "zygote", "crashpad-handler": "crashpad"}.get(arg[7:], arg[7:])
    return {"WebKitWebProces": "web process", "WebKitNetworkPr": "network process",
            "bwrap": "sandbox", "xdg-dbus-proxy": "sandbox", "chromium": "browser process",
            "malvesta": "UI process"}.get(comm, comm)


def mapped_files(pids):
    """The regular files the processes map."""
    files = set()
    for p in pids:
        try:
            with open(f"/proc/{p}/maps") as f:
                for line in f:
                    parts = line.split(None, 5)
                    if len(parts) == 6 and parts[5].startswith("/"):
                        files.add(parts[5].rstrip("\n").removesuffix(" (deleted)"))
        except OSError:
            pass
    return files


def files_under(folder):
    return {os.path.join(d, n) for d, _, names in os.walk(folder) for n in names}


def evict(files):
    """Takes the files' pages out of the page cache, each file alone (written pages are written
    out first, so they can go too); other files' pages stay. Returns how many files it reached."""
    done = 0
    for path in files:
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
        except OSError:
            continue
        try:
            os.fdatasync(fd)
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            done += 1
        except OSError:
            pass
        finally:
            os.close(fd)
    return done


def resident(files):
    """(bytes in the page cache, bytes in all) of the files, as util-linux's fincore counts them."""
    files, res, size = sorted(files), 0, 0
    for i in range(0, len(files), 200):
        out = subprocess.run(["fincore", "-b", "-n", "-r", "-o", "RES,SIZE", *files[i:i + 200]],
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            r, s = line.split()[:2]
            res, size = res + int(r), size + int(s)
    return res, size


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


def serve(web):
    """Serves the folder on a local port. Returns (server, address of index.html, a Stamp set
    when the page reports a command, a list of the commands' texts)."""
    arrived, commands = Stamp(), []

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                          ".wasm": "application/wasm", ".js": "text/javascript",
                          ".swf": "application/x-shockwave-flash"}

        def __init__(self, *a, **k):
            super().__init__(*a, directory=web, **k)

        def do_GET(self):
            if self.path.startswith("/done"):
                commands.append(self.path)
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
    return server, f"http://127.0.0.1:{server.server_address[1]}/index.html", arrived, commands


def interval(ratios, rng=None):
    """The median and a resampled 90% interval of it."""
    rng = rng or random.Random(1)
    medians = sorted(statistics.median(rng.choices(ratios, k=len(ratios))) for _ in range(2000))
    return statistics.median(ratios), medians[100], medians[1899]


def end(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]
