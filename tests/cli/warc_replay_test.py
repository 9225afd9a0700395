#!/usr/bin/env python3
"""A WARC from qzflash-cli save --warc replayed by ReplayWeb.page (npm,
pinned) in headless Chromium, inside the sandbox (tools/sandbox/run
--linux): the account's page comes up from the WARC with its two modules
(one sent chunked) played by Ruffle, each module's background colour seen
on the screenshot.

    warc_replay_test.py NODE CHROMIUM NODE_MODULES ARTIFACTS PROG...

The screenshot is kept as ARTIFACTS/warc-replay.png.
"""

import gzip
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools", "standin"))
sys.path.insert(0, os.path.join(here, "..", "common"))
import standin  # noqa: E402
from checking import check, finish  # noqa: E402
from screen_colours import colour_counts, near  # noqa: E402

node, chromium, node_modules, artifacts = sys.argv[1:5]
cli = sys.argv[5:]
MODULES = [b"/modules/chunked.swf", b"/modules/ok/one.swf"]
SECONDS = 60


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


with tempfile.TemporaryDirectory() as tmp:
    site = os.path.join(tmp, "site")
    os.makedirs(site)
    p = subprocess.run(cli + ["save", "--quiet", "--rate", "0", "--out", os.path.join(tmp, "out"),
                              "--warc", os.path.join(site, "run.warc.gz"), "chunked"], capture_output=True, timeout=120)
    check("save --warc of the page with a chunked module", 0, p.returncode)

    # ReplayWeb.page's own files, and Ruffle where its service worker looks
    # for it (ruffle/, and static/proxy/ruffle/ that a replayed page asks for).
    rwp = os.path.join(node_modules, "replaywebpage")
    for name in ("index.html", "ui.js", "sw.js"):
        shutil.copy(os.path.join(rwp, name), site)
    ruffle = os.path.join(node_modules, "@ruffle-rs", "ruffle")
    shutil.copytree(ruffle, os.path.join(site, "ruffle"))
    shutil.copytree(ruffle, os.path.join(site, "static", "proxy", "ruffle"))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             lambda *a: Quiet(*a, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    page = "http://r.qzone.qq.com/cgi-bin/custom/output_custom_window.cgi?uin=chunked"
    # The page's whole address, as the WARC has it.
    with open(os.path.join(site, "run.warc.gz"), "rb") as f:
        text = gzip.decompress(f.read()).decode("latin-1")
    at = text.find("WARC-Target-URI: " + page)
    page = text[at + len("WARC-Target-URI: "):text.find("\r\n", at)] if at >= 0 else page
    address = "http://127.0.0.1:%d/?source=%%2Frun.warc.gz#view=replay&url=%s" % (
        server.server_address[1], urllib.parse.quote(page, safe=""))

    shot = os.path.join(tmp, "replay.png")
    shooter = subprocess.Popen([node, "--experimental-websocket", os.path.join(here, "replay_shot.mjs"), chromium,
                                address, shot, str(SECONDS)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Each module is 200 x 150 px at the page's top left; its background
    # fills the three quarters its shape leaves.
    wanted = [standin.module_background(m) for m in MODULES]
    seen = [0, 0]
    deadline = time.monotonic() + SECONDS + 10
    while time.monotonic() < deadline and shooter.poll() is None:
        time.sleep(2)
        if os.path.exists(shot):
            counts = colour_counts(shot, (0, 80, 900, 300))
            seen = [near(counts, rgb, 8) for rgb in wanted]
            if all(n > 10000 for n in seen):
                break
    # SIGTERM, so that it ends Chromium and removes its profile.
    shooter.terminate()
    try:
        shooter.wait(30)
    except subprocess.TimeoutExpired:
        shooter.kill()
        shooter.wait()
    server.shutdown()
    os.makedirs(artifacts, exist_ok=True)
    if os.path.exists(shot):
        shutil.copy(shot, os.path.join(artifacts, "warc-replay.png"))
    for m, rgb, n in zip(MODULES, wanted, seen):
        check("replayed from the WARC: %s plays, its background #%02X%02X%02X seen (%d px)" % (
            m.decode(), rgb[0], rgb[1], rgb[2], n), True, n > 10000)

sys.exit(finish())
