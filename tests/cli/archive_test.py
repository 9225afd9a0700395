#!/usr/bin/env python3
"""qzflash-cli against the stand-in web archive (tools/standin/archive.py),
inside the sandbox (tools/sandbox/run --linux, or --shell with "wine PROG"
for the Windows build): captures, search and save falling back to the
archive, each fault with its one line and exit status, and a certificate of
an unknown CA refused.

    archive_test.py PROG...      (PROG may be several words: wine qzflash-cli.exe)
"""

import json
import os
import ssl
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools", "standin"))
sys.path.insert(0, os.path.join(here, "..", "common"))
import archive  # noqa: E402
from checking import check, finish  # noqa: E402

cli = sys.argv[1:]
GONE = archive.GONE
FAST = ["--archive-rate", "0"]


def run(*args):
    p = subprocess.run(cli + list(args), capture_output=True, timeout=240)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace").replace("\r", "")


def archive_log():
    """The stand-in archive's request lines so far."""
    with open(os.environ["QZ_ARCHIVE_LOG"]) as f:
        return f.read().splitlines()


def told_wait(line):
    """A line telling of a wait the archive asked for: the stand-in answers
    429 past 3 requests a second, which runs one after another may reach."""
    return line.startswith("qzflash-cli: https://web.archive.org: the archive answered 429; asking again in ")


def one_line(stderr, has):
    lines = [line for line in stderr.splitlines() if line and not told_wait(line)]
    return len(lines) == 1 and has in lines[0]


# ---- the stand-in's certificates
# Wine refuses a P-256 signature whose r or s is shorter than 32 bytes (one in
# about 128) as an unknown CA's, so the stand-in signs again until neither is.
def der(tag, body):
    return bytes([tag, len(body)]) + body


def with_signature(r, s):
    signature = der(0x30, der(0x02, r) + der(0x02, s))
    return ssl.DER_cert_to_PEM_cert(der(0x30, der(0x30, b"") + der(0x30, b"") + der(0x03, b"\0" + signature)))


for name, r, s, full in [("both 32 bytes", b"\x11" * 32, b"\x22" * 32, True),
                         ("r with its sign byte", b"\0\x99" + b"\x11" * 31, b"\x22" * 32, True),
                         ("r of 31 bytes", b"\x11" * 31, b"\x22" * 32, False),
                         ("s of 31 bytes", b"\x11" * 32, b"\x22" * 31, False)]:
    check("full-length signature: " + name, full, archive.full_length_signature(with_signature(r, s)))
for pem in ("ca.pem", "ca-server.pem", "unknown-ca.pem", "unknown-ca-server.pem"):
    with open(os.path.join(os.environ["QZ_SANDBOX_DIR"], "certs", pem)) as f:
        check("the sandbox's " + pem + " has a full-length signature", True, archive.full_length_signature(f.read()))

# ---- captures
rc, out, err = run("captures", archive.ACCOUNT)
check("captures of an account: its own three, not its neighbour's", (0, ["20070101000000", "20080301000000",
      "20090101000000"]), (rc, [line.split("\t")[0] for line in out.splitlines()]))
# The archive's index orders a query's parameters by name (the stand-in's
# too), so the account's page is asked as every capture of the service's
# address, filtered by its uin.
rc, out, err = run("captures", "--json", archive.ACCOUNT)
doc = json.loads(out) if rc == 0 else {}
check("captures of an account as JSON: the service's address, filtered",
      (0, "http://r.qzone.qq.com/cgi-bin/custom/output_custom_window.cgi", True,
       "original:.*[?&]uin=9000001(&.*)?", 3),
      (rc, doc.get("query"), doc.get("prefix"), doc.get("filter"), len(doc.get("captures", []))))
rc, out, err = run("captures", "--json", GONE + archive.ARCHIVED[0])
doc = json.loads(out) if rc == 0 else {}
check("captures of an address as JSON", (0, False, None, ["20050101000000", "20080305000000", "20120101000000"],
      "https://web.archive.org/web/20050101000000id_/" + GONE + archive.ARCHIVED[0]),
      (rc, doc.get("prefix"), doc.get("filter"), [c["timestamp"] for c in doc.get("captures", [])],
       doc.get("captures", [{}])[0].get("capture")))

