#!/usr/bin/env python3
"""The project's stand-in of a Wayback-compatible web archive, over HTTPS.

Inside tools/sandbox/run it answers as web.archive.org on 127.0.0.1:443 with
a certificate from a test CA it makes at start (openssl, in --certs): the
sandbox mounts that CA alone over the system's CA bundle. On --untrusted-port
it answers the same with a certificate from a second CA nobody trusts.

Address forms, as the Internet Archive's and pywb's:
    /cdx/search/cdx?url=U[&matchType=prefix][&filter=[!]FIELD:REGEX]&output=json&fl=F,..&limit=N
        the captures of U (of every address beginning with U with prefix)
        whose FIELD matches REGEX whole (does not, with !), as a JSON array
        whose first row names the fields F. As an archive's index keys them,
        addresses compare with their query's parameters in order of name: a
        prefix that ends inside a query finds only what sorts after it.
    /web/TIMESTAMP id_/ORIGINAL  (no space)
        the capture's original bytes with Memento-Datetime and
        Link: <ORIGINAL>; rel="original"; a timestamp that names no capture
        exactly redirects (302) to the closest capture's own address

Its holdings (CAPTURES below): account pages, modules under
http://gone.qzflash.example/ (a host that does not resolve in the sandbox),
and the faults, each by its original address:
    faults/redirect.swf   listed as 200, the capture is a 301 to another address
    faults/errorpage.swf  listed as 200, its id_ answer is a 404 page
    faults/digest.swf     the list's digest is not that of the bytes
    faults/loop.swf       two timestamps that redirect to each other
    faults/busy.swf       429 with Retry-After: 1 once, then the bytes
    faults/busylong.swf   always 429 with Retry-After: 3600
    faults/unavailable.swf  503 with Retry-After: 1 once, then the bytes
    faults/busylist.swf   its own capture list: 429 with Retry-After: 1 once
and the account BUSY_ACCOUNT, whose page's list answers the same, then holds
nothing.
    faults/slow.swf       the head and a few bytes, then nothing for 5 s
    faults/html.swf       its capture list is an HTML page
    faults/malformed.swf  its capture list is cut-off JSON
    faults/empty.swf      its capture list is an empty answer
    faults/huge.swf       its capture list is 9 MiB of rows
With --rate-limit N (3 by default; 0 for none), the N+1st request within a
second gets 429 with Retry-After: 1.

Each request is appended to --log as a line: its method, path and User-Agent,
then the time it came (monotonic seconds).
"""

import argparse
import base64
import ctypes
import hashlib
import http.server
import json
import os
import re
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import standin  # noqa: E402

GONE = "http://gone.qzflash.example"
PAGE = "http://r.qzone.qq.com/cgi-bin/custom/output_custom_window.cgi?uin=%s&type=html&t=0.%d"
ACCOUNT = "9000001"      # three captures of its page: 2007, 2008 (lists ARCHIVED), 2009 (no modules)
NEIGHBOUR = "90000012"   # begins with ACCOUNT's digits
BENCH_ACCOUNT = "9000200"
BUSY_ACCOUNT = "9000003"
ARCHIVED = ["/modules/archived/one.swf", "/modules/archived/two-cws.swf"]
OLDER = ["/modules/archived/older.swf"]
BENCH = ["/bench/%d.swf" % i for i in range(200)]
FAULTS = ["redirect", "errorpage", "digest", "loop", "busy", "busylong", "unavailable", "busylist", "slow", "html",
          "malformed", "empty", "huge"]


def page_of(paths):
    rows = ['<embed src="%s%s" />\r\n' % (GONE, p) for p in paths]
    return ("<html><body>\r\n" + "".join(rows) + "</body></html>\r\n").encode()


def module_bytes(path, size=None):
    return standin.module_body(path.encode(), size)


# (original, timestamp) -> (status, body, extra headers); listed in this order.
CAPTURES = {}
DIGESTS = {}  # (original, timestamp) -> the SHA-1 a list gives, once asked


def capture(original, timestamp, body, status=200, headers=(), kind="application/x-shockwave-flash"):
    CAPTURES[(original, timestamp)] = (status, body, list(headers), kind)


