#!/usr/bin/python3
"""The Linux qzflash's memory, measured from outside as a user runs it: the
program started against the stand-in service, a search by Space, row 1
previewed by a double-click, then, 8 s after the window appeared, the
proportional set size (PSS) of the program and of every process it started
(WebKit's web and network processes, their sandbox's helpers), from
/proc/PID/smaps_rollup. Prints the figures beside their goal; asserts nothing.
  tools/sandbox/run --linux dbus-run-session -- bench/memory_bench.py build/linux/qzflash [rounds]
"""
import importlib.machinery
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
demo = importlib.machinery.SourceFileLoader("demo", os.path.join(HERE, "..", "tools", "demo-linux")).load_module()

GOAL_MIB = 300
# What the whole program held before: the GTK process, the web process and
# the network process.
ANCHOR = {"qzflash": 163, "WebKitWebProcess": 258, "WebKitNetworkProcess": 26}
SETTLE_SECONDS = 8


def descendants(root):
    children = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(pid))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def name_of(pid):
    """The program's own name (comm is cut at 15 bytes)."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return os.path.basename(f.read().split(b"\0", 1)[0].decode(errors="replace"))
    except OSError:
        return "?"


def without_applications():
    """XDG_DATA_DIRS of the system's shared data but its applications: on
    closing, the program opens its home page, and a browser installed here
    (Chromium, say) would be GIO's handler for it; the sandbox's stand-in
    xdg-open takes it instead."""
    shared = os.path.join(tempfile.mkdtemp(prefix="qz-memory-"), "share")
    os.makedirs(shared)
    for name in os.listdir("/usr/share"):
        if name != "applications":
            os.symlink(os.path.join("/usr/share", name), os.path.join(shared, name))
    return shared


def one_round(program):
    env = dict(os.environ, WEBKIT_DISABLE_COMPOSITING_MODE="1", GSK_RENDERER="cairo",
               XDG_DATA_DIRS=without_applications())
    works = os.path.join(HERE, "..", "tests", "linux", "webkit_sandbox_works")
    if subprocess.call([works]) != 0:
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
    process = subprocess.Popen([program], env=env)
    try:
        for _ in range(300):
            if demo.window() is not None:
                break
            time.sleep(0.1)
        else:
            print("memory_bench: the window did not come up", file=sys.stderr)
            return None
        shown = time.monotonic()
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "space"])
        label = None
        for _ in range(100):
            label = demo.first_row_label(demo.window())
            if label is not None and label.name:
                break
            time.sleep(0.1)
        if label is None:
            print("memory_bench: no rows came", file=sys.stderr)
            return None
        demo.double_click(demo.window(), label)
        time.sleep(max(0.0, SETTLE_SECONDS - (time.monotonic() - shown)))
        by_name = {}
        for pid in descendants(process.pid):
            name = name_of(pid)
            key = name if name in ANCHOR else "other"
            by_name[key] = by_name.get(key, 0) + pss_kib(pid)
        return by_name
    finally:
        subprocess.run(["xdotool", "key", "Escape"])
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    program = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    totals = []
    for _ in range(rounds):
        figures = one_round(program)
        if figures is None:
            return 1
        total = sum(figures.values()) / 1024
        totals.append(total)
        parts = ", ".join("%s %.0f" % (name, kib / 1024) for name, kib in sorted(figures.items()))
        print("memory %d s after the window appeared, row 1 playing: %.0f MiB PSS (%s)" %
              (SETTLE_SECONDS, total, parts))
    totals.sort()
    print("memory, median of %d rounds: %.0f MiB PSS   goal < %d MiB, from about %d (%s)" %
          (rounds, totals[len(totals) // 2], GOAL_MIB, sum(ANCHOR.values()),
           " + ".join("%s %d" % item for item in ANCHOR.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