# A wait the archive asks for is told, not sat through in silence.
rc, out, err = run("captures", GONE + "/faults/busylist.swf")
lines = [line for line in err.splitlines() if line]
check("captures through a 429: the list, and the wait told on a line of its own", (0, 1, True, True),
      (rc, len(out.splitlines()), "qzflash-cli: https://web.archive.org: the archive answered 429; asking again in 1 s"
       in lines, all(told_wait(line) for line in lines)))

# ---- each fault of the archive: one line, status 1
faults = [
    (["captures", GONE + "/faults/html.swf"], "HTML"),
    (["captures", GONE + "/faults/malformed.swf"], "not a JSON array"),
    (["captures", GONE + "/faults/empty.swf"], "empty"),
    (["captures", GONE + "/faults/huge.swf"], "longer than 8 MiB"),
    (["captures", "--archive", "https://web.archive.org:8443", archive.ACCOUNT], "certificate is not trusted"),
    (["captures", "--archive", "https://web.archive.org:4444", archive.ACCOUNT], "could not be reached"),
    (["search", "--archive=only", "608317"], "no capture of the account's page"),
    # The live error page names a module, but it is no page of the account.
    (["search", "--archive", "404"], "the live service answered 404, and https://web.archive.org: the archive "
     "holds no capture"),
]
for args, has in faults:
    rc, out, err = run(*args)
    got = (rc, one_line(err, has), out)
    check("fault: " + " ".join(args[1:]), (1, True, ""), got)
    if got != (1, True, ""):
        print("  its stderr: %r" % err)

for args in (["search", "--archive=sometimes", "1"], ["search", "--at", "2008", "1"],
             ["save", "--archive-rate", "fast", "1"], ["save", "--archive-rate", "1e-300", "1"],
             ["save", "--archive-timeout", "0", "1"], ["captures"]):
    rc, out, err = run(*args)
    check("usage: " + " ".join(args), 2, rc)

# ---- search
ROWS = "".join("%d\t%s%s\n" % (i + 1, GONE, p) for i, p in enumerate(archive.ARCHIVED))
rc, out, err = run("search", archive.ACCOUNT)
check("search without --archive: the live page's no rows", (0, ""), (rc, out))
rc, out, err = run("search", "--archive", archive.ACCOUNT)
check("search --archive: the newest capture that lists modules", (0, ROWS, True),
      (rc, out, one_line(err, "archived page of 2008-03-01T00:00:00Z")))
rc, out, err = run("search", "--archive", "--json", "--at", "20070601", archive.ACCOUNT)
doc = json.loads(out) if rc == 0 else {}
check("search --at: the capture nearest the date, said in --json",
      (0, "archive", "20070101000000", [GONE + p for p in archive.OLDER]),
      (rc, doc.get("page", {}).get("from"), doc.get("page", {}).get("timestamp"),
       [r["address"] for r in doc.get("rows", [])]))
rc, out, err = run("search", "--archive", "--json", "608317")
doc = json.loads(out) if rc == 0 else {}
check("search --archive of a live page with modules: live", (0, "live", 3),
      (rc, doc.get("page", {}).get("from"), len(doc.get("rows", []))))