def build_holdings():
    no_modules = b"<html><body>this space has no modules</body></html>"
    capture(PAGE % (ACCOUNT, 1), "20070101000000", page_of(OLDER), kind="text/html")
    capture(PAGE % (ACCOUNT, 2), "20080301000000", page_of(ARCHIVED), kind="text/html")
    capture(PAGE % (ACCOUNT, 3), "20090101000000", no_modules, kind="text/html")
    capture(PAGE % (NEIGHBOUR, 1), "20100101000000", page_of(["/modules/archived/neighbour.swf"]), kind="text/html")
    capture(PAGE % (BENCH_ACCOUNT, 1), "20080101000000", page_of(BENCH), kind="text/html")
    for p in ARCHIVED + OLDER:
        # Two captures each: the one nearest the page's own date is taken.
        capture(GONE + p, "20050101000000", module_bytes(p + "#2005"))
        capture(GONE + p, "20080305000000", module_bytes(p))
        capture(GONE + p, "20120101000000", module_bytes(p + "#2012"))
    for p in BENCH:
        capture(GONE + p, "20080101000000", module_bytes(p, 256 << 10))
    f = GONE + "/faults/%s.swf"
    capture(f % "redirect", "20080101000000", b"", 301, [("Location", "http://elsewhere.example/x.swf")])
    capture(f % "errorpage", "20080101000000", b"<html>Not Found</html>", 404, kind="text/html")
    capture(f % "digest", "20080101000000", module_bytes("/faults/digest.swf"))
    capture(f % "loop", "20080101000000", b"")
    capture(f % "loop", "20080102000000", b"")
    for name in ("busy", "busylong", "unavailable", "busylist", "slow", "html", "malformed", "empty", "huge"):
        capture(f % name, "20080101000000", module_bytes("/faults/%s.swf" % name))


def digest_of(body):
    return base64.b32encode(hashlib.sha1(body).digest()).decode()


def kept_digest(original, timestamp, body):
    """A capture's digest, hashed the first time a list names it and then
    kept, as an archive's index keeps it, not hashed again for every list."""
    key = (original, timestamp)
    if key not in DIGESTS:
        DIGESTS[key] = digest_of(body)
    return DIGESTS[key]


def index_key(address):
    """An address as an archive's index orders it: its query's parameters
    sorted by name (the other parts of the canonical form do not matter here)."""
    head, mark, query = address.partition("?")
    return head + mark + "&".join(sorted(query.split("&"))) if mark else address


def kept_by(filters, values):
    for f in filters:
        negated = f.startswith("!")
        field, _, regex = f.lstrip("!").partition(":")
        if bool(re.fullmatch(regex, values.get(field, ""))) == negated:
            return False
    return True


def http_date(timestamp):
    t = time.strptime(timestamp, "%Y%m%d%H%M%S")
    return time.strftime("%a, %d %b %Y %H:%M:%S GMT", t)


