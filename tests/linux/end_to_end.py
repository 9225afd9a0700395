#!/usr/bin/python3
"""The Linux qzflash as a user starts it: real input (XTEST through xdotool),
the window read as a screen reader reads it (AT-SPI). Runs inside
tools/sandbox/run --linux; it starts a session bus of its own.

usage: end_to_end.py QZFLASH QZFLASH_CLI ARTIFACTS_DIR
       (QZ_E2E_ONLY=NAME_run: that run alone)

ordinary run: title, controls and their places, hint rows, focus, screenshot;
              search by click, by Space and by Enter with the rows of
              qzflash-cli and the request bytes the stand-in saw; the account
              box emptied by a click, by Tab and when the window gets the
              input focus back; typed text sent as GBK; the
              tab cycle; the menu's place and items, copy read back from the
              clipboard; no menu over the titles; Esc, exit 0, the home page
              opened twice through GIO's handler
preview run:  the hint rows (nothing to play); movies by double-click and by
              the menu, their colours in the view on the screen; the same row
              twice fetched twice; a 404, a text file and the empty list each
              with their line or a blank view; a search while a slow module
              loads
device text:  modules whose words are device text in a Ming, a Hei, a
              Latin face and Flash's own _sans, _serif, _typewriter (FWS,
              CWS, ZWS), and _sans set by a script at run time: each one's
              Chinese and Latin lines on the screen
save run:     the menu's save items greyed on the hint rows and an empty
              list; a module saved through the file chooser (answered by
              keys), its name offered; every row into a folder with the
              manifest, as qzflash-cli save keeps them; a second run that
              fetches nothing; cancel; a read-only folder's boxes; the
              window closed during a save
matrix:       every scripted answer of the stand-in gives qzflash-cli's rows
archived run: a number whose live page lists nothing: the working note and
              a window that answers while the archive is asked, then the
              archived page's rows and its date beside the search button; a
              new search ending the one before; an archive with nothing; a
              module whose host is gone playing its archived copy with the
              line below it
second run:   without a GIO handler the home page goes through xdg-open
fatal run:    WebKitGTK's library unreadable: the report's dialog, exit 255,
              the home page never opened
"""
import codecs
import hashlib
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "standin"))
from checking import check, finish  # noqa: E402
from screen_colours import colour_counts, near  # noqa: E402
import standin  # noqa: E402

PROGRAM, CLI, ARTIFACTS = sys.argv[1:4]
TITLE = "青禾坊QQ空间FLASH模块提取器"
HOME_PAGE = "http://www.qzflash.example/"
HINT_ROWS = [("", ""), ("", "在此点击鼠标右键复制地址"), ("", "")]


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, **kwargs)


def xdotool(*args):
    run("xdotool", *[str(a) for a in args])


def wait_for(probe, timeout=15.0, step=0.1):
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


# ---- the environment the program runs in

