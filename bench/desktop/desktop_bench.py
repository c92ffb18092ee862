#!/usr/bin/python3
"""Start-up time and memory of the real app under Xvfb, on the desktop tests' harness.

  desktop_bench.py compare --app ZUB_DESKTOP --bare BARE_WINDOW --hook FIRST_ANSWER_SO
                           --out FOLDER [--rounds 5] [--warmup 1]
      The app (a fresh home folder each time: no pairing, a first start) against a bare
      WebKitGTK window (bare_window.c), in alternating rounds on the same display and session
      bus. Start: from the exec to the app's first bridge answer (noted by the preloaded
      first_answer.c, which passes the call on unchanged), and from the exec to the bare page's
      script message. Memory: the PSS of each process tree (the process and WebKit's web and
      network processes) 10 s after the exec. Prints the medians (PSS: of the last three rounds)
      and the app's ratios to the bare window. Other work on the machine moves both figures, so
      only the ratios of one run mean much.
  desktop_bench.py soak --app SOAK_ZUB_DESKTOP --zub DESKTOP_ZUB --out FOLDER [--minutes 60]
      Pairs with a development Zub, signs in, hides the main window, and has the watch read a
      growing inbox (a tooltip and a notification every 2 s) for the minutes given; prints the
      resident memory of every process of the app's tree at the start and the end. Use a build
      whose watch interval is short (bench/desktop/soak.sh).
  desktop_bench.py download --app ZUB_DESKTOP --zub DESKTOP_ZUB --out FOLDER [--mib 400]
      Pairs with a development Zub whose page holds a frame of another site with a link to a file
      of that many MiB, clicks it and waits until the file is saved. Prints the app's resident
      memory before the click and its peak until then (VmHWM, reset just before the click), and
      the peaks of WebKit's processes; the goal is a growth of the app's under 40 MiB.
"""

import http.server
import os
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "desktop"))

from desktop_test import DevZub, pair_by_address, paired_app, serve_https  # noqa: E402
from harness import Pages, end_with_parent, ended, main, wait_for  # noqa: E402

# The memory of a tree is read this long after its exec.
SETTLE = 10.0
# PSS is the median of this many last rounds.
MEMORY_ROUNDS = 3