def seconds(timestamp):
    return time.mktime(time.strptime(timestamp, "%Y%m%d%H%M%S"))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "standin-archive"
    # Head and body in one write, sent at once: a small answer in two writes
    # waits out the client's delayed ACK (40 ms), a cost no real archive has.
    wbufsize = 1 << 16
    disable_nagle_algorithm = True
    busy_seen = set()
    lock = threading.Lock()
    recent = []

    def log_message(self, *args):
        pass

    def end_headers(self):
        # As real servers do, a client that asks to close is told so.
        if "close" in self.headers.get("Connection", "").lower():
            self.send_header("Connection", "close")
        super().end_headers()

    def send(self, status, body=b"", headers=(), kind="text/html"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with self.lock, open(self.server.log, "a") as log:
            log.write("%s %s %s %.3f\n" % (self.command, self.path, self.headers.get("User-Agent", ""),
                                           time.monotonic()))
        if self.server.rate_limit:
            now = time.monotonic()
            with self.lock:
                Handler.recent = [t for t in Handler.recent if now - t < 1] + [now]
                too_many = len(Handler.recent) > self.server.rate_limit
            if too_many:
                return self.send(429, b"<html>Too Many Requests</html>", [("Retry-After", "1")])
        if self.path.startswith("/cdx/search/cdx?"):
            return self.capture_list(urllib.parse.parse_qs(self.path.split("?", 1)[1]))
        if self.path.startswith("/web/"):
            rest = self.path[5:]
            at = rest.find("id_/")
            if at > 0 and rest[:at].isdigit():
                return self.capture_bytes(rest[:at], urllib.parse.unquote(rest[at + 4:]))
        self.send(404, b"<html>Not in the archive</html>")

    def capture_list(self, query):
        url = query.get("url", [""])[0]
        prefix = query.get("matchType", [""])[0] == "prefix"
        filters = query.get("filter", [])
        fields = query.get("fl", ["timestamp,original,statuscode,mimetype,digest,length"])[0].split(",")
        limit = int(query.get("limit", ["100000"])[0])
        for name, body in (("html", b"<!DOCTYPE html><html><body>Wayback Machine</body></html>"),
                           ("malformed", b'[["timestamp","original"],["2008010'), ("empty", b"")):
            if url.endswith("/faults/%s.swf" % name):
                return self.send(200, body, kind="application/json")
        if (url.endswith("/faults/busylist.swf") and not prefix) or any(
                "[?&]uin=%s(" % BUSY_ACCOUNT in f for f in filters):
            with self.lock:
                first = (url, tuple(filters)) not in Handler.busy_seen
                Handler.busy_seen.add((url, tuple(filters)))
            if first:
                return self.send(429, b"<html>Too Many Requests</html>", [("Retry-After", "1")])
        if url.endswith("/faults/huge.swf"):
            row = '["20080101000000","%s"]' % url
            body = ('[["timestamp","original"],' + ",".join([row] * ((9 << 20) // len(row) + 1)) + "]").encode()
            return self.send(200, body, kind="application/json")
        rows = [fields]
        asked = index_key(url)
        for (original, timestamp), (status, body, _, kind) in CAPTURES.items():
            key = index_key(original)
            if key == asked or (prefix and key.startswith(asked)):
                # The faults' lists say what a good capture would: 200 and the
                # digest of the bytes (but for digest.swf's).
                wrong = original.endswith("/faults/digest.swf")
                values = {"timestamp": timestamp, "original": original,
                          "statuscode": "200" if "/faults/" in original else str(status), "mimetype": kind,
                          "digest": "A" * 32 if wrong else kept_digest(original, timestamp, body),
                          "length": str(len(body) + 400),
                          "urlkey": key}
                if kept_by(filters, values):
                    rows.append([values.get(f, "-") for f in fields])
        rows = rows[:limit + 1] if len(rows) > 1 else []
        self.send(200, json.dumps(rows).encode(), kind="application/json")

    def capture_bytes(self, timestamp, original):
        if original.endswith("/faults/busylong.swf"):
            return self.send(429, b"<html>Too Many Requests</html>", [("Retry-After", "3600")])
        if original.endswith("/faults/busy.swf") or original.endswith("/faults/unavailable.swf"):
            with self.lock:
                first = original not in Handler.busy_seen
                Handler.busy_seen.add(original)
            if first:
                busy = 429 if original.endswith("/busy.swf") else 503
                return self.send(busy, b"<html>Busy</html>", [("Retry-After", "1")])
        if original.endswith("/faults/slow.swf"):
            status, body, headers, kind = CAPTURES[(original, timestamp)]
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:16])
            self.wfile.flush()
            time.sleep(5)
            try:
                self.wfile.write(body[16:])
            except OSError:
                pass  # the client gave up, as it should
            return
        if original.endswith("/faults/loop.swf"):
            other = "20080102000000" if timestamp == "20080101000000" else "20080101000000"
            return self.send(302, b"", [("Location", "/web/%sid_/%s" % (other, original))])
        times = [t for (o, t) in CAPTURES if o == original]
        if not times:
            return self.send(404, b"<html>Wayback Machine has not archived that URL.</html>")
        if timestamp not in times:
            # The closest capture, as the archive answers a shorter or inexact timestamp.
            full = (timestamp + "00000101000000"[len(timestamp):])[:14]
            closest = min(times, key=lambda t: (abs(seconds(t) - seconds(full)), t))
            host = self.headers.get("Host", "web.archive.org")
            return self.send(302, b"", [("Location", "https://%s/web/%sid_/%s" % (host, closest, original))])
        status, body, headers, kind = CAPTURES[(original, timestamp)]
        memento = [("Memento-Datetime", http_date(timestamp)), ("Link", '<%s>; rel="original"' % original)]
        self.send(status, body, headers + memento, kind)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # Room for every connection a client opens at once: with socketserver's
    # 5, the rest of eight parallel connects waited out a SYN retry (1 s).
    request_queue_size = 64


def der_items(data):
    """The (tag, contents) of each DER item in data, in order."""
    items, at = [], 0
    while at < len(data):
        tag, size, at = data[at], data[at + 1], at + 2
        if size & 0x80:
            count = size & 0x7F
            size, at = int.from_bytes(data[at:at + count], "big"), at + count
        items.append((tag, data[at:at + size]))
        at += size
    return items


def full_length_signature(pem):
    """Whether the certificate's P-256 signature has an r and an s of 32 bytes
    each. Wine's crypt32 refuses a shorter one (about one signature in 128) as
    if the certificate came from an unknown CA, so a CA made with one would fail
    the Windows build's runs of a whole sandbox now and then."""
    _, signature = der_items(der_items(ssl.PEM_cert_to_DER_cert(pem))[0][1])[2]
    r, s = (value.lstrip(b"\0") for _, value in der_items(der_items(signature[1:])[0][1]))
    return len(r) == 32 and len(s) == 32


def make_certs(folder):
    """A trusted CA and one nobody trusts, each with a certificate for
    web.archive.org; only the CA certificates and the server keys stay."""
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=folder)

    def signed(make, pem):
        for _ in range(20):
            make()
            with open(os.path.join(folder, pem)) as f:
                if full_length_signature(f.read()):
                    return
        raise RuntimeError("no full-length signature for " + pem + " in 20 tries")

    # P-256 keys: made in a tenth of the time of RSA ones, at every sandbox start.
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for name in ("ca", "unknown-ca"):
        signed(lambda: run("req", "-x509", *key, "-keyout", name + ".key", "-out", name + ".pem", "-days", "2",
                           "-subj", "/CN=qzflash test " + name), name + ".pem")
        run("req", *key, "-keyout", name + "-server.key", "-out", name + "-server.csr", "-subj", "/CN=web.archive.org")
        with open(os.path.join(folder, "san.ext"), "w") as f:
            f.write("subjectAltName=DNS:web.archive.org,DNS:localhost,IP:127.0.0.1\n")
        signed(lambda: run("x509", "-req", "-in", name + "-server.csr", "-CA", name + ".pem", "-CAkey", name + ".key",
                           "-CAcreateserial", "-out", name + "-server.pem", "-days", "2", "-extfile", "san.ext"),
               name + "-server.pem")
        # The CA's key signs nothing more.
        os.remove(os.path.join(folder, name + ".key"))


def serve(port, certs, name, log, rate_limit):
    server = Server(("127.0.0.1", port), Handler)
    server.log = log
    server.rate_limit = rate_limit
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(certs, name + "-server.pem"), os.path.join(certs, name + "-server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description="stand-in of a Wayback-compatible web archive")
    parser.add_argument("--port", type=int, default=443)
    parser.add_argument("--untrusted-port", type=int, default=8443)
    parser.add_argument("--certs", required=True, help="folder for the CAs and certificates it makes")
    parser.add_argument("--log", required=True)
    parser.add_argument("--ready", help="file written once both ports listen")
    parser.add_argument("--lifetime", type=float, default=3600)
    parser.add_argument("--rate-limit", type=int, default=3, help="requests a second before 429; 0: no limit")
    args = parser.parse_args()
    try:  # PR_SET_PDEATHSIG: end with the sandbox even if it is killed
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)
    except (OSError, AttributeError):
        pass
    build_holdings()
    os.makedirs(args.certs, exist_ok=True)
    make_certs(args.certs)
    open(args.log, "a").close()
    serve(args.port, args.certs, "ca", args.log, args.rate_limit)
    serve(args.untrusted_port, args.certs, "unknown-ca", args.log, args.rate_limit)
    if args.ready:
        with open(args.ready, "w") as f:
            f.write("%d\n" % os.getpid())
    deadline = time.monotonic() + args.lifetime
    parent = os.getppid()
    while time.monotonic() < deadline and os.getppid() == parent:
        time.sleep(0.5)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    sys.exit(main())
