#!/usr/bin/env python3
"""qzflash-cli save --warc against the stand-in service and archive, inside
the sandbox (tools/sandbox/run --linux): every record read back by warcio
(tests/cli/warc_check.mjs) with its digests recomputed, the bytes of each
fetch as the stand-in sent them, a run that fetches nothing, a second run
appending, runs killed by SIGINT and by SIGKILL and the runs after them,
modules and a page from the archive, and a file that is no WARC left alone.

    warc_test.py NODE WARCIO_DIR ARTIFACTS PROG...

The listing of the first run's WARC is kept in ARTIFACTS/warc-records.txt,
the WARC itself beside it, and that of the archive's run in
warc-archive-records.txt.
"""

import base64
import fcntl
import gzip
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools", "standin"))
sys.path.insert(0, os.path.join(here, "..", "common"))
import archive  # noqa: E402
import standin  # noqa: E402
from checking import check, finish  # noqa: E402

node, warcio, artifacts = sys.argv[1:4]
cli = sys.argv[4:]
CHECK = os.path.join(here, "warc_check.mjs")
FAST = ["--rate", "0", "--retries", "1", "--stall-timeout", "2", "--max-size", "1M", "--quiet"]
HOST = standin.MODULE_HOST.decode()


def save(*args):
    p = subprocess.run(cli + ["save"] + list(args), capture_output=True, timeout=240)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def warcio_read(path, text=False):
    """warcio's reading of the file: (exit status, {records, problems}) or the listing."""
    p = subprocess.run([node, CHECK, warcio, path] + ([] if text else ["--json"]), capture_output=True, timeout=120)
    if text:
        return p.returncode, p.stdout.decode()
    try:
        return p.returncode, json.loads(p.stdout)
    except ValueError:
        return p.returncode, {"records": [], "problems": [p.stderr.decode("utf-8", "replace")[-2000:]]}


def members(path):
    """Each gzip member inflated on its own: one whole record each."""
    data = open(path, "rb").read()
    out = []
    while data:
        d = zlib.decompressobj(16 + zlib.MAX_WBITS)
        out.append(d.decompress(data))
        if not d.eof:
            out.append(None)
            break
        data = d.unused_data
    return out


def sha1_b32(data):
    return "sha1:" + base64.b32encode(hashlib.sha1(data).digest()).decode()


def by_uri(records, kind):
    found = {}
    for r in records:
        if r["type"] == kind:
            found.setdefault(r["uri"], []).append(r)
    return found