def parent_of(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return int(stat[stat.rindex(")") + 2:].split()[1])


def tree(root):
    """The process and all its descendants, root first."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            parent = parent_of(entry.name)
            if parent is not None:
                parents[int(entry.name)] = parent
    found = [root]
    for pid in found:
        found.extend(child for child, parent in parents.items() if parent == pid)
    return found


def name_of(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def kib(pid, source, field):
    """A field in kB of /proc/PID/smaps_rollup or /proc/PID/status, in MiB; None once ended."""
    try:
        lines = Path(f"/proc/{pid}/{source}").read_text().splitlines()
    except OSError:
        return None
    for line in lines:
        if line.startswith(field + ":"):
            return int(line.split()[1]) / 1024
    return None


def tree_memory(root, source="smaps_rollup", field="Pss"):
    """{name (pid): MiB} of every process of the tree."""
    memory = {}
    for pid in tree(root):
        value = kib(pid, source, field)
        if value is not None:
            memory[f"{name_of(pid)} ({pid})"] = value
    return memory


def alive(pid):
    try:
        return Path(f"/proc/{pid}/stat").read_text().split(") ")[1][0] != "Z"
    except OSError:
        return False


def stop(process):
    """Ends the process and waits until its whole tree has gone."""
    members = tree(process.pid)
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=10)
    deadline = time.monotonic() + 5
    while any(alive(pid) for pid in members[1:]):
        if time.monotonic() >= deadline:
            for pid in members[1:]:
                if alive(pid):
                    os.kill(pid, signal.SIGKILL)
        time.sleep(0.05)


def marked(path, prefix):
    """The clock reading on the first line of the file that starts with the prefix."""
    for line in path.read_text().splitlines():
        if line.startswith(prefix):
            return float(line[len(prefix):])
    return None


class Contender:
    def __init__(self, session, name, command, marker, stream, hook):
        self.session, self.name, self.command = session, name, command
        self.marker, self.stream, self.hook = marker, stream, hook
        self.starts, self.memory = [], []

    def run(self, round_name):
        """One start in a fresh home folder: (seconds to the marker, {process: PSS MiB})."""
        session = self.session
        home = session.work / f"{self.name}-{round_name}"
        for folder in ("data", "cache", "config", "runtime"):
            (home / folder).mkdir(parents=True, mode=0o700)
        environment = dict(
            session.environment, HOME=str(home), XDG_DATA_HOME=str(home / "data"),
            XDG_CACHE_HOME=str(home / "cache"), XDG_CONFIG_HOME=str(home / "config"),
            XDG_RUNTIME_DIR=str(home / "runtime"), LD_PRELOAD=self.hook)
        out = session.out_dir / f"{self.name}-{round_name}.out"
        err = session.out_dir / f"{self.name}-{round_name}.err"
        with open(out, "w") as out_file, open(err, "w") as err_file:
            began = time.monotonic()
            process = subprocess.Popen(self.command, env=environment, stdout=out_file,
                                       stderr=err_file, preexec_fn=end_with_parent)
        try:
            path = out if self.stream == "stdout" else err
            seen = wait_for(f"{self.name}: {self.marker!r}", lambda: marked(path, self.marker),
                            60, 0.01)
            time.sleep(max(0.0, began + SETTLE - time.monotonic()))
            memory = tree_memory(process.pid)
        finally:
            stop(process)
        return seen - began, memory

    def record(self, start, memory):
        self.starts.append(start)
        self.memory.append(memory)

    def start_median(self):
        return statistics.median(self.starts)

    def pss_median(self):
        return statistics.median(sum(m.values()) for m in self.memory[-MEMORY_ROUNDS:])

    def report(self, what):
        print(f"{self.name}: start {self.start_median() * 1000:.0f} ms (median; all "
              f"{', '.join(f'{s * 1000:.0f}' for s in self.starts)} ms, exec to {what}); "
              f"tree PSS {self.pss_median():.1f} MiB (median of the last {MEMORY_ROUNDS})")
        for memory in self.memory[-MEMORY_ROUNDS:]:
            print("    " + ", ".join(f"{name} {value:.1f}" for name, value in memory.items()))


def load():
    return Path("/proc/loadavg").read_text().split()[0]


def compare(session, options):
    rounds, warmup = int(options.get("--rounds", "5")), int(options.get("--warmup", "1"))
    hook = str(Path(options["--hook"]).resolve())
    app = Contender(session, "app", [options["--app"]], "first answer ", "stderr", hook)
    bare = Contender(session, "bare", [options["--bare"]], "message ", "stdout", hook)
    print(f"load average at the start: {load()} ({os.cpu_count()} cores)")
    for index in range(warmup + rounds):
        # Each goes first in every other round, so that neither always meets the other's wake.
        order = (app, bare) if index % 2 == 0 else (bare, app)
        for contender in order:
            start, memory = contender.run(str(index))
            if index >= warmup:
                contender.record(start, memory)
    print(f"load average at the end: {load()}")
    app.report("the first bridge answer")
    bare.report("the page's script message")
    print(f"ratios app/bare: start {app.start_median() / bare.start_median():.2f} (goal 0.90), "
          f"tree PSS {app.pss_median() / bare.pss_median():.2f} (goal 0.80)")
    # The two of a round ran next to each other, so their ratio shares the round's load.
    paired = statistics.median(a / b for a, b in zip(app.starts, bare.starts))
    print(f"start ratio within a round (median): {paired:.2f}")


def resident(root):
    return tree_memory(root, "status", "VmRSS")


def describe(memory):
    return ", ".join(f"{name} {value:.1f} MiB" for name, value in memory.items())


def soak(session, options):
    minutes = float(options.get("--minutes", "60"))
    zub = DevZub(session, options["--zub"])
    app = session.start_app()
    pages = Pages(app.pid)
    pages.find("heading", name="Welcome to Zub")
    pair_by_address(session, pages, zub)
    zub.tell("inbox 1")
    pages.press("Sign in")
    pages.text_containing("You are signed in.")
    wait_for("the first watch cycle", lambda: zub.seen("/trpc/status") >= 1, 60)
    screen = session.screen
    screen.request_close(screen.window("Zub"))
    wait_for("the main window to hide", lambda: not screen.windows("Zub"), 10.0)
    time.sleep(5)  # the hidden window's last paint and collections
    first = zub.seen("/trpc/status")
    baseline = resident(app.pid)
    print(f"window hidden, after {first} cycles: {describe(baseline)}")
    began, inbox, largest = time.monotonic(), 1, dict(baseline)
    while time.monotonic() - began < minutes * 60:
        time.sleep(2)
        inbox += 1
        zub.tell(f"inbox {inbox}")  # a growing count: a tooltip and a notification each time
        now = resident(app.pid)
        for name, value in now.items():
            largest[name] = max(largest.get(name, 0.0), value)
        if inbox % 150 == 0:
            print(f"  {(time.monotonic() - began) / 60:.0f} min: {describe(now)}", flush=True)
    final = resident(app.pid)
    cycles = zub.seen("/trpc/status") - first
    print(f"after {minutes:g} min and {cycles} more cycles: {describe(final)}")
    for name, value in baseline.items():
        end = final.get(name)
        change = "ended" if end is None else f"{(end - value) / value * 100:+.1f} %"
        print(f"  {name}: RSS {value:.1f} -> {end or 0:.1f} MiB ({change}); "
              f"largest {largest[name]:.1f} MiB")
    print(f"notifications: {len(session.bus.received())}; app still running: "
          f"{app.poll() is None}")
    session.tray(app.pid).choose("Quit Zub")
    ended(app)


# The large file goes out in pieces of this size.
PIECE = 1 << 20


def serve_large_file(session, mib):
    """Another site (https://localhost:PORT): "/links" is a page with a link to "/large", a file
    to save of that many MiB, made as it is sent."""

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            if self.path == "/links":
                body = b'<!doctype html><p><a href="/large">Get the large file</a></p>'
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            if self.path != "/large":
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Disposition", 'attachment; filename="large.bin"')
            self.send_header("Content-Length", str(mib * PIECE))
            self.end_headers()
            piece = bytes(range(256)) * (PIECE // 256)
            try:
                for _ in range(mib):
                    self.wfile.write(piece)
            except OSError:
                pass  # the app went away

        def log_message(self, *arguments):
            pass

    httpd = serve_https(session, ("127.0.0.1", 0), Handler)
    return httpd, f"https://localhost:{httpd.server_address[1]}"


def download(session, options):
    mib = int(options.get("--mib", "400"))
    zub, app, pages = paired_app(session, options)
    httpd, origin = serve_large_file(session, mib)
    try:
        page = session.work / "download.html"
        page.write_text('<!doctype html><html lang="en"><head><meta charset="utf-8"><title>'
                        "Download</title></head><body><h1>Download</h1>"
                        f'<iframe title="Files" src="{origin}/links"></iframe></body></html>')
        zub.tell(f"page file {page}")
        session.tray(app.pid).choose("Look for Zub again")
        link = pages.find("link", name="Get the large file")
        time.sleep(5)  # the page's last paint and collections
        before = resident(app.pid)
        for pid in tree(app.pid):
            Path(f"/proc/{pid}/clear_refs").write_text("5")  # the peak starts again from here
        began = time.monotonic()
        link.queryAction().doAction(0)
        saved = session.home / "Downloads" / "large.bin"
        wait_for("the saved file", lambda: saved.exists() and saved.stat().st_size == mib * PIECE,
                 600, 0.5)
        seconds = time.monotonic() - began
        peaks = tree_memory(app.pid, "status", "VmHWM")
        app_name = f"{name_of(app.pid)} ({app.pid})"
        growth = peaks[app_name] - before[app_name]
        print(f"{mib} MiB saved in {seconds:.1f} s; notifications: {session.bus.received()}")
        print(f"before the click (RSS): {describe(before)}")
        print(f"peaks until saved (VmHWM): {describe(peaks)}")
        print(f"the app's RSS growth: {growth:.1f} MiB (goal under 40 MiB)")
    finally:
        httpd.shutdown()
        httpd.server_close()
    session.tray(app.pid).choose("Quit Zub")
    ended(app)


if __name__ == "__main__":
    main({"compare": compare, "soak": soak, "download": download})
