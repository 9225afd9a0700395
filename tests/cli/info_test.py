#!/usr/bin/env python3
"""qzflash-cli info on movies from tools/swfgen of each signature, and on
broken files: the printed lines (header, ActionScript machine, sizes, SHA-256,
warnings), the JSON document, the exit code.

    info_test.py QZFLASH_CLI [--no-lzma]
"""

import hashlib
import json
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools", "swfgen"))
import swfgen  # noqa: E402

cli = sys.argv[1:-1] if sys.argv[-1] == "--no-lzma" else sys.argv[1:]
lzma_ok = sys.argv[-1] != "--no-lzma"
failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append("%s: %s" % (name, detail))


def run(*args):
    p = subprocess.run(cli + list(args), capture_output=True)
    return p.returncode, p.stdout.decode("utf-8", "replace").replace("\r\n", "\n"), \
        p.stderr.decode("utf-8", "replace").replace("\r\n", "\n")


with tempfile.TemporaryDirectory() as tmp:
    def write(name, data):
        path = os.path.join(tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    # (name, options, the header's line, the ActionScript line, extra bytes
    # after the movie, the warnings)
    good = [
        ("fws.swf", dict(signature="FWS", version=8, width=640, height=480, rate=30, frames=2,
                         background=(0x11, 0x22, 0x33)),
         "FWS version 8, declared %d bytes, file %d bytes, stage 640 x 480 px, 30 fps, 2 frames, background #112233",
         "AVM1 (no FileAttributes)", b"", []),
        ("cws.swf", dict(signature="CWS", version=10, width=550, height=400, rate=12.5, frames=1,
                         background=(0xFF, 0xFF, 0xFF), file_attributes=True),
         "CWS version 10, declared %d bytes, file %d bytes, stage 550 x 400 px, 12.5 fps, 1 frame, background #FFFFFF",
         "AVM1 (FileAttributes: none)", b"", []),
        ("zws.swf", dict(signature="ZWS", version=13, width=100, height=75, rate=24, frames=5, background=None,
                         file_attributes=0x09),
         "ZWS version 13, declared %d bytes, file %d bytes, stage 100 x 75 px, 24 fps, 5 frames",
         "AVM2 (FileAttributes: ActionScript3, UseNetwork)", b"", []),
        ("as3.swf", dict(signature="CWS", version=9, file_attributes=0x08),
         "CWS version 9, declared %d bytes, file %d bytes, stage 550 x 400 px, 24 fps, 1 frame, background #336699",
         "AVM2 (FileAttributes: ActionScript3)", b"", []),
        ("old-zlib.swf", dict(signature="CWS", version=5, width=0),
         "CWS version 5, declared %d bytes, file %d bytes, stage 0 x 400 px, 24 fps, 1 frame, background #336699",
         "AVM1 (no FileAttributes)", b"",
         ["zlib compression (CWS) in a version 5 movie: players read it from version 6 on",
          "the stage has no size: 0 x 400 px"]),
        ("old-lzma.swf", dict(signature="ZWS", version=12),
         "ZWS version 12, declared %d bytes, file %d bytes, stage 550 x 400 px, 24 fps, 1 frame, background #336699",
         "AVM1 (no FileAttributes)", b"",
         ["LZMA compression (ZWS) in a version 12 movie: players read it from version 13 on"]),
        ("longer.swf", dict(signature="FWS", version=10),
         "FWS version 10, declared %d bytes, file %d bytes, stage 550 x 400 px, 24 fps, 1 frame, background #336699",
         "AVM1 (no FileAttributes)", b"tail", ["it declares %(declared)d bytes, where it has %(file)d"]),
    ]
    for name, options, line, machine, extra, warnings in good:
        data = swfgen.movie(**options) + extra
        path = write(name, data)
        declared = int.from_bytes(data[4:8], "little")
        sha = hashlib.sha256(data).hexdigest()
        uncompressed = declared if name != "longer.swf" else len(data)
        warnings = [w % dict(declared=declared, file=len(data)) for w in warnings]
        rc, out, err = run("info", path)
        if options["signature"] == "ZWS" and not lzma_ok:
            check(name, rc == 1 and "LZMA" in err and out == "", (rc, out, err))
            continue
        expected = "%s: %s\n" % (path, line % (declared, len(data)))
        expected += "  ActionScript: %s\n" % machine
        expected += "  size: %d bytes in the file, %d uncompressed\n" % (len(data), uncompressed)
        expected += "  SHA-256: %s\n" % sha
        expected += "".join("  warning: %s\n" % w for w in warnings)
        check(name, rc == 0 and out == expected, (rc, out, expected, err))
        rc, out, err = run("info", "--json", path)
        item = json.loads(out)["modules"][0]
        header = item["header"]
        check(name + " json", rc == 0 and header["signature"] == options["signature"]
              and header["width"] == options.get("width", 550) and header["frame_count"] == options.get("frames", 1)
              and header["declared_length"] == declared and header["file_length"] == len(data)
              and header["avm"] == machine[:4] and item["sha256"] == sha
              and item["compressed_length"] == len(data) and item["uncompressed_length"] == uncompressed
              and item["warnings"] == warnings, out)
        attributes = options.get("file_attributes")
        if attributes is None:
            check(name + " json attributes", header["file_attributes"] is None, out)
        else:
            flags = 0 if attributes is True else attributes
            check(name + " json attributes", header["file_attributes"]["value"] == flags
                  and header["file_attributes"]["flags"] == machine[machine.find(": ") + 2:-1].split(", ")
                  if flags else header["file_attributes"]["flags"] == [], out)

    # A zlib body cut after the header: the header still reads, with a warning
    # and the length inflated so far.
    cut = swfgen.movie("CWS", size=4000)[:-100]
    path = write("cws-cut-late.swf", cut)
    rc, out, err = run("info", "--json", path)
    item = json.loads(out)["modules"][0]
    check("cws cut late", rc == 0 and len(item["warnings"]) == 1
          and "the zlib data ends before its end of stream" in item["warnings"][0]
          and item["uncompressed_length"] < item["header"]["declared_length"], out)

    fws = swfgen.movie("FWS")
    cws = swfgen.movie("CWS")
    broken = [
        ("text.txt", b"<html>not a movie</html>", "not a Flash movie"),
        ("empty.swf", b"", "not a Flash movie"),
        ("cut.swf", fws[:-3], "truncated"),
        ("preamble.swf", fws[:5], "truncated"),
        ("cws-cut.swf", cws[:10], "truncated"),
    ]
    for name, data, reason in broken:
        path = write(name, data)
        rc, out, err = run("info", path)
        lines = err.strip("\n").split("\n")
        check(name, rc == 1 and out == "" and len(lines) == 1 and reason in lines[0] and path in lines[0],
              (rc, out, err))

    # One bad file among good ones: the good ones still print, the exit code is 1.
    rc, out, err = run("info", "--json", os.path.join(tmp, "fws.swf"), os.path.join(tmp, "text.txt"))
    doc = json.loads(out)
    check("mixed", rc == 1 and "header" in doc["modules"][0] and "failure" in doc["modules"][1], out)
    rc, out, err = run("info")
    check("no operand", rc == 2, (rc, err))

for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