with tempfile.TemporaryDirectory() as tmp:
    # ---- one run over every kind of module answer
    warc = os.path.join(tmp, "run.warc.gz")
    out = os.path.join(tmp, "out")
    rc, _, err = save("--out", out, "--warc", warc, *FAST, "modules", "chunked")
    check("a run with failures exits 1", 1, rc)
    status, doc = warcio_read(warc)
    records = doc["records"]
    check("warcio reads every record; block and payload digests recomputed match", (0, []), (status, doc["problems"]))
    check("one gzip member per record", len(records), len([m for m in members(warc) if m is not None]))
    check("every member is one whole record", True,
          all(m is not None and m.startswith(b"WARC/1.1\r\n") and m.count(b"\r\nWARC-Type: ") == 1 for m in members(warc)))
    check("the first record is the warcinfo", "warcinfo", records[0]["type"] if records else None)
    info = members(warc)[0].decode("utf-8", "replace")
    check("the warcinfo names the software, the format and the command", True,
          "software: qzflash-cli/1.0.0\r\n" in info and "format: WARC File Format 1.1\r\n" in info
          and "command: qzflash-cli save --out " in info and " modules chunked\r\n" in info)
    check("the warcinfo names the file", True, "WARC-Filename: run.warc.gz\r\n" in info)

    requests, responses = by_uri(records, "request"), by_uri(records, "response")
    ids = {r["id"]: r for r in records}
    pairs_ok = all(r["concurrent_to"] in ids and ids[r["concurrent_to"]]["type"] == "request"
                   and ids[r["concurrent_to"]]["uri"] == r["uri"] for rs in responses.values() for r in rs)
    check("each response follows its request, linked by WARC-Concurrent-To", True, pairs_ok)
    fields_ok = all(r["date"] and r["ip"] == "127.0.0.1" and r["block_digest"].startswith("sha1:")
                    and r["payload_digest"].startswith("sha1:")
                    for rs in list(requests.values()) + list(responses.values()) for r in rs)
    check("requests and responses carry a date, the IP address and both digests", True, fields_ok)

    page = "http://r.qzone.qq.com/cgi-bin/custom/output_custom_window.cgi?uin=modules"
    page_response = [r for u, rs in responses.items() if u.startswith(page) for r in rs]
    check("the page the modules came from is there, request and response", (1, 1, 200, "text/html"),
          (len([u for u in requests if u.startswith(page)]), len(page_response),
           page_response[0]["status"] if page_response else None,
           page_response[0]["http_content_type"] if page_response else None))
    check("the page's record comes before its modules'", True,
          bool(page_response) and records.index(page_response[0]) < min(
              records.index(r) for u, rs in responses.items() if "/modules/" in u for r in rs))

    for path in standin.MODULES_OK:
        got = [r for u, rs in responses.items() if urllib.parse.unquote_to_bytes(u) == standin.MODULE_HOST + path
               for r in rs]
        body = standin.module_body(path)
        # The last response is the one kept (a retried module has more).
        check("module %s: a response, its payload the stand-in's bytes, a Flash movie" % path.decode("latin-1"),
              (True, hashlib.sha1(body).hexdigest(), sha1_b32(body), "application/x-shockwave-flash", ""),
              (len(got) == (2 if b"flaky" in path else 1),) + ((got[-1]["content_sha1"], got[-1]["payload_digest"],
                                                               got[-1]["payload_type"], got[-1]["truncated"])
                                                              if got else (None,) * 4))
    flaky = responses.get(HOST + "/modules/flaky.swf", [])
    check("a retried module: each attempt its own pair", [500, 200], [r["status"] for r in flaky])
    check("a 404 is recorded as it came, no Flash type", [(404, "")],
          [(r["status"], r["payload_type"]) for r in responses.get(HOST + "/modules/404.swf", [])])
    for name, why in (("big", "length"), ("bignolen", "length"), ("stall", "time"), ("reset", "disconnect"),
                      ("wronglen", "disconnect")):
        rs = responses.get(HOST + "/modules/%s.swf" % name, [])
        check("a body cut off (%s) carries WARC-Truncated: %s" % (name, why), True,
              bool(rs) and all(r["truncated"] == why for r in rs))
    chunked = responses.get(HOST + "/modules/chunked.swf", [])
    body = standin.module_body(b"/modules/chunked.swf")
    check("a chunked body is kept as received, dechunked by warcio to the module's bytes", (True, hashlib.sha1(body).hexdigest()),
          (bool(chunked) and "Transfer-Encoding: chunked" in chunked[0]["http_head"]
           and chunked[0]["payload_digest"] != sha1_b32(body), chunked[0]["content_sha1"] if chunked else None))
    saved = os.path.join(out, "qzflash.example", "modules", "chunked.swf")
    check("the chunked module's file holds the dechunked bytes", body, open(saved, "rb").read() if os.path.exists(saved) else None)

    os.makedirs(artifacts, exist_ok=True)
    shutil.copy(warc, os.path.join(artifacts, "warc-run.warc.gz"))
    status, listing = warcio_read(warc, text=True)
    with open(os.path.join(artifacts, "warc-records.txt"), "w") as f:
        f.write("$ node tests/cli/warc_check.mjs .../warcio warc-run.warc.gz\n" + listing)
    print(listing)

    # ---- a run that fetches nothing adds nothing; one that does appends
    before = open(warc, "rb").read()
    rc, _, err = save("--out", out, "--warc", warc, *FAST, "modulesok")
    check("a run that fetches nothing new adds no record", (0, True), (rc, open(warc, "rb").read() == before))
    fresh = os.path.join(tmp, "fresh.warc.gz")
    rc, _, err = save("--out", out, "--warc", fresh, *FAST, "modulesok")
    check("a run that fetches nothing into a new WARC leaves no file", (0, False), (rc, os.path.exists(fresh)))
    rc, _, err = save("--out", os.path.join(tmp, "other"), "--warc", warc, *FAST, "chunked")
    status, doc = warcio_read(warc)
    added = doc["records"][len(records):]
    # warcinfo, the page, the chunked module and the other one: a pair each.
    check("a second run appends its own warcinfo and records", (0, 0, [], "warcinfo", 7),
          (rc, status, doc["problems"], added[0]["type"] if added else None, len(added)))

    # ---- killed runs: an interrupt between records leaves a whole file; a
    # kill inside one is cut back by the next run, which then adds its own
    for sig in (signal.SIGINT, signal.SIGKILL):
        killed = os.path.join(tmp, "killed-%d.warc.gz" % sig)
        folder = os.path.join(tmp, "killed-%d" % sig)
        p = subprocess.Popen(cli + ["save", "--out", folder, "--warc", killed, "--quiet", "--jobs", "4", "--rate", "20",
                                    "bench"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(400):
            time.sleep(0.05)
            if os.path.exists(killed) and os.path.getsize(killed) > 300000:
                break
        p.send_signal(sig)
        rc = p.wait(timeout=60)
        size = os.path.getsize(killed)
        torn = members(killed)[-1] is None
        if sig == signal.SIGINT:
            status, doc = warcio_read(killed)
            check("SIGINT: exit 130, the WARC ends at a whole record that warcio reads",
                  (130, False, 0, []), (rc, torn, status, doc["problems"]))
        rc, _, err = save("--out", os.path.join(tmp, "after-%d" % sig), "--warc", killed, *FAST, "chunked")
        status, doc = warcio_read(killed)
        check("signal %d: the next run mends and appends (torn: %s)" % (sig, torn),
              (0, 0, [], torn), (rc, status, doc["problems"], "torn last record" in err))
        check("signal %d: the run was stopped part-way (%d bytes)" % (sig, size), True,
              0 < len([r for r in doc["records"] if "/bench/" in r["uri"] and r["type"] == "response"]) < 200)
    # A kill inside a record, made sure of: half a record after whole ones.
    mended = os.path.join(tmp, "mended.warc.gz")
    shutil.copy(warc, mended)
    whole = os.path.getsize(mended)
    first = open(warc, "rb").read()
    d = zlib.decompressobj(16 + zlib.MAX_WBITS)
    d.decompress(first)
    half = (len(first) - len(d.unused_data)) // 2
    with open(mended, "ab") as f:
        f.write(first[:half])
    rc, _, err = save("--out", os.path.join(tmp, "mended"), "--warc", mended, *FAST, "chunked")
    status, doc = warcio_read(mended)
    check("a torn record is cut away, said once, and the run appends after the whole ones",
          (0, 0, [], True, True), (rc, status, doc["problems"], "torn last record (%d bytes) cut away" % half in err,
                                   open(mended, "rb").read()[:whole] == open(warc, "rb").read()[:whole]))

    # ---- a file that is no WARC is left as it is, and nothing is fetched
    notes = os.path.join(tmp, "notes.txt")
    with open(notes, "wb") as f:
        f.write(b"my notes\n")
    rc, _, err = save("--out", os.path.join(tmp, "notes"), "--warc", notes, *FAST, "chunked")
    check("a file that is no WARC: status 1, one line, the file untouched, nothing saved",
          (1, 1, b"my notes\n", False), (rc, len(err.splitlines()), open(notes, "rb").read(),
                                        os.path.exists(os.path.join(tmp, "notes", "qzflash.example"))))
    rc, _, err = save("--warc")
    check("--warc without a file is a usage error", 2, rc)

    # ---- a WARC another run is adding to is left to it, and nothing is fetched
    with open(mended, "rb") as held:
        fcntl.flock(held, fcntl.LOCK_EX)
        before = open(mended, "rb").read()
        rc, _, err = save("--out", os.path.join(tmp, "held"), "--warc", mended, *FAST, "chunked")
    check("a WARC another run is adding to: status 1, one line saying so, the file untouched, nothing saved",
          (1, 1, True, True, False), (rc, len(err.splitlines()), "another run is adding to it" in err,
                                      open(mended, "rb").read() == before,
                                      os.path.exists(os.path.join(tmp, "held", "qzflash.example"))))

    # ---- the archive: the page and the modules as captures, with metadata
    arch = os.path.join(tmp, "archive.warc.gz")
    rc, _, err = save("--quiet", "--archive", "--archive-rate", "0", "--out", os.path.join(tmp, "arch"),
                      "--warc", arch, archive.ACCOUNT)
    status, doc = warcio_read(arch)
    check("save --archive: warcio reads it, digests match", (0, 0, []), (rc, status, doc["problems"]))
    _, listing = warcio_read(arch, text=True)
    with open(os.path.join(artifacts, "warc-archive-records.txt"), "w") as f:
        f.write("$ node tests/cli/warc_check.mjs .../warcio archive.warc.gz\n" + listing)
    responses = by_uri(doc["records"], "response")
    metadata = {r["refers_to"]: r for r in doc["records"] if r["type"] == "metadata"}
    for p in archive.ARCHIVED:
        rs = responses.get(archive.GONE + p, [])
        r = rs[-1] if rs else {}
        m = metadata.get(r.get("id"), {})
        check("archived module %s: a response of the capture's date and bytes, a metadata record naming the capture" % p,
              ("2008-03-05T00:00:00Z", hashlib.sha1(archive.module_bytes(p)).hexdigest(), "2008-03-05T00:00:00Z", True),
              (r.get("date"), r.get("content_sha1"), m.get("date"), bool(m)))
    archived_page = [r for u, rs in responses.items() if "uin=" + archive.ACCOUNT in u for r in rs
                     if r["date"] == "2008-03-01T00:00:00Z"]
    check("the archived page is there with its capture's date and a metadata record", (1, True),
          (len(archived_page), bool(archived_page) and archived_page[0]["id"] in metadata))

sys.exit(finish())
