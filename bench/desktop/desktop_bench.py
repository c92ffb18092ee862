#!/usr/bin/python3
"""Start-up time and memory of the real app under Xvfb, on the desktop tests' harness.

  desktop_bench.py start --app ZUB_DESKTOP --out FOLDER [--runs 7]
      From the start of the process to the main window's page showing its first `view` answer
      (the welcome screen, which the page renders as soon as that answer arrives; seen through
      the accessibility tree, which follows the page by some tens of milliseconds, so the figure
      is an upper bound): the first start in a fresh home, then the median of the later ones
      (caches warm); then the memory of the app's own process (not WebKit's helper processes).
  desktop_bench.py soak --app SOAK_ZUB_DESKTOP --zub DESKTOP_ZUB --out FOLDER [--cycles 360]
      Pairs with a development Zub, signs in, and samples the app's own memory while the watch
      runs the cycles. Use a build whose watch interval is short (bench/desktop/soak.sh).
"""

import statistics
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "desktop"))

from desktop_test import DevZub, pair_by_address  # noqa: E402
from harness import Pages, ended, main, wait_for  # noqa: E402


def memory(pid):
    """Resident, proportional and private memory of the process, in MiB."""
    status = dict(line.split(":", 1) for line in Path(f"/proc/{pid}/status").read_text().splitlines())
    rollup = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:]:
        name, value = line.split(":", 1)
        rollup[name] = int(value.split()[0])
    private = rollup["Private_Clean"] + rollup["Private_Dirty"]
    return {"rss": int(status["VmRSS"].split()[0]) / 1024, "pss": rollup["Pss"] / 1024,
            "private": private / 1024}


def describe(sample):
    return (f"RSS {sample['rss']:.1f} MiB, PSS {sample['pss']:.1f} MiB, "
            f"private {sample['private']:.1f} MiB")


def start(session, options):
    runs = int(options.get("--runs", "7"))
    times, samples = [], []
    for _ in range(runs + 1):
        began = time.monotonic()
        app = session.start_app()
        pages = Pages(app.pid)
        pages.find("heading", name="Welcome to Zub", timeout=30, interval=0.01)
        times.append(time.monotonic() - began)
        time.sleep(3)  # let the start settle before reading memory
        samples.append(memory(app.pid))
        session.tray(app.pid).choose("Quit Zub")
        ended(app)
    cold, warm = times[0], times[1:]
    print(f"start to first view: first start {cold * 1000:.0f} ms; later starts (median of "
          f"{runs}) {statistics.median(warm) * 1000:.0f} ms; all: "
          f"{', '.join(f'{t * 1000:.0f}' for t in warm)} ms")
    print(f"app's own process after start (median): "
          f"{describe({k: statistics.median(s[k] for s in samples) for k in samples[0]})}")


def soak(session, options):
    cycles = int(options.get("--cycles", "360"))
    zub = DevZub(session, options["--zub"])
    app = session.start_app()
    pages = Pages(app.pid)
    pages.find("heading", name="Welcome to Zub")
    pair_by_address(session, pages, zub)
    zub.tell("inbox 1")
    pages.press("Sign in")
    pages.text_containing("You are signed in.")
    first = wait_for("the first watch cycle", lambda: zub.seen("/trpc/status") >= 1, 60)
    baseline = memory(app.pid)
    print(f"after the first cycle: {describe(baseline)}")
    samples = [baseline]
    inbox = 1
    while (done := zub.seen("/trpc/status") - first) < cycles:
        time.sleep(2)
        inbox += 1
        zub.tell(f"inbox {inbox}")  # a growing count: a tooltip and a notification each cycle
        samples.append(memory(app.pid))
        if len(samples) % 15 == 0:
            print(f"  {done} cycles: {describe(samples[-1])}")
    final = memory(app.pid)
    print(f"after {cycles} cycles: {describe(final)}")
    print(f"growth: RSS {final['rss'] - baseline['rss']:+.1f} MiB, "
          f"private {final['private'] - baseline['private']:+.1f} MiB; "
          f"largest private {max(s['private'] for s in samples):.1f} MiB; "
          f"notifications {len(session.bus.received())}")


if __name__ == "__main__":
    main({"start": start, "soak": soak})
