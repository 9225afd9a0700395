#!/usr/bin/python3
"""The Linux edition as installed from its Debian package into a clean root,
run from that root (chroot) against the stand-in service: the window comes
up, a search lists the stand-in's rows, the window closes with status 0;
qzflash-cli finds the same rows. Runs inside tools/sandbox/run --linux under
a session bus (in_root.sh starts both); reads the window through AT-SPI with
tools/demo-linux's readers.

usage: installed_session.py ROOT EXPECTED_ROWS SHOT.png
"""
import importlib.machinery
import importlib.util
import os
import re
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path[:0] = [os.path.join(REPO, "tests", "common"), os.path.join(REPO, "tools", "standin")]
import standin  # noqa: E402
from checking import check, finish  # noqa: E402
from screen_colours import colour_counts, near  # noqa: E402
ROOT, EXPECTED, SHOT = sys.argv[1:4]


def load_demo():
    loader = importlib.machinery.SourceFileLoader("demo_linux", os.path.join(REPO, "tools", "demo-linux"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


demo = load_demo()


def in_root(*command):
    """A command of the root's own, with the root's locale rather than the sandbox's zh_CN, which it lacks."""
    return ["chroot", ROOT, "env", "HOME=/root", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"] + list(command)


def expected_rows():
    """The rows as qzflash-cli prints them (bytes as \\xHH), and as the window shows them (GBK decoded)."""
    with open(EXPECTED, "rb") as f:
        printed = f.read()
    shown = []
    for line in printed.decode("ascii").splitlines():
        number, address = line.split("\t", 1)
        raw = re.sub(r"\\x([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)), address).encode("latin-1")
        shown.append([number, raw.decode("gbk")])
    return printed, shown


def webkit_sandbox_works():
    """tests/linux/webkit_sandbox_works with the root's own bubblewrap."""
    with open(os.path.join(REPO, "tests", "linux", "webkit_sandbox_works")) as f:
        return subprocess.call(in_root("sh", "-c", f.read())) == 0


def rows():
    frame = demo.window()
    return list(demo.labels(frame)) if frame is not None else []


def check_preview_plays(frame):
    """Row 1 previewed by a double-click plays its movie in the installed
    page with the installed Ruffle: the view says so, and its colours are on
    the screen."""
    label = demo.first_row_label(frame)
    check("row 1 is there to preview", True, label is not None)
    if label is None:
        return
    views = [n for n in demo_nodes(frame) if n.getRoleName() == "filler" and n.name == "效果展示"]
    view = views[-1]
    demo.double_click(frame, label)
    for _ in range(300):
        if view.description == "正在播放":
            break
        time.sleep(0.1)
    check("the preview plays row 1", "正在播放", view.description)
    time.sleep(0.5)
    subprocess.run(["import", "-window", "root", SHOT])
    background, shape = standin.flash_colours(b"one.swf")
    geometry = subprocess.run(["xdotool", "search", "--name", "^%s$" % demo.TITLE], capture_output=True).stdout.split()
    g = dict(line.split("=", 1) for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", geometry[0]], capture_output=True).stdout.decode().split())
    f = frame.queryComponent().getExtents(demo.pyatspi.WINDOW_COORDS)
    v = view.queryComponent().getExtents(demo.pyatspi.WINDOW_COORDS)
    left = int(g["X"]) + (int(g["WIDTH"]) - f.width) // 2 + v.x
    top = int(g["Y"]) + (int(g["HEIGHT"]) - f.height) // 2 + v.y
    counts = colour_counts(SHOT, (left, top, v.width, v.height))
    # The movie fills 403 x 293 of the view, its shape a quarter of that.
    check("the movie's shape in the view (over 25,000 pixels)", True, near(counts, shape) > 25000)
    check("the movie's background in the view (over 80,000 pixels)", True, near(counts, background) > 80000)


def demo_nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from demo_nodes(child)


def main():
    printed, shown = expected_rows()
    result = subprocess.run(in_root("qzflash-cli", "search", "608317"), capture_output=True)
    check("the installed qzflash-cli finds the stand-in's rows", (0, printed), (result.returncode, result.stdout))

    # GTK draws with cairo (Xvfb has no GL); WebKit's own sandbox stays on where bubblewrap can run.
    env = dict(os.environ, WEBKIT_DISABLE_COMPOSITING_MODE="1", GSK_RENDERER="cairo")
    if not webkit_sandbox_works():
        print("note: bubblewrap cannot run in the root here, so WebKit's web process sandbox is off")
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
    process = subprocess.Popen(in_root("qzflash"), env=env)
    frame = None
    for _ in range(300):
        frame = demo.window()
        if frame is not None:
            break
        time.sleep(0.1)
    check("the installed program's window comes up", True, frame is not None)
    if frame is None:
        process.kill()
        return 1
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "space"])  # the search button has the focus at start
    got = []
    for _ in range(100):
        got = rows()
        if got and got[0][0] == "1":
            break
        time.sleep(0.1)
    check("a search lists the stand-in's rows", shown, got)
    check_preview_plays(frame)
    subprocess.run(["import", "-window", "root", SHOT])
    print("screenshot:", SHOT)
    subprocess.run(["xdotool", "key", "Escape"])
    try:
        status = process.wait(timeout=15)
    except subprocess.TimeoutExpired:
        process.kill()
        status = "still running"
    check("the window closes with status 0", 0, status)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