def gio_handler_dirs(root, log):
    """XDG folders in which GIO's default handler for http logs its address."""
    data, config, bin_dir = (os.path.join(root, d) for d in ("data", "config", "bin"))
    os.makedirs(os.path.join(data, "applications"))
    os.makedirs(config)
    os.makedirs(bin_dir)
    browser = os.path.join(bin_dir, "qz-browser")
    with open(browser, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >>'%s'\n" % log)
    os.chmod(browser, 0o755)
    with open(os.path.join(data, "applications", "qz-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=qz-browser\nExec=%s %%u\n"
                "MimeType=x-scheme-handler/http;\nNoDisplay=true\n" % browser)
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=qz-browser.desktop\n")
    return data, config


WEBKIT_SANDBOX = subprocess.call([os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                "webkit_sandbox_works")]) == 0
if not WEBKIT_SANDBOX:
    print("end_to_end: bubblewrap cannot run here, so WebKit's web process sandbox is off")


def program_env(xdg_data, xdg_config):
    env = dict(os.environ)
    if not WEBKIT_SANDBOX:
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
    env.update({
        "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
        # Xvfb offers GTK's GL renderer nothing to draw on: screenshots would be black.
        "GSK_RENDERER": "cairo",
        "XDG_DATA_HOME": xdg_data,
        "XDG_CONFIG_HOME": xdg_config,
        # Ours first; the system's after it for the MIME database and icons.
        "XDG_DATA_DIRS": xdg_data + ":/usr/local/share:/usr/share",
    })
    return env


def lines_of(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


# ---- the stand-in's record

def requests():
    with open(os.environ["QZ_STANDIN_LOG"], "rb") as f:
        log = f.read()
    out, at = [], 0
    while True:
        m = re.compile(rb"=== request (\d+)\n").match(log, at)
        if not m:
            return out
        n = int(m.group(1))
        out.append(log[m.end():m.end() + n])
        at = m.end() + n + 1


def request_lines():
    return [r.split(b"\r\n", 1)[0] for r in requests()]


def query_line(account):
    return (b"GET /cgi-bin/custom/output_custom_window.cgi?uin=" + account +
            b"&type=html&t=0.7202088427527454&fupdate=1&g_tk=6839 HTTP/1.0")


# ---- what the rows should be

codecs.register_error("qzhex", lambda e: ("".join("\\x%02X" % b for b in e.object[e.start:e.end]), e.end))


def shown(data):
    """Row bytes as the window shows them: GBK, undecodable bytes as \\xHH."""
    return data.decode("gbk", errors="qzhex")


def parse_cli_rows(text):
    rows = []
    for line in text.splitlines():
        number, address = line.split(b"\t", 1)
        raw = re.sub(rb"\\x([0-9A-F]{2})", lambda m: bytes([int(m.group(1), 16)]), address)
        rows.append((number.decode(), shown(raw)))
    return rows


def page_of(account):
    """The page as any HTTP client gets it from the stand-in: the body's bytes."""
    with socket.create_connection(("r.qzone.qq.com", 80)) as s:
        s.sendall(query_line(account) + b"\r\nHost: r.qzone.qq.com\r\n\r\n")
        data = b""
        while True:
            got = s.recv(65536)
            if not got:
                break
            data += got
    return data.split(b"\r\n\r\n", 1)[1]


def cli_rows_of_page(account):
    return parse_cli_rows(run(CLI, "rows", input=page_of(account)).stdout)


def cli_search_rows(account):
    return parse_cli_rows(run(CLI, "search", account).stdout)


# ---- the window through AT-SPI

def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(node, role, name=None):
    for n in walk(node):
        if n.getRoleName() == role and (name is None or n.name == name):
            return n
    return None


def frame_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for child in app:
            if child is not None and child.name == name and child.getRoleName() in ("frame", "dialog", "alert"):
                return child
    return None


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return (e.x, e.y, e.width, e.height)


def has_state(node, state):
    return node.getState().contains(state)


class Window:
    """The main window: its frame, and where its window coordinates lie on screen."""

    def __init__(self, frame):
        self.frame = frame
        wid = wait_for(lambda: run("xdotool", "search", "--name", "^%s$" % TITLE).stdout.split())
        self.xid = wid[0].decode() if wid else None
        geometry = run("xdotool", "getwindowgeometry", "--shell", self.xid).stdout.decode()
        g = dict(line.split("=", 1) for line in geometry.split())
        _, _, w, h = extents(frame)
        # The X window holds the client-side decoration's margins around the frame.
        self.left = int(g["X"]) + (int(g["WIDTH"]) - w) // 2
        self.top = int(g["Y"]) + (int(g["HEIGHT"]) - h) // 2

    def centre(self, node):
        x, y, w, h = extents(node)
        return self.left + x + w // 2, self.top + y + h // 2

    def click(self, node, button=1, repeat=1):
        x, y = self.centre(node)
        xdotool("mousemove", x, y, "click", "--repeat", repeat, "--delay", 80, button)

    def table(self):
        return find(self.frame, "tree table")

    def rows(self):
        listing = find(self.table(), "list")
        out = []
        for row in listing if listing else []:
            if row is None or row.getRoleName() != "table row":
                continue
            cells = [find(cell, "label") for cell in row if cell is not None]
            out.append(tuple("" if c is None or c.name == "GtkLabel" else c.name for c in cells))
        return out

    def numbered_label(self, number, column=1):
        """The label of a row by its number, among the rows the view shows."""
        listing = find(self.table(), "list")
        for row in listing if listing else []:
            if row is None or row.getRoleName() != "table row":
                continue
            cells = [find(cell, "label") for cell in row if cell is not None]
            if cells and cells[0] is not None and cells[0].name == str(number):
                return cells[column]
        return None

    def go_to_row(self, number):
        """Selects row `number` with the keyboard from the first row, which
        scrolls it into the list's few visible lines; gives its address label."""
        first = self.numbered_label(1) or self.numbered_label(2)
        if first is None:
            return None
        self.click(first)
        xdotool("key", "Home")
        for _ in range(number - 1):
            xdotool("key", "Down")
        time.sleep(0.4)
        return self.numbered_label(number)

    def row_label(self, index, column=1):
        listing = find(self.table(), "list")
        row = [r for r in listing if r is not None and r.getRoleName() == "table row"][index]
        return find([c for c in row if c is not None][column], "label")

    def focused(self):
        controls = {"account": find(self.frame, "text"), "search": find(self.frame, "push button", "搜索模块地址"),
                    "list": self.table()}
        for name, node in controls.items():
            if node is not None and any(has_state(n, pyatspi.STATE_FOCUSED) for n in walk(node)):
                return name
        return None


def act(node):
    """Clicks a button through AT-SPI. An action that ends the program or runs
    a modal loop may never answer; it was done all the same."""
    try:
        node.queryAction().doAction(0)
    except GLib.GError:
        pass


def x_windows():
    """The viewable top-level X windows: id -> (x, y, width, height)."""
    out = {}
    for line in run("xwininfo", "-root", "-children").stdout.decode().splitlines():
        line = line.strip()
        if not line.startswith("0x"):
            continue
        info = run("xwininfo", "-id", line.split()[0]).stdout.decode()
        if "IsViewable" not in info:
            continue
        g = dict((k.strip(), v.strip()) for k, v in (l.split(":", 1) for l in info.splitlines() if ":" in l))
        out[line.split()[0]] = (int(g["Absolute upper-left X"]), int(g["Absolute upper-left Y"]),
                                int(g["Width"]), int(g["Height"]))
    return out


def new_windows(before):
    return {k: v for k, v in x_windows().items() if k not in before}


def clipboard():
    return run("xclip", "-o", "-selection", "clipboard").stdout.decode("utf-8", "replace")


def screenshot(name):
    path = os.path.join(ARTIFACTS, name)
    run("import", "-window", "root", path)
    print("screenshot:", path)


def pixel(path, x, y):
    text = run("convert", path, "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]",
               "-crop", "1x1+%d+%d" % (x, y), "info:").stdout.decode()
    return tuple(int(v) for v in text.split(","))


def start(env):
    process = subprocess.Popen([PROGRAM], env=env)
    frame = wait_for(lambda: frame_named(TITLE), timeout=30)
    return process, frame


def start_window(env, what):
    """Starts the program and reads its window: (process, frame, Window), or
    Nones once the program is ended when the window does not come up."""
    process, frame = start(env)
    check(what, True, frame is not None)
    if frame is None:
        process.kill()
        return None, None, None
    return process, frame, Window(frame)


def ended(process, timeout=15):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        return "still running"


def list_busy():
    frame = frame_named(TITLE)
    table = find(frame, "tree table") if frame is not None else None
    return table is not None and has_state(table, pyatspi.STATE_BUSY)


def search_done(count_before):
    """Waits for one more request, then for the window to answer again and
    its list to be done with the search, which runs off the GUI thread."""
    wait_for(lambda: len(requests()) > count_before, timeout=20)
    wait_for(lambda: frame_named(TITLE) is not None, timeout=20)
    wait_for(lambda: not list_busy(), timeout=30)
    time.sleep(0.3)


def type_account(text):
    xdotool("key", "ctrl+a")
    if text.isascii():
        xdotool("type", "--delay", 40, text)
        return
    # xdotool types a character outside the keymap through a key it remaps
    # for the moment, and loses one now and then: such text is pasted.
    subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode())
    time.sleep(0.2)
    xdotool("key", "ctrl+v")
    time.sleep(0.3)


# ---- the runs

def ordinary_run(scratch):
    gio_log = os.path.join(scratch, "gio.log")
    data, config = gio_handler_dirs(os.path.join(scratch, "gio"), gio_log)
    open(os.environ["QZ_XDG_LOG"], "w").close()
    process, frame, win = start_window(program_env(data, config), "the window comes up")
    if frame is None:
        return
    check("title", TITLE, frame.name)

    # The controls by their names, at the form's places in the client area.
    client = find(frame, "filler", "GtkFixed")
    cx, cy, cw, ch = extents(client)
    check("client area", (639, 448), (cw, ch))
    hints = run("xprop", "-id", win.xid, "WM_NORMAL_HINTS").stdout.decode()
    sizes = re.findall(r"(minimum|maximum) size: (\d+) by (\d+)", hints)
    check("fixed size: the least and the largest size are one",
          True, len(sizes) == 2 and sizes[0][1:] == sizes[1][1:])
    named = {
        "label": (find(frame, "label", "QQ账号："), (8, 8, 48, 24)),
        "account box": (find(frame, "text", "QQ账号："), (56, 8, 120, 22)),
        "search button": (find(frame, "push button", "搜索模块地址"), (184, 8, 116, 23)),
        "result list": (find(frame, "tree table", "FLASH地址"), (2, 40, 634, 72)),
        "preview frame": (find(frame, "filler", "效果展示"), (3, 114, 633, 312)),
    }
    for what, (node, (fx, fy, fw, fh)) in named.items():
        check("%s is there with its name" % what, True, node is not None)
        if node is None:
            continue
        x, y, w, h = extents(node)
        x, y = x - cx, y - cy
        # Readers get the content box: inside the form's rectangle, at most
        # its border and padding in from each edge.
        inside = fx <= x <= fx + 6 and fy <= y <= fy + 6 and x + w <= fx + fw + 8 and y + h <= fy + fh
        check("%s at the form's place" % what, True, inside)
    # The frame, then the view inside it, both named by the frame's title.
    titled = [n for n in walk(frame) if n.getRoleName() == "filler" and n.name == "效果展示"]
    preview = titled[1] if len(titled) == 2 else None
    check("preview view named by its frame", True, preview is not None)
    if preview is not None:
        x, y, w, h = extents(preview)
        check("preview view at 9,128, 620 x 293", (9, 128, 620, 293), (x - cx, y - cy, w, h))
        check("preview view insensitive", False, has_state(preview, pyatspi.STATE_SENSITIVE))
    titles = [n.name for n in walk(win.table()) if n.getRoleName() == "label"][:2]
    check("column titles", ["序列", "FLASH地址"], titles)
    check("hint rows at start", HINT_ROWS, win.rows())
    check("focus on the search button at start", "search", win.focused())
    check("home page opened once before the window was shown", [HOME_PAGE], wait_for(lambda: lines_of(gio_log), 5))
    time.sleep(0.5)
    screenshot("linux_before_search.png")

    # The skin: the caption's gradient and the face as skin 5 paints them.
    shot = os.path.join(ARTIFACTS, "linux_before_search.png")
    caption = pixel(shot, win.left + 300, win.top + 3)
    face = pixel(shot, win.left + cx + 400, win.top + cy + 20)
    check("caption in skin 5's green", True, caption[1] > caption[0] + 40 and caption[1] > caption[2])
    check("face in skin 5's pale green", True, all(abs(a - b) <= 12 for a, b in zip(face, (0xdc, 0xef, 0xe4))))

    expected = cli_rows_of_page(b"608317")
    check("qzflash-cli finds three rows in the page", 3, len(expected))

    # Search by a click on the button.
    before = len(requests())
    win.click(find(frame, "push button", "搜索模块地址"))
    search_done(before)
    check("rows after a click on the search button", expected, win.rows())
    check("request bytes of a search",
          query_line(b"608317") + b"\r\nHost: r.qzone.qq.com\r\n"
          b"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\nAccept: */*\r\n\r\n",
          requests()[-1] if requests() else None)
    time.sleep(0.3)
    screenshot("linux_after_search.png")

    # Space on the focused button searches again; Enter on it does nothing.
    check("the click left the focus on the button", "search", win.focused())
    before = len(requests())
    xdotool("key", "space")
    search_done(before)
    check("Space on the button searches", before + 1, len(requests()))
    check("rows after Space", expected, win.rows())
    before = len(requests())
    xdotool("key", "Return")
    time.sleep(1)
    check("Enter on the button does nothing", before, len(requests()))

    # A click in the account box empties it: Enter then asks for no account.
    win.click(find(frame, "text"))
    time.sleep(0.3)
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    check("a click in the account box empties it", query_line(b""), request_lines()[-1])
    xdotool("type", "--delay", 40, "608317")
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    check("rows after Enter", expected, win.rows())
    before = len(requests())
    xdotool("key", "KP_Enter")
    search_done(before)
    check("keypad Enter again searches the same account", query_line(b"608317"), request_lines()[-1])

    # The window loses the input focus and gets it back: the account box has
    # the focus again, and empties itself.
    root = run("xwininfo", "-root").stdout.decode().split("Window id: ")[1].split()[0]
    xdotool("windowfocus", root)
    time.sleep(0.5)
    xdotool("windowfocus", win.xid)
    time.sleep(0.5)
    check("the account box keeps the focus on re-activation", "account", win.focused())
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    check("re-activation empties the account box", query_line(b""), request_lines()[-1])
    xdotool("type", "--delay", 40, "608317")

    # Typed text goes out as GBK; a character GBK lacks as %XX of its UTF-8.
    type_account("测\U0001F600")
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    check("account sent as GBK bytes", query_line(b"\xb2\xe2%F0%9F%98%80"), request_lines()[-1])

    # The tab cycle with real keys; arriving in the account box empties it.
    for key, where in (("Tab", "search"), ("Tab", "list"), ("Tab", "account"), ("shift+Tab", "list"),
                       ("shift+Tab", "search"), ("shift+Tab", "account")):
        xdotool("key", key)
        time.sleep(0.2)
        check("%s reaches the %s" % (key, where), where, win.focused())
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    check("arriving by Tab empties the account box", query_line(b""), request_lines()[-1])

    # Back to the ordinary page for the actions.
    type_account("608317")
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    check("rows for the actions", expected, win.rows())

    # The menu: a right press on row 2 opens it 3 pixels right of and below
    # the pointer; the row under the press becomes the one it acts on.
    x, y = win.centre(win.row_label(1))
    windows = x_windows()
    xdotool("mousemove", x, y, "click", 3)
    menu = wait_for(lambda: new_windows(windows), timeout=5)
    check("a right press on a row opens one menu", 1, len(menu))
    if menu:
        mx, my, _, _ = list(menu.values())[0]
        check("the menu's top-left corner at the pointer plus 3", (x + 3, y + 3), (mx, my))
    items = [n.name for app in pyatspi.Registry.getDesktop(0) if app for n in walk(app)
             if n.getRoleName() == "menu item"]
    check("menu items", ["查看效果", "复制地址", "保存模块…", "全部保存…"], items)
    # The first item has the focus; the copy runs a modal box, so keys choose.
    xdotool("key", "Down", "Return")
    box = wait_for(lambda: frame_named("信息："), timeout=10)
    check("copy confirmation captioned 信息：", True, box is not None)
    if box is not None:
        check("copy confirmation says", True, find(box, "label", "复制成功!") is not None)
        check("clipboard holds row 2's address as UTF-8", "http://qzflash.example/flash/模块.swf", clipboard())
        ok = find(box, "push button")
        if ok is not None:
            act(ok)
        check("the confirmation goes when dismissed", True, wait_for(lambda: frame_named("信息：") is None, 5))

    # No menu over the column titles.
    windows = x_windows()
    win.click(find(win.table(), "label", "FLASH地址"), button=3)
    time.sleep(1)
    check("a right press on the titles opens nothing", {}, new_windows(windows))
    before = len(requests())
    win.click(find(win.table(), "label", "FLASH地址"), repeat=2)
    time.sleep(1.5)
    check("a double-click on the titles previews nothing", before, len(requests()))

    # An empty list: the menu still opens; copying nothing leaves the
    # clipboard alone and shows no box.
    win.click(find(frame, "text"))
    type_account("empty")
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    check("no rows for an empty page", [], win.rows())
    x, y = win.centre(win.table())
    windows = x_windows()
    xdotool("mousemove", x, y + 15, "click", 3)
    check("a right press on an empty list opens the menu", 1, len(wait_for(lambda: new_windows(windows), 5)))
    time.sleep(0.3)
    xdotool("key", "Down", "Return")
    time.sleep(1)
    check("copying nothing shows no box", None, frame_named("信息："))
    check("copying nothing leaves the clipboard", "http://qzflash.example/flash/模块.swf", clipboard())

    # Esc from the account box ends the run.
    win.click(find(frame, "text"))
    xdotool("key", "Escape")
    check("exit code of an ordinary run", 0, ended(process))
    time.sleep(0.5)
    check("home page opened twice through GIO's handler", [HOME_PAGE, HOME_PAGE], lines_of(gio_log))
    check("xdg-open not needed when GIO has a handler", [], lines_of(os.environ["QZ_XDG_LOG"]))


PREVIEW_LINES = {
    "not web": "无法预览：这一行不是 http 或 https 地址",
    "404": "无法取得模块：服务器回答 HTTP 404 Not Found；网页存档也没有：网页存档没有它的副本",
    "text": "这不是 Flash 动画：文件不以 FWS、CWS 或 ZWS 开头",
}


def window_for(scratch, name, what):
    """Starts the program for one run, with a GIO handler of its own, and
    waits for the focus on the search button: (process, frame, Window), or
    Nones when the window does not come up."""
    data, config = gio_handler_dirs(os.path.join(scratch, "gio-" + name), os.path.join(scratch, "gio-%s.log" % name))
    process, frame, win = start_window(program_env(data, config), what)
    if frame is not None:
        wait_for(lambda: win.focused() == "search", timeout=10)
    return process, frame, win


def preview_view(frame):
    """The view inside the frame, both named by the frame's title."""
    return [n for n in walk(frame) if n.getRoleName() == "filler" and n.name == "效果展示"][1]


def preview_run(scratch):
    process, frame, win = window_for(scratch, "preview", "the window comes up for the previews")
    if frame is None:
        return
    view = preview_view(frame)
    vx, vy, vw, vh = extents(view)
    view_box = (win.left + vx, win.top + vy, vw, vh)

    def state():
        return view.description

    def shown_after(action, expected, timeout=20):
        """Runs the action and waits for the view to say `expected`: what it
        says once it has moved on from what it said before. Clicks closer
        together than the double-click time would count as one series."""
        time.sleep(0.5)
        before = state()
        if before == expected:
            # The same again: it goes through "正在载入" (or blank) first.
            action()
            wait_for(lambda: state() != expected, timeout=2, step=0.02)
        else:
            action()
        return wait_for(lambda: state() == expected, timeout=timeout) == True and state()

    # Rows by index (0 for the first), scrolled into view first.
    def double_click(row):
        return lambda: win.click(win.go_to_row(row + 1), repeat=2)

    def by_menu(row):
        def act_():
            x, y = win.centre(win.go_to_row(row + 1))
            xdotool("mousemove", x, y, "click", 3)
            time.sleep(0.6)
            xdotool("key", "Return")
        return act_

    def shot(name):
        screenshot(name)
        return colour_counts(os.path.join(ARTIFACTS, name), view_box)

    # Before a search: the hint row with text is no address; the empty ones leave it blank.
    hint = lambda row: lambda: win.click(win.row_label(row), repeat=2)  # noqa: E731
    check("hint row 2 previewed: its line", PREVIEW_LINES["not web"], shown_after(hint(1), PREVIEW_LINES["not web"]))
    check("hint row 1 previewed: blank", "", shown_after(hint(0), ""))

    win.click(find(frame, "text"))
    type_account("preview")
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    expected = cli_rows_of_page(b"preview")
    check("the preview page's rows", expected[:len(win.rows())], win.rows())

    def fetched(path):
        return sum(1 for line in request_lines() if line == b"GET " + path + b" HTTP/1.1")

    # Movies: a double-click, then the menu; each plays in the view with its colours.
    movies = [
        (0, double_click(0), b"/movies/fws-2040c0-cc0000.swf", (0x20, 0x40, 0xc0), (0xcc, 0, 0)),
        (1, by_menu(1), b"/movies/%C4%A3%BF%E9/cws-20a040-f0d000.swf", (0x20, 0xa0, 0x40), (0xf0, 0xd0, 0)),
        (2, by_menu(2), b"/movies/zws-a02060-00c0c0.swf", (0xa0, 0x20, 0x60), (0, 0xc0, 0xc0)),
    ]
    for row, action, path, background, shape in movies:
        what = "row %d (%s)" % (row + 1, path.decode())
        check("%s plays" % what, "正在播放", shown_after(action, "正在播放"))
        time.sleep(0.5)
        counts = shot("linux_preview_row%d.png" % (row + 1))
        # The movie fills 403 x 293 of the 620 x 293 view: its shape a quarter.
        check("%s: its shape's colour in the view (over 25,000 pixels)" % what, True, near(counts, shape) > 25000)
        check("%s: its background (over 80,000 pixels)" % what, True, near(counts, background) > 80000)
        check("%s: white beside it (over 55,000 pixels)" % what, True, near(counts, (255, 255, 255), 8) > 55000)
        check("%s fetched once, GBK as %%XX" % what, 1, fetched(path))
    check("row 3 again by the menu plays", "正在播放", shown_after(by_menu(2), "正在播放"))
    check("row 3 twice: two requests", 2, fetched(b"/movies/zws-a02060-00c0c0.swf"))

    # What cannot play says so in the view, and the next movie plays again.
    check("404: its line", PREVIEW_LINES["404"], shown_after(by_menu(3), PREVIEW_LINES["404"]))
    counts = shot("linux_preview_404.png")
    check("404: the old movie is gone from the view", 0, near(counts, (0, 0xc0, 0xc0)))
    check("text file: its line", PREVIEW_LINES["text"], shown_after(double_click(4), PREVIEW_LINES["text"]))
    check("a movie after the lines plays", "正在播放", shown_after(double_click(0), "正在播放"))

    # A slow module (ten seconds): the window searches meanwhile, and the
    # movie plays after. The account is typed first, so that the search is a
    # click away while the module is on its way.
    win.click(find(frame, "text"))
    type_account("608317")
    check("the slow module is on its way", "正在载入", shown_after(double_click(5), "正在载入", 5))
    before = len(requests())
    win.click(find(frame, "push button", "搜索模块地址"))
    search_done(before)
    check("a search while the slow module loads lists its rows", cli_rows_of_page(b"608317"), win.rows())
    check("... while the view still waits for the slow module", "正在载入", state())
    check("the slow module plays once it has come", "正在播放", wait_for(lambda: state() == "正在播放", 20) and state())

    # The empty list: nothing selected, the view goes blank.
    win.click(find(frame, "text"))
    type_account("empty")
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    x, y = win.centre(win.table())
    check("a double-click on the empty list: blank", "",
          shown_after(lambda: xdotool("mousemove", x, y + 15, "click", "--repeat", 2, "--delay", 80, 1), ""))
    time.sleep(0.5)
    counts = shot("linux_preview_blank.png")
    check("a blank view is white", vw * vh, near(counts, (255, 255, 255), 8))

    xdotool("key", "Escape")
    check("exit code after the previews", 0, ended(process))


def device_text_run(scratch):
    """Modules whose words are device text: each family's Chinese line and
    Latin line drawn in the view, on the screen."""
    process, frame, win = window_for(scratch, "text", "the window comes up for device text")
    if frame is None:
        return
    view = preview_view(frame)
    vx, vy, vw, vh = extents(view)
    win.click(find(frame, "text"))
    type_account("devicetext")
    before = len(requests())
    xdotool("key", "Return")
    search_done(before)
    rows = cli_rows_of_page(b"devicetext")
    check("the device text page's rows", rows, win.rows())
    # The 550 x 400 stage is shown 403 x 293 in the middle of the view, its
    # 36 px words some 26 px high: the Chinese line is the top 30 px.
    left = win.left + vx + (vw - 403) // 2
    chinese_line = (left, win.top + vy, 403, 30)
    latin_line = (left, win.top + vy + 30, 403, 40)
    for row, address in enumerate(rows):
        name = "linux_text_row%d.png" % (row + 1)
        what = "row %d (%s)" % (row + 1, address[1])
        time.sleep(0.5)
        win.click(win.go_to_row(row + 1), repeat=2)
        check("%s plays" % what, True, wait_for(lambda: view.description == "正在播放", timeout=20))
        yellow = (0xff, 0xff, 0x00)

        def words():
            """The words' pixels on each line; the first frame may take a moment to reach the screen."""
            time.sleep(0.5)
            screenshot(name)
            path = os.path.join(ARTIFACTS, name)
            return near(colour_counts(path, chinese_line), yellow, 60), near(colour_counts(path, latin_line), yellow, 60)
        counted = []
        wait_for(lambda: counted.append(words()) or min(counted[-1]) > 150, timeout=10, step=0)
        chinese, latin = counted[-1]
        print("%s: %d pixels of the words' colour on the Chinese line, %d on the Latin one" % (what, chinese, latin))
        check("%s: its Chinese words drawn (over 150 pixels)" % what, True, chinese > 150)
        check("%s: its Latin words drawn (over 150 pixels)" % what, True, latin > 150)
    xdotool("key", "Escape")
    check("exit code after device text", 0, ended(process))


SAVE_ITEMS = ["查看效果", "复制地址", "保存模块…", "全部保存…"]


def as_sent(address):
    """An address (bytes) as it goes on the request line: bytes past ASCII as %XX."""
    return "".join(chr(b) if b < 0x80 else "%%%02X" % b for b in address)


def warcio_records(path):
    """warcio's reading of a WARC (tests/cli/warc_check.mjs, warcio from the
    build's npm folder): its records and the problems it found."""
    warcio = os.path.join(os.path.dirname(os.path.abspath(PROGRAM)), "npm", "node_modules", "warcio")
    check_script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli", "warc_check.mjs")
    p = run("node", check_script, warcio, path, "--json")
    try:
        found = json.loads(p.stdout)
        return found.get("records", []), found.get("problems", [])
    except ValueError:
        return [], [p.stderr.decode("utf-8", "replace")[-500:] or "warcio read nothing"]
QUERY = "http://r.qzone.qq.com/cgi-bin/custom/output_custom_window.cgi?uin=%s&type=html&t=0.7202088427527454&fupdate=1&g_tk=6839"


def menu_items():
    """The open menu's items: (name, can be chosen)."""
    return [(n.name, has_state(n, pyatspi.STATE_SENSITIVE)) for app in pyatspi.Registry.getDesktop(0) if app
            for n in walk(app) if n.getRoleName() == "menu item"]


def window_named(name):
    """A top-level window of any role: GTK's file chooser is a "filler"."""
    for app in pyatspi.Registry.getDesktop(0):
        for child in app if app is not None else []:
            if child is not None and child.name == name:
                return child
    return None


def digest(data):
    return hashlib.sha256(data).hexdigest()[:16] if data is not None else None


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def label_text(node):
    return " ".join(n.name for n in walk(node) if n.getRoleName() == "label")


def files_below(folder):
    out = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                out[os.path.relpath(path, folder)] = f.read()
    return out


def module_requests():
    return [r for r in request_lines() if r.startswith(b"GET /modules/") or r.startswith(b"GET /movies/")]


def save_run(scratch):
    """The menu's two save items: greyed where there is nothing to save, a
    module through the file chooser answered by keys, every row into a folder
    with the manifest (as qzflash-cli save writes it), a second run that
    fetches nothing, cancel, a read-only folder, the window closed mid-save."""
    data, config = gio_handler_dirs(os.path.join(scratch, "gio-save"), os.path.join(scratch, "gio-save.log"))
    # A folder the program sees read-only, through a mount of its own: no
    # permission bits, which root would pass through.
    read_only = os.path.join(scratch, "read-only")
    os.makedirs(read_only)
    process = subprocess.Popen(["unshare", "-m", "sh", "-c",
                                'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$2"', "sh",
                                read_only, PROGRAM], env=program_env(data, config))
    frame = wait_for(lambda: frame_named(TITLE), timeout=30)
    check("the window comes up for the saves", True, frame is not None)
    if frame is None:
        process.kill()
        return
    win = Window(frame)
    wait_for(lambda: win.focused() == "search", timeout=10)

    def line():
        bar = find(frame, "progress bar", "保存进度")
        return bar.description if bar is not None else None

    def line_after(prefix, timeout=30):
        return wait_for(lambda: (line() or "").startswith(prefix), timeout) and line()

    def open_menu(label):
        x, y = win.centre(label)
        windows = x_windows()
        xdotool("mousemove", x, y, "click", 3)
        wait_for(lambda: new_windows(windows), timeout=5)
        wait_for(lambda: len(menu_items()) == 4, timeout=5)
        time.sleep(0.3)
        return menu_items()

    def close_menu():
        # Not Esc: the window takes Esc before its menu does, and closes.
        win.click(find(frame, "label", "QQ账号："))
        wait_for(lambda: not menu_items(), timeout=5)

    def search(account):
        win.click(find(frame, "text"))
        type_account(account)
        before = len(requests())
        xdotool("key", "Return")
        search_done(before)

    def chooser(title, path=None, folder=False):
        """Waits for the chooser and answers it with keys: the path typed
        (Ctrl+L first for a folder), Enter; Esc without a path. Gives what
        the chooser offered as the name."""
        dialog = wait_for(lambda: window_named(title), timeout=10)
        check("the chooser %s comes up" % title, True, dialog is not None)
        if dialog is None:
            return None
        time.sleep(0.8)
        offered = [text_of(n) for n in walk(dialog) if n.getRoleName() == "text" and has_state(n, pyatspi.STATE_FOCUSED)]
        if path is None:
            xdotool("key", "Escape")
        else:
            xdotool("key", "ctrl+l" if folder else "ctrl+a")
            time.sleep(0.3)
            if folder:
                xdotool("key", "ctrl+a")
            xdotool("type", "--delay", 20, path)
            time.sleep(0.3)
            xdotool("key", "Return")
        check("the chooser %s goes once answered" % title, True, wait_for(lambda: window_named(title) is None, 10))
        return offered[0] if offered else None

    def save_module(row, path):
        open_menu(win.go_to_row(row))
        xdotool("key", "Down", "Down", "Return")
        return chooser("保存模块", path)

    def save_all(folder):
        open_menu(win.go_to_row(1))
        xdotool("key", "Down", "Down", "Down", "Return")
        chooser("全部保存", folder, folder=True)

    def failure_box(shot=None):
        box = wait_for(lambda: frame_named("保存失败"), timeout=20)
        check("a failure box comes up", True, box is not None)
        if box is None:
            return ""
        if shot:
            time.sleep(0.5)
            screenshot(shot)
        # The box may still be laid out while it is read: AT-SPI then loses
        # an object under the reader, which reads it again.
        said, ok = "", None
        for _ in range(10):
            try:
                said, ok = label_text(box), find(box, "push button")
                break
            except GLib.GError:
                time.sleep(0.3)
                box = frame_named("保存失败") or box
        if ok is not None:
            act(ok)
        wait_for(lambda: frame_named("保存失败") is None, timeout=5)
        return said

    # Nothing to save: the hint rows, and an empty list.
    check("hint rows: both save items greyed", list(zip(SAVE_ITEMS, [True, True, False, False])),
          open_menu(win.row_label(1)))
    screenshot("linux_save_menu_greyed.png")
    close_menu()
    search("empty")
    x, y = win.centre(win.table())
    windows = x_windows()
    xdotool("mousemove", x, y + 15, "click", 3)
    wait_for(lambda: len(menu_items()) == 4, timeout=5)
    time.sleep(0.3)
    check("an empty list: both save items greyed", list(zip(SAVE_ITEMS, [True, True, False, False])), menu_items())
    close_menu()

    search("modulesok")
    rows = win.rows()
    check("the modules' rows", 3, min(len(rows), 3))

    # One module: its save name offered, the file written whole, nothing beside it.
    single = os.path.join(scratch, "single")
    os.makedirs(single)
    check("a row of a search: both save items", list(zip(SAVE_ITEMS, [True] * 4)), open_menu(win.row_label(0)))
    screenshot("linux_save_menu.png")
    xdotool("key", "Down", "Down", "Return")
    offered = chooser("保存模块", os.path.join(single, "one.swf"))
    check("the save name offered", "one.swf", offered)
    check("saving one module ends saying so", "已保存 one.swf", line_after("已保存", 20))
    check("the module's bytes, and nothing beside them",
          {"one.swf": digest(standin.module_body(b"/modules/ok/one.swf"))},
          {k: digest(v) for k, v in files_below(single).items()})

    # A GBK name is offered as UTF-8; Esc leaves everything as it was.
    check("a GBK address's name offered as UTF-8", "模块.swf", save_module(4, None))
    time.sleep(0.5)
    check("a dismissed chooser saves nothing", ["one.swf"], sorted(files_below(single)))

    # Every row into a folder, with the manifest, as qzflash-cli save writes them.
    every = os.path.join(scratch, "every")
    os.makedirs(every)
    before = len(module_requests())
    save_all(every)
    check("全部保存 ends with every module saved", "已保存 9/9 个模块", line_after("已保存", 60))
    saved = files_below(every)
    manifest = json.loads(saved.get("qzflash-manifest.json", b"{}"))
    entries = manifest.get("modules", {})
    for path in standin.MODULES_OK:
        e = entries.get((standin.MODULE_HOST + path).hex(), {})
        check("全部保存: %r byte for byte" % path, digest(standin.module_body(path)), digest(saved.get(e.get("file", "?"))))
        check("全部保存: %r's account and page" % path, (["modulesok"], [QUERY % "modulesok"]),
              (e.get("accounts"), e.get("pages")))
    check("全部保存: the modules, the manifest and the WARC, no part file", len(standin.MODULES_OK) + 2, len(saved))
    records, problems = warcio_records(os.path.join(every, "qzflash.warc.gz"))
    check("全部保存's WARC: warcio reads it, its digests recomputed and matching", [], problems)
    answered = [r.get("uri") for r in records if r.get("type") == "response"]
    check("全部保存's WARC: the page's answer first, then one for each module fetched",
          [QUERY % "modulesok"] + sorted(as_sent(standin.MODULE_HOST + p) for p in standin.MODULES_OK),
          answered[:1] + sorted(set(answered[1:])))
    warc_before = saved.get("qzflash.warc.gz")
    check("全部保存 fetched each module once, the flaky one twice", len(standin.MODULES_OK) + 1,
          len(module_requests()) - before)
    cli_out = os.path.join(scratch, "cli-every")
    run(CLI, "save", "--quiet", "--out", cli_out, "modulesok")
    cli_manifest = json.load(open(os.path.join(cli_out, "qzflash-manifest.json")))
    same = lambda m: {k: (e.get("file"), e.get("sha256")) for k, e in m.get("modules", {}).items()}  # noqa: E731
    check("全部保存 names and keeps the files as qzflash-cli save does", same(cli_manifest), same(manifest))

    # A second run into the same folder fetches nothing.
    before = len(module_requests())
    save_all(every)
    check("a second run: every module already there", "已保存 9/9 个模块（9 个原已存在）",
          line_after("已保存", 30))
    check("a second run fetches nothing", 0, len(module_requests()) - before)
    check("a second run adds nothing to the WARC", True, files_below(every).get("qzflash.warc.gz") == warc_before)

    # Rows of an archived page, their host gone: each module from its capture
    # nearest the page's date (2008-03-05, not 2005 or 2012), as the preview
    # plays it; the WARC holds the page's capture, not the live page.
    search("9000001")
    check("the archived page's rows for the saves", ARCHIVED_ROWS, win.rows())
    archived = os.path.join(scratch, "archived")
    os.makedirs(archived)
    save_all(archived)
    check("全部保存 of archived rows: each from the archive", "已保存 2/2 个模块", line_after("已保存", 60))
    saved = files_below(archived)
    entries = json.loads(saved.get("qzflash-manifest.json", b"{}")).get("modules", {})
    page_capture = "https://web.archive.org/web/20080301000000id_/" + ARCHIVED_PAGE
    for path in ARCHIVED_PATHS:
        e = entries.get(("http://gone.qzflash.example" + path).encode().hex(), {})
        check("全部保存 of archived rows: %s, its capture's bytes" % path, digest(standin.module_body(path.encode())),
              digest(saved.get(e.get("file", "?"))))
        check("... its page the capture, its source the archive's capture of 2008-03-05",
              ([page_capture], "archive", "20080305000000"),
              (e.get("pages"), e.get("source", {}).get("from"), e.get("source", {}).get("timestamp")))
    records, problems = warcio_records(os.path.join(archived, "qzflash.warc.gz"))
    check("... its WARC: warcio reads it, its digests recomputed and matching", [], problems)
    kinds = [(r.get("type"), r.get("uri"), r.get("date")) for r in records]
    check("... the page's capture first, with its date, then where it came from",
          [("response", ARCHIVED_PAGE, "2008-03-01T00:00:00Z"), ("metadata", ARCHIVED_PAGE, "2008-03-01T00:00:00Z")],
          kinds[1:3])
    check("... then each module's capture", [("response", "http://gone.qzflash.example" + p, "2008-03-05T00:00:00Z")
                                              for p in ARCHIVED_PATHS], sorted(k for k in kinds[3:] if k[0] == "response"))
    single_archived = os.path.join(scratch, "single-archived")
    os.makedirs(single_archived)
    save_module(1, os.path.join(single_archived, "one.swf"))
    check("保存模块 of a gone module: its capture's bytes", digest(standin.module_body(ARCHIVED_PATHS[0].encode())),
          wait_for(lambda: line() == "已保存 one.swf", 30) and digest(files_below(single_archived).get("one.swf")))

    # Cancel part-way: the slow module never gets a file, no part is left.
    # First, the search takes back the place the finished save's line had.
    search("preview")
    check("a search after a save: the save's line gives its place to the search's note", None, line())
    cancelled = os.path.join(scratch, "cancelled")
    os.makedirs(cancelled)
    save_all(cancelled)
    running = wait_for(lambda: re.match(r"正在保存 [1-9]\d*/10 个模块", line() or ""), timeout=20)
    check("the progress shows in the window", True, bool(running))
    screenshot("linux_save_progress.png")
    client = find(frame, "filler", "GtkFixed")
    check("the window keeps its size while the progress shows", (639, 448), extents(client)[2:] if client else None)
    # The GUI thread is free meanwhile: a search lists its rows while the save runs.
    search("608317")
    check("a search while the save runs lists its rows", cli_rows_of_page(b"608317"), win.rows())
    check("... and the save still runs", True, (line() or "").startswith("正在保存"))
    cancel = find(frame, "push button", "取消")
    check("a cancel button while it runs", True, cancel is not None)
    if cancel is not None:
        win.click(cancel)
    check("cancelled: the line says so", True, bool(line_after("已取消：", 10)))
    left = files_below(cancelled)
    check("cancelled: no part file is left", [], [n for n in left if "~" in n])
    check("cancelled: the slow module has no file", [], [n for n in left if "slow" in n])
    check("cancelled: the manifest holds what was done", True, "qzflash-manifest.json" in left)

    # A folder that cannot be written, even by root: each item says why in a box.
    search("modulesok")
    save_module(1, os.path.join(read_only, "one.swf"))
    said = failure_box()
    check("saving a module into a read-only folder: the box says why", True,
          "无法保存 one.swf" in said and "只读文件系统" in said)
    check("... and the line that nothing was saved", "没有保存 one.swf", line())
    save_all(read_only)
    said = failure_box("linux_save_failed.png")
    check("全部保存 into a read-only folder: the box says why", True,
          "9 个模块没有保存" in said and "只读文件系统" in said and "无法写入 qzflash-manifest.json" in said)
    check("... in the window's language", (True, False), ("无法建立" in said, "cannot" in said))
    check("... and nothing is there", {}, files_below(read_only))

    # The window closed while a save runs: it stops, leaves no part file, ends 0.
    search("preview")
    closing = os.path.join(scratch, "closing")
    os.makedirs(closing)
    save_all(closing)
    wait_for(lambda: re.match(r"正在保存 [1-9]", line() or ""), timeout=20)
    xdotool("key", "Escape")
    check("exit code when closed during a save", 0, ended(process, timeout=10))
    check("closed during a save: no part file is left", [], [n for n in files_below(closing) if "~" in n])
    check("closed during a save: the manifest of what was done is written", True,
          "qzflash-manifest.json" in files_below(closing))


def matrix_run(scratch):
    data, config = gio_handler_dirs(os.path.join(scratch, "gio-matrix"), os.path.join(scratch, "gio-matrix.log"))
    process, frame, win = start_window(program_env(data, config), "the window comes up for the matrix")
    if frame is None:
        return
    wait_for(lambda: win.focused() == "search", timeout=10)
    win.click(find(frame, "text"))
    for account in ("608317", "page", "404", "500", "noclen", "shortlen", "longlen", "reset", "zeroinside",
                    "zerofirst", "slow", "empty", "nobody", "big8"):
        expected = cli_search_rows(account)
        type_account(account)
        before = len(requests())
        xdotool("key", "Return")
        search_done(before)
        got = win.rows()
        # The view makes rows only for what it shows: the first ones.
        check("matrix %s: rows as qzflash-cli search lists them" % account,
              expected[:len(got)] if got else expected, got)
    xdotool("key", "Escape")
    check("exit code after the matrix", 0, ended(process))


def xdg_open_run(scratch):
    open(os.environ["QZ_XDG_LOG"], "w").close()
    empty = os.path.join(scratch, "no-handler")
    os.makedirs(os.path.join(empty, "data"))
    os.makedirs(os.path.join(empty, "config"))
    # The system's shared data without its applications: a browser installed
    # here (Chromium, say) would be GIO's handler for http.
    shared = os.path.join(empty, "share")
    os.makedirs(shared)
    for name in os.listdir("/usr/share"):
        if name != "applications":
            os.symlink(os.path.join("/usr/share", name), os.path.join(shared, name))
    env = program_env(os.path.join(empty, "data"), os.path.join(empty, "config"))
    env["XDG_DATA_DIRS"] = os.path.join(empty, "data") + ":" + shared
    process, frame = start(env)
    check("the window comes up without a GIO handler", True, frame is not None)
    if frame is not None:
        win = Window(frame)
        wait_for(lambda: win.focused() == "search", timeout=10)
    xdotool("key", "Escape")
    check("exit code without a GIO handler", 0, ended(process))
    wait_for(lambda: len(lines_of(os.environ["QZ_XDG_LOG"])) >= 2, timeout=5)
    check("home page opened twice through xdg-open", [HOME_PAGE, HOME_PAGE], lines_of(os.environ["QZ_XDG_LOG"]))


def fatal_run(scratch):
    gio_log = os.path.join(scratch, "gio-fatal.log")
    data, config = gio_handler_dirs(os.path.join(scratch, "gio-fatal"), gio_log)
    open(os.environ["QZ_XDG_LOG"], "w").close()
    library = next((line.split("=>")[1].strip() for line in run("/sbin/ldconfig", "-p").stdout.decode().splitlines()
                    if "libwebkitgtk-6.0.so.4 " in line), None)
    check("WebKitGTK's library found", True, library is not None)
    if library is None:
        return
    # A mount namespace of its own: the library reads as an empty file there.
    process = subprocess.Popen(["unshare", "-m", "sh", "-c", 'mount --bind /dev/null "$1" && exec "$2"', "sh",
                                os.path.realpath(library), PROGRAM], env=program_env(data, config))
    box = wait_for(lambda: frame_named("错误"), timeout=30)
    check("fatal report's dialog titled 错误", True, box is not None)
    if box is not None:
        text = " ".join(n.name for n in walk(box) if n.getRoleName() == "label")
        check("fatal report's text", True, "运行时出错!" in text and "错误信息：载入启动窗口失败" in text)
        check("no main window on the fatal path", None, frame_named(TITLE))
        ok = find(box, "push button")
        if ok is not None:
            act(ok)
    check("exit code after the fatal report", 255, ended(process))
    time.sleep(0.5)
    check("home page not opened on the fatal path", [], lines_of(gio_log) + lines_of(os.environ["QZ_XDG_LOG"]))


ARCHIVED_PAGE = "http://r.qzone.qq.com/cgi-bin/custom/output_custom_window.cgi?uin=9000001&type=html&t=0.2"
ARCHIVED_PATHS = ["/modules/archived/one.swf", "/modules/archived/two-cws.swf"]
ARCHIVED_ROWS = [("1", "http://gone.qzflash.example/modules/archived/one.swf"),
                 ("2", "http://gone.qzflash.example/modules/archived/two-cws.swf")]
ARCHIVE_NOTES = {
    "searching": "正在搜索…",
    "asking": "实时页面没有模块，正在查询网页存档…",
    "archived": "以下地址来自网页存档 2008-03-01 的副本",
    "none": "网页存档也没有可用的副本：网页存档没有这个账号页面的副本",
    "busy": "网页存档回答 429，1 秒后再问…",
    "preview": "正在播放：原地址已无法取得，播放的是网页存档 2008-03-05 的副本",
}


def archive_requests():
    return lines_of(os.environ["QZ_ARCHIVE_LOG"])


def archived_run(scratch):
    process, frame, win = window_for(scratch, "archived", "the window comes up for the archive")
    if frame is None:
        return

    fx, fy, _, _ = extents(frame)
    # The note right of the search button, on the form's first row, and the
    # list: found once, then read, so that a look takes a moment.
    notes = [n for n in walk(frame) if n.getRoleName() == "label" and n.name != TITLE
             and extents(n)[0] - fx > 300 and extents(n)[1] - fy < 45]
    check("the note is there, empty before a search", [""], [n.name.replace("GtkLabel", "") for n in notes])
    table = win.table()

    def note():
        # An empty label is named by its class.
        return notes[0].name.replace("GtkLabel", "") if notes else None

    def list_busy():  # noqa: F811 (the list of this run's window, found once)
        return has_state(table, pyatspi.STATE_BUSY)

    def search(account):
        win.click(find(frame, "text"))
        type_account(account)
        xdotool("key", "Return")

    # The live page of 9000001 is a 404: the archive's 2008 capture lists its rows.
    asked_before = len(archive_requests())
    search("9000001")
    seen = set()
    answered = []
    deadline = time.monotonic() + 30
    busy = set()
    while time.monotonic() < deadline and note() != ARCHIVE_NOTES["archived"]:
        seen.add(note())
        busy.add(list_busy())
        # The window answers a reader while the archive is asked.
        t = time.monotonic()
        answered.append(frame_named(TITLE) is not None and time.monotonic() - t < 1)
        time.sleep(0.05)
    check("the note says the archive is being asked", True, ARCHIVE_NOTES["asking"] in seen)
    check("the window answers while it searches", True, bool(answered) and all(answered))
    check("the list tells readers it is busy meanwhile", True, True in busy)
    check("the note names the archived copy's date", ARCHIVE_NOTES["archived"], note())
    time.sleep(0.3)
    check("the archived page's rows", ARCHIVED_ROWS, win.rows())
    check("... and then that it is not", False, list_busy())
    asked = archive_requests()[asked_before:]
    check("the archive was asked for the account's captures, then the captures newest first",
          [True, "20090101000000", "20080301000000"],
          [bool(asked) and "/cdx/search/cdx?url=" in asked[0] and "uin%3D9000001" in asked[0]] +
          [re.search(r"/web/(\d{14})id_/", line).group(1) for line in asked[1:] if "/web/" in line])
    check("every request names the program", True, bool(asked) and all("qzflash/" in line for line in asked))
    screenshot("linux_archived_rows.png")

    # A new search ends the one under way: its rows never come.
    search("9000001")
    wait_for(lambda: note() == ARCHIVE_NOTES["asking"], timeout=10, step=0.05)
    screenshot("linux_archive_working.png")
    before = len(requests())
    search("608317")
    search_done(before)
    wait_for(lambda: note() == "", timeout=10)
    time.sleep(3.5)
    check("a new search ends the archived one: its own rows", cli_rows_of_page(b"608317"), win.rows())
    check("... and no note", "", note())

    # A number the archive holds nothing for.
    search("9000002")
    check("an archive with nothing says so", ARCHIVE_NOTES["none"],
          wait_for(lambda: note() == ARCHIVE_NOTES["none"], timeout=15) and note())
    check("... and the list stays empty", [], win.rows())

    # A busy archive (its list answers 429 once, asking for 1 s): the wait is
    # told while it lasts, then the search goes on to its end.
    search("9000003")
    seen = set()
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and note() != ARCHIVE_NOTES["none"]:
        said = note()
        if said == ARCHIVE_NOTES["busy"] and said not in seen:
            screenshot("linux_archive_wait.png")
        seen.add(said)
        time.sleep(0.05)
    check("a busy archive's wait is told in the note", True, ARCHIVE_NOTES["busy"] in seen)
    check("... and then the search goes on to its end", ARCHIVE_NOTES["none"], note())

    # The archived rows' module host is gone: row 1 plays its capture nearest the page's date.
    search("9000001")
    wait_for(lambda: note() == ARCHIVE_NOTES["archived"], timeout=20)
    view = preview_view(frame)
    time.sleep(0.5)
    win.click(win.go_to_row(1), repeat=2)
    check("a gone module plays its archived copy, and the view says so", ARCHIVE_NOTES["preview"],
          wait_for(lambda: view.description == ARCHIVE_NOTES["preview"], timeout=30) and view.description)
    time.sleep(0.8)
    screenshot("linux_preview_archived.png")
    vx, vy, vw, vh = extents(view)
    counts = colour_counts(os.path.join(ARTIFACTS, "linux_preview_archived.png"), (win.left + vx, win.top + vy, vw, vh))
    path = b"/modules/archived/one.swf"
    seed = sum(path) % 251
    check("the archived movie's background fills most of the view", True,
          near(counts, (seed, 255 - seed, len(path) % 256), 8) > 40000)
    check("the line below it (over 10,000 pixels of its grey)", True, near(counts, (0xf2, 0xf2, 0xf2), 3) > 10000)
    capture_asked = [line for line in archive_requests() if "/web/" in line and "archived/one.swf" in line]
    check("the module's capture nearest the page's date", True,
          bool(capture_asked) and "/web/20080305000000id_/" in capture_asked[-1])

    xdotool("key", "Escape")
    check("exit code after the archive", 0, ended(process))


def own_session():
    """Runs this script again under a session bus of its own. The bus, and the
    accessibility bus it starts, keep their sockets in XDG_RUNTIME_DIR (else
    in ~/.cache, where two runs side by side would take each other's)."""
    if os.environ.get("QZ_E2E_SESSION") == "1":
        return
    runtime = tempfile.mkdtemp(prefix="qz-e2e-runtime.")
    os.environ.update({"QZ_E2E_SESSION": "1", "XDG_RUNTIME_DIR": runtime,
                       "XDG_CACHE_HOME": os.path.join(runtime, "cache")})
    status = subprocess.call(["dbus-run-session", "--", sys.executable] + sys.argv)
    shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(status)


def main():
    own_session()
    os.makedirs(ARTIFACTS, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="qz-e2e.")
    runs = [ordinary_run, preview_run, device_text_run, save_run, matrix_run, archived_run, xdg_open_run, fatal_run]
    # QZ_E2E_ONLY=preview_run (say) runs that one alone, while working on it.
    only = os.environ.get("QZ_E2E_ONLY")
    try:
        for each in runs:
            if not only or each.__name__ == only:
                each(scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