# ---- save
with tempfile.TemporaryDirectory() as tmp:
    out_dir = os.path.join(tmp, "account")
    rc, out, err = run("save", "--quiet", "--archive", "--json", "--out", out_dir, archive.ACCOUNT)
    doc = json.loads(out) if rc == 0 else {"modules": [], "pages": []}
    got = {m["address"]: (m.get("source", {}).get("timestamp"), m.get("file")) for m in doc["modules"]}
    check("save --archive: the archived page's modules from their captures nearest its date",
          (0, {GONE + p: ("20080305000000", "gone.qzflash.example" + p) for p in archive.ARCHIVED}), (rc, got))
    check("save --archive: the page's source", ("archive", "20080301000000"),
          (doc["pages"][0].get("from") if doc["pages"] else None,
           doc["pages"][0].get("timestamp") if doc["pages"] else None))
    for p in archive.ARCHIVED:
        path = os.path.join(out_dir, "gone.qzflash.example" + p)
        check("saved bytes of " + p, archive.module_bytes(p),
              open(path, "rb").read() if os.path.exists(path) else None)
    with open(os.path.join(out_dir, "qzflash-manifest.json")) as f:
        manifest = json.load(f)
    check("the manifest says where the bytes came from",
          {"from": "archive", "timestamp": "20080305000000",
           "capture": "https://web.archive.org/web/20080305000000id_/" + GONE + archive.ARCHIVED[0]},
          next(m for m in manifest["modules"].values() if m["address"] == GONE + archive.ARCHIVED[0])["source"])

    # A page of live, gone and faulty modules: live first, the archive for
    # those whose host is gone, one line for each that fails.
    page = os.path.join(tmp, "page.html")
    # Wine's WinINet does not time a read out (the request's receive time-out
    # is set all the same), so qzflash-cli.exe would wait a stalled capture
    # out: the stall is checked with the libcurl build only.
    stalls = not any(word.endswith(".exe") for word in sys.argv[1:])
    listed = ["http://qzflash.example/modules/ok/one.swf", GONE + archive.ARCHIVED[0],
              "http://qzflash.example/modules/404.swf"] + [GONE + "/faults/%s.swf" % f for f in (
                  "redirect", "errorpage", "digest", "loop", "busy", "busylong", "unavailable") + (
                  ("slow",) if stalls else ())]
    with open(page, "wb") as f:
        f.write(b"".join(b'<embed src="%s" />\n' % a.encode() for a in listed))
    mixed = os.path.join(tmp, "mixed")
    rc, out, err = run("save", "--quiet", "--json", "--rate", "0", "--retries", "0", "--archive", "--at",
                       "20120601", "--archive-timeout", "2", "--out", mixed, "--page", page, *FAST)
    doc = json.loads(out) if out.startswith("{") else {"modules": []}
    results = {m["address"]: m for m in doc["modules"]}
    expected = {
        listed[0]: "live",
        listed[1]: "20120101000000",
        listed[2]: "no capture of it",
        GONE + "/faults/redirect.swf": "redirect (status 301) to http://elsewhere.example/x.swf",
        GONE + "/faults/errorpage.swf": "status 404",
        GONE + "/faults/digest.swf": "do not match its digest",
        GONE + "/faults/loop.swf": "loop",
        GONE + "/faults/busy.swf": "20080101000000",
        GONE + "/faults/busylong.swf": "3600 s",
        GONE + "/faults/unavailable.swf": "20080101000000",
    }
    if stalls:
        expected[GONE + "/faults/slow.swf"] = "the archive stalled: no byte came for 2 s"
    for address, want in expected.items():
        m = results.get(address, {})
        said = m.get("source", {}).get("from") if want == "live" else (
            m.get("source", {}).get("timestamp") if want.isdigit() else m.get("failure", ""))
        check("mixed save: " + address, True, said is not None and want in said)
    error_lines = [line for line in err.splitlines() if line]
    failing = 7 if stalls else 6
    check("mixed save: status 1, one line for each of the %d failed modules" % failing, (1, failing),
          (rc, len(error_lines)))
    left = sorted(os.path.relpath(os.path.join(r, n), mixed) for r, _, ns in os.walk(mixed) for n in ns)
    check("mixed save: nothing under a final name but the saved modules and the manifest",
          sorted(["qzflash.example/modules/ok/one.swf", "gone.qzflash.example/modules/archived/one.swf",
                  "gone.qzflash.example/faults/busy.swf", "gone.qzflash.example/faults/unavailable.swf",
                  "qzflash-manifest.json"]), left)

# ---- pace: the Internet Archive's capture search takes 24 requests a minute.
# Three modules in three folders, each with a list of its own, at the
# default pace: the lists go at least 2.5 s apart (a little less where the
# connections took longer to open), whatever else goes between them.
asked_before = len(archive_log())
with tempfile.TemporaryDirectory() as tmp:
    page = os.path.join(tmp, "page.html")
    with open(page, "wb") as f:
        f.write(b"".join(b'<embed src="%s/paced/%s/m.swf" />\n' % (GONE.encode(), d) for d in (b"a", b"b", b"c")))
    rc, out, err = run("save", "--quiet", "--archive=only", "--out", os.path.join(tmp, "out"), "--page", page)
    lists = [float(line.rsplit(" ", 1)[1]) for line in archive_log()[asked_before:] if "/cdx/search/cdx?" in line]
    gaps = [round(b - a, 1) for a, b in zip(lists, lists[1:])]
    check("capture lists at the default pace: three, 2.5 s apart", (3, True),
          (len(lists), all(gap >= 2.3 for gap in gaps) or gaps))

log = archive_log()
check("every request names the program and its version", True,
      bool(log) and all("qzflash/1.0.0 " in line for line in log))
sys.exit(finish())
